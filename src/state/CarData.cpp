/*
 * Turns slider positions into car values and keeps both in the preference store under keys
 * prefixed with the car's name. Heights, thickness, camber, wheel size and engine-type values are
 * computed when a slider moves and stored beside the position, whereas the assists are mapped from
 * the stored position on every read. The authored ranges and defaults must therefore be read from
 * the asset first, and carName before any key is built. Only the tyre index is cached in memory.
 * Colour access is passed on to the four holders.
 */
#include "state/CarData.h"

#include "platform/log.h"
#include "platform/prefs.h"

#include <climits>
#include <string>
#include <type_traits>

using engine::Log;
using engine::Prefs;

namespace {

// Stored-key suffixes (after carName, no separator).
constexpr const char* kFrontHeight = "front_height";
// These texts are the save format: changing one leaves the values players have already stored
// unreachable.
constexpr const char* kBackHeight = "back_height";
constexpr const char* kWheelThickness = "wheel_thickness";
constexpr const char* kWheelCambers = "wheel_cambers";
constexpr const char* kWheelRootScale = "wheel_root_scale";
constexpr const char* kWheelRadius = "wheel_radius";
constexpr const char* kWheelParentScale = "wheel_parent_scale";
constexpr const char* kEngineBalanceEnabled = "enginebalanceEnabled";
constexpr const char* kBrakeBalanceEnabled = "brakebalanceEnabled";
constexpr const char* kDiskIndex = "_disk_index";
constexpr const char* kTyreIndex = "_tyre_index";
constexpr const char* kDiskPath = "_disk_";
constexpr const char* kTyrePath = "_tyre_";
constexpr const char* kBought = "_bought_";
// The two mould texts are not key suffixes but the start of the default wheel paths; the default
// index is appended to them.
constexpr const char* kDiskMould = "Wheels/Moulds/Disk_";
constexpr const char* kTyreMould = "Wheels/Moulds/Tyre_";

/// Key suffix of a slider position, nullptr for a value that names no slider.
const char* sliderSuffix(Enums::Sliders s) {
    using S = Enums::Sliders;
    // The spelling is irregular but is part of the stored keys, so it has to stay as it is.
    switch (s) {
        case S::WheelSize: return "_wheelvalue";
        case S::FrontHeight: return "_bodyFrontHeightvalue";
        case S::BackHeight: return "_bodyBackHeightvalue";
        case S::WheelThickness: return "_wheelThickvalue";
        case S::SuspensionBalance: return "_suspensionBalance";
        case S::Suspension: return "_suspension";
        case S::AntiRoll: return "_antiRoll";
        case S::TC: return "_tc";
        case S::BrakeAssist: return "_breakeAssist";
        case S::SteeringAssist: return "_steeringAssist";
        case S::EngineBalance: return "_engineBalance";
        case S::BrakeBalance: return "_brakeBalance";
        case S::EnginePower: return "_enginePower";
        case S::Turbo: return "_turboPower";
        case S::Brakes: return "_brakesPower";
        case S::Transmission: return "_transmissionPower";
        case S::Camber: return "_wheelCambervalue";
    }
    return nullptr;
}

std::string numberText(float v) {
    // std::to_string writes six decimals, so 0.05 arrives as "0.050000" and leaves as "0.05". For
    // 10 the zeros are stripped only down to the point, giving "10.", and the next step removes
    // the point.
    std::string t = std::to_string(v);
    t.erase(t.find_last_not_of('0') + 1);
    if (!t.empty() && t.back() == '.') t.pop_back();
    return t;
}
// Whole numbers need their own overload: stripping zeros from "10" would leave "1".
std::string numberText(int v) { return std::to_string(v); }

template <class T>
std::string pairText(const std::array<T, 2>& pair) {
    return "[" + numberText(pair[0]) + ", " + numberText(pair[1]) + "]";
}

/// Reads a [min, max] pair of numbers within [lowest, highest]; anything else keeps the
/// default and is reported once.
template <class T>
void readPair(const engine::AssetReader& r, const char* key, std::array<T, 2>& out, T lowest, T highest) {
    if (!r.has(key)) return;
    // Starts from the current pair, which is also what the messages below print as the value kept.
    std::vector<T> v{out[0], out[1]};
    // A changed error count is how a failure inside the read is noticed, so the same key is not
    // reported twice.
    const int errorsBefore = r.errorCount();
    // The float read is given the bounds; the int read is not, so for whole numbers the checks
    // below are the only range test.
    if constexpr (std::is_same_v<T, float>) r.read(key, v, lowest, highest);
    else r.read(key, v);
    if (r.errorCount() != errorsBefore) return;  // said already, default kept
    // The size is checked first because the later branches index both elements.
    if (v.size() != 2) {
        r.fail(key, "needs exactly two numbers [min, max]; using " + pairText(out));
    } else if (v[0] < lowest || v[1] > highest) {
        // This tests only the outer side of each end; the order test after it completes the check.
        // With limits -45 to 45, the pair [20, -60] passes here and is caught there because 20 is
        // greater than -60.
        r.fail(key, pairText(std::array<T, 2>{v[0], v[1]}) + " is out of range (" + numberText(lowest) + " to " +
                        numberText(highest) + "); using " + pairText(out));
    } else if (v[0] > v[1]) {
        r.fail(key, "min is greater than max; using " + pairText(out));
    } else {
        out = {v[0], v[1]};
    }
}


bool validIndex(const std::vector<float>& table, int i) {
    // The sign is tested before the cast to an unsigned type. An empty table accepts no index.
    return i >= 0 && static_cast<std::size_t>(i) < table.size();
}

}  // namespace

CarData::CarData() {
    bodyColorHolder.colorType = Enums::Colors::Body;
    glassColorHolder.colorType = Enums::Colors::Glass;
    caliperColorHolder.colorType = Enums::Colors::Caliper;
    diskColorHolder.colorType = Enums::Colors::Disk;
}

// ---- slider positions ----

float CarData::getCarSettingsSliderValue(Enums::Sliders slider) const {
    const char* suffix = sliderSuffix(slider);
    if (!suffix) return 0.0f;
    // Used only while nothing is stored. Sliders not listed start at 0, which the range mapping
    // turns into the range's minimum; the engine balance starts at the car's own authored value.
    float def = 0.0f;
    switch (slider) {
        case Enums::Sliders::WheelSize: def = defaultSizeSliderValue; break;
        case Enums::Sliders::SuspensionBalance: def = 0.5f; break;
        case Enums::Sliders::Suspension: def = 1.0f; break;
        case Enums::Sliders::EngineBalance: def = engineBalance; break;
        case Enums::Sliders::BrakeBalance: def = 0.5f; break;
        case Enums::Sliders::Camber: def = 0.5f; break;
        default: break;
    }
    return Prefs::getFloat(key(suffix), def);
}

bool CarData::hasCarSettingsSliderValue(Enums::Sliders slider) const {
    const char* suffix = sliderSuffix(slider);
    return suffix && Prefs::hasKey(key(suffix));
}

void CarData::setCarSettingsSliderValue(float value, Enums::Sliders slider) {
    const char* suffix = sliderSuffix(slider);
    if (!suffix) return;
    if (slider == Enums::Sliders::WheelSize) Log::info(Enums::toString(slider));
    Prefs::setFloat(key(suffix), value);
}

// ---- body and wheel geometry ----

float CarData::frontBodyHeight(float sliderValue) {
    // The position is not clamped, so a value outside 0 to 1 goes beyond the range. With a range
    // of 0 to 0.4, position 0.5 gives 0.2. Height and position are stored under separate keys and
    // must be written together, or the slider would disagree with the body.
    float h = mapRange(bodyHeightMinMax, sliderValue);
    Prefs::setFloat(key(kFrontHeight), h);
    setCarSettingsSliderValue(sliderValue, Enums::Sliders::FrontHeight);
    return h;
}

float CarData::backBodyHeight(float sliderValue) {
    float h = mapRange(bodyHeightMinMax, sliderValue);
    Prefs::setFloat(key(kBackHeight), h);
    setCarSettingsSliderValue(sliderValue, Enums::Sliders::BackHeight);
    return h;
}

// The getters return the stored height without mapping it again, so a changed bodyHeightMinMax
// reaches a player's car only when the slider is next moved.
float CarData::getFrontBodyHeight() const { return Prefs::getFloat(key(kFrontHeight), defaultBodyHeight); }
float CarData::getBackBodyHeight() const { return Prefs::getFloat(key(kBackHeight), defaultBodyHeight); }

float CarData::wheelThickness(float sliderValue) {
    // Position 0 gives thickness 1, so the slider can widen the wheel but not narrow it below that
    // unless the position is negative.
    float t = sliderValue + 1.0f;
    Prefs::setFloat(key(kWheelThickness), t);
    setCarSettingsSliderValue(sliderValue, Enums::Sliders::WheelThickness);
    return t;
}

float CarData::getWheelThickness() const { return Prefs::getFloat(key(kWheelThickness), defaultWheelThickness); }
float CarData::getWheelPosDepenceOfThickness() const { return getWheelThickness() / 18.0f; }

float CarData::wheelChambers(float sliderValue) {
    // The camber limits are whole numbers and mapRange takes floats, so the same linear mapping is
    // written out here. With -10 to 10, position 0.25 gives -5 degrees.
    float lo = static_cast<float>(camberMinMaxValues[0]), hi = static_cast<float>(camberMinMaxValues[1]);
    float c = lo + (hi - lo) * sliderValue;
    Prefs::setFloat(key(kWheelCambers), c);
    setCarSettingsSliderValue(sliderValue, Enums::Sliders::Camber);
    return c;
}

float CarData::getWheelCambers() const { return Prefs::getFloat(key(kWheelCambers), 0.5f); }
bool CarData::hasWheelCambers() const { return Prefs::hasKey(key(kWheelCambers)); }

float CarData::tyreTableEntry(const std::vector<float>& table, const char* tableName, int tyre, float fallback) const {
    if (validIndex(table, tyre)) return table[static_cast<std::size_t>(tyre)];
    Log::error("CarData '" + carName + "': " + tableName + " has no entry for tyre " + std::to_string(tyre) +
               "; using the default tyre's size");
    // The default index is checked as well: the asset read limits it to 0 to 1000, not to the
    // length of this table.
    if (validIndex(table, defaultTyreIndex)) return table[static_cast<std::size_t>(defaultTyreIndex)];
    return fallback;
}

CarData::WheelDimensions CarData::wheelSize(float sliderValue, bool changeValue) {
    return wheelSize(sliderValue, tyreIndex(), changeValue);
}

CarData::WheelDimensions CarData::wheelSize(float sliderValue, int tyre, bool changeValue) {
    const float max = wheelSizeMinMax[1];
    WheelDimensions d;
    d.size = sliderValue;
    // A fallback of 0 gives a wheel without radius when neither tyre has an entry; the holder
    // scale below falls back to 100 percent, which leaves the holder as modelled.
    float collider = tyreTableEntry(wheelColliderSize, "wheelColliderSize", tyre, 0.0f);
    // The maximum stays 0 when the asset gives no wheel size range, and dividing by it would put
    // an infinite or NaN radius into the store.
    if (max > 0.0f) {
        // The table holds the radius at the maximum size, so it shrinks in proportion: an entry of
        // 0.4 with slider 1.5 and maximum 2 gives 0.3.
        d.radius = collider * sliderValue / max;
    } else {
        Log::error("CarData '" + carName + "': wheelSizeMinMax has no positive maximum; wheel radius 0");
        d.radius = 0.0f;
    }
    d.holderScale = tyreTableEntry(wheelSizeInPercents, "wheelSizeInPercents", tyre, 100.0f) / 100.0f;

    // Only this stored scale is clamped; the returned size and radius follow the slider value as
    // given. It is written even when changeValue is false, so such a call is not free of side
    // effects.
    Prefs::setFloat(key(kWheelRootScale), engine::mathf::clamp(sliderValue, wheelSizeMinMax[0], wheelSizeMinMax[1]));
    if (changeValue) {
        Prefs::setFloat(key(kWheelRadius), d.radius);
        Prefs::setFloat(key(kWheelParentScale), d.holderScale);
        setCarSettingsSliderValue(sliderValue, Enums::Sliders::WheelSize);
    }
    return d;
}

// ---- technical values ----

float CarData::carPowerAttributes(float imageFillAmount, Enums::Sliders technical) {
    // The switch picks a range together with its key, and its default branch returns before
    // anything is stored, so both pointers are set by the time they are used.
    const std::array<float, 2>* range = nullptr;
    const char* valueKey = nullptr;
    switch (technical) {
        case Enums::Sliders::EnginePower: range = &enginePowerMinMax; valueKey = "engine_power"; break;
        case Enums::Sliders::Turbo: range = &turboPowerMinMax; valueKey = "turbo_power"; break;
        case Enums::Sliders::Brakes: range = &brakesPowerMinMax; valueKey = "brakes_power"; break;
        case Enums::Sliders::Transmission: range = &transmissionPowerMinMax; valueKey = "transmission_power"; break;
        default:
            Log::error("CarData::carPowerAttributes: " + Enums::toString(technical) +
                       " is not a technical slider (EnginePower, Turbo, Brakes, Transmission)");
            return 0.0f;
    }
    float v = mapRange(*range, imageFillAmount);
    // The value key has no leading underscore and is distinct from the position key: a car named X
    // stores "Xengine_power" here and "X_enginePower" for the slider.
    Prefs::setFloat(key(valueKey), v);
    setCarSettingsSliderValue(imageFillAmount, technical);
    return v;
}

// Nothing but the position is stored for the assists, so a changed range takes effect at once.
// With the built-in range 0.05 to 1 and an untouched slider at 0, this returns 0.05.
float CarData::getTC() const { return mapRange(tcDefaultMinMax, getCarSettingsSliderValue(Enums::Sliders::TC)); }
float CarData::getBrakeAssist() const {
    return mapRange(brakeAssistMinMax, getCarSettingsSliderValue(Enums::Sliders::BrakeAssist));
}
float CarData::getAntiRoll() const { return mapRange(antiRollMinMax, getCarSettingsSliderValue(Enums::Sliders::AntiRoll)); }
float CarData::getSteeringAssist() const {
    return mapRange(steeringAssistMinMax, getCarSettingsSliderValue(Enums::Sliders::SteeringAssist));
}

bool CarData::getEngineBalanceEnabled() const { return Prefs::getInt(key(kEngineBalanceEnabled), 0) == 1; }
void CarData::setGetEngineBalanceEnabled(bool enabled) { Prefs::setInt(key(kEngineBalanceEnabled), enabled ? 1 : 0); }
bool CarData::getBrakeBalanceEnabled() const { return Prefs::getInt(key(kBrakeBalanceEnabled), 0) == 1; }
void CarData::setGetBrakeBalanceEnabled(bool enabled) { Prefs::setInt(key(kBrakeBalanceEnabled), enabled ? 1 : 0); }

// ---- wheels ----

int CarData::tyreIndex() {
    // Loaded on first use, which is why this getter is not const. Once loaded, a write to the
    // preference that bypasses setTyreIndex goes unnoticed by this object.
    if (cachedTyreIndex == -1) cachedTyreIndex = Prefs::getInt(key(kTyreIndex), defaultTyreIndex);
    return cachedTyreIndex;
}

void CarData::setTyreIndex(int index) {
    // Cache and preference change together; updating only the preference would leave wheelSize
    // working with the old tyre.
    cachedTyreIndex = index;
    Prefs::setInt(key(kTyreIndex), index);
}

// The disk index has no cache and is read from the store on each call.
int CarData::diskIndex() const { return Prefs::getInt(key(kDiskIndex), defaultDiskIndex); }

void CarData::setDiskIndex(int index) {
    Log::info("set disk index");
    Prefs::setInt(key(kDiskIndex), index);
}

int CarData::getAlreadySelectedCarDiskTyreSiblingIndex(ChooseDisksAndTyres::DiskOrTyre kind) {
    // Anything that is not a tyre reads as the disk here, while the setter below ignores a kind
    // that is neither.
    return kind == ChooseDisksAndTyres::DiskOrTyre::Tyre ? tyreIndex() : diskIndex();
}

void CarData::setAlreadySelectedCarDiskTyreSiblingIndex(int index, ChooseDisksAndTyres::DiskOrTyre kind) {
    if (kind == ChooseDisksAndTyres::DiskOrTyre::Tyre) setTyreIndex(index);
    else if (kind == ChooseDisksAndTyres::DiskOrTyre::Disk) setDiskIndex(index);
}

std::string CarData::getSelectedCarDiskPath() const {
    // The path and the index are stored separately and neither setter updates the other, so code
    // that fits a new disk must store both. Until a path is stored, a default index of 2 gives
    // "Wheels/Moulds/Disk_2". Tyres work the same way.
    return Prefs::getString(key(kDiskPath), kDiskMould + std::to_string(defaultDiskIndex));
}
void CarData::setSelectedCarDiskPath(const std::string& path) { Prefs::setString(key(kDiskPath), path); }
std::string CarData::getSelectedCarTyrePath() const {
    return Prefs::getString(key(kTyrePath), kTyreMould + std::to_string(defaultTyreIndex));
}
void CarData::setSelectedCarTyrePath(const std::string& path) { Prefs::setString(key(kTyrePath), path); }

// ---- colours ----

ColorPickerHolder* CarData::getColorHolder(Enums::Colors part) {
    // Shares the switch of the const overload. Removing const is legal because this overload can
    // be called only on a non-const car.
    return const_cast<ColorPickerHolder*>(static_cast<const CarData*>(this)->getColorHolder(part));
}

const ColorPickerHolder* CarData::getColorHolder(Enums::Colors part) const {
    // The one place that ties a part to its holder. The pointer refers into this car and lives as
    // long as it does; for any other value it is null, which the accessors below test before using
    // it.
    switch (part) {
        case Enums::Colors::Body: return &bodyColorHolder;
        case Enums::Colors::Glass: return &glassColorHolder;
        case Enums::Colors::Caliper: return &caliperColorHolder;
        case Enums::Colors::Disk: return &diskColorHolder;
    }
    return nullptr;
}

engine::Color CarData::getCarSpecificColor(Enums::Colors part) const {
    const ColorPickerHolder* h = getColorHolder(part);
    return h ? h->color() : engine::Color{};
}
void CarData::setCarSpecificColor(Enums::Colors part, const engine::Color& c) {
    if (ColorPickerHolder* h = getColorHolder(part)) h->setColor(c);
}
engine::Vec2 CarData::getColorPickerPointerPosition(Enums::Colors part) const {
    const ColorPickerHolder* h = getColorHolder(part);
    return h ? h->colorPickerPointerPosition() : engine::Vec2{};
}
void CarData::setColorPickerPointerPosition(Enums::Colors part, engine::Vec2 p) {
    if (ColorPickerHolder* h = getColorHolder(part)) h->setColorPickerPointerPosition(p);
}
bool CarData::hasColorPickerPointerPosition(Enums::Colors part) const {
    const ColorPickerHolder* h = getColorHolder(part);
    return h && h->hasColorPickerPointerPosition();
}
float CarData::getColorPickerSliderPointerPosition(Enums::Colors part) const {
    const ColorPickerHolder* h = getColorHolder(part);
    return h ? h->colorPickerSliderPointerPosition() : 0.0f;
}
void CarData::setColorPickerSliderPointerPosition(Enums::Colors part, float v) {
    if (ColorPickerHolder* h = getColorHolder(part)) h->setColorPickerSliderPointerPosition(v);
}

// ---- purchase and paths ----

bool CarData::isBoughtVehicle() const { return Prefs::getInt(key(kBought), 0) == 1 || isBought; }
void CarData::setIsBoughtVehicle(bool bought) { Prefs::setInt(key(kBought), bought ? 1 : 0); }

std::string CarData::GetCarPath() const { return "Vehicles/" + carName; }
std::string CarData::GetCarIconPath() const { return "Vehicles/Icons/" + carName; }

// ---- asset ----

// The sane range of each number: values beyond it make no car a player could drive (a body
// a kilometre high, an engine whose force turns the car's position into NaN).
void CarData::read(const engine::AssetReader& r) {
    // A field the asset omits keeps the value it had before the read, which is the class default
    // for a newly made car.
    r.require("carName", "\"\"");
    r.read("carName", carName);
    r.require("price", std::to_string(price));
    r.read("price", price, 0, INT_MAX);
    r.read("isBought", isBought);
    r.read("defence", defence, 0, 100);
    readPair(r, "antiRollMinMax", antiRollMinMax, 0.0f, 10.0f);
    readPair(r, "tcDefaultMinMax", tcDefaultMinMax, 0.0f, 10.0f);
    readPair(r, "brakeAssistMinMax", brakeAssistMinMax, 0.0f, 10.0f);
    readPair(r, "steeringAssistMinMax", steeringAssistMinMax, 0.0f, 10.0f);
    r.read("engineBalance", engineBalance, -10, 10);
    r.read("wheelSizeInPercents", wheelSizeInPercents, 1, 1000);
    r.read("wheelColliderSize", wheelColliderSize, 0.01f, 5);
    // The lower limit above 0 is what gives wheelSize a positive maximum to divide by once this
    // range is supplied.
    readPair(r, "wheelSizeMinMax", wheelSizeMinMax, 0.01f, 10.0f);
    readPair(r, "bodyHeightMinMax", bodyHeightMinMax, -2.0f, 2.0f);
    // The limits must have the element type of the pair for the template to deduce one type: whole
    // numbers here, floats with an f suffix for the other ranges.
    readPair(r, "camberMinMaxValues", camberMinMaxValues, -45, 45);
    readPair(r, "enginePowerMinMax", enginePowerMinMax, 0.0f, 100000.0f);
    readPair(r, "brakesPowerMinMax", brakesPowerMinMax, 0.0f, 1000000.0f);
    readPair(r, "transmissionPowerMinMax", transmissionPowerMinMax, 0.0f, 100.0f);
    readPair(r, "turboPowerMinMax", turboPowerMinMax, 0.0f, 100.0f);
    r.read("bodyColorHolder", bodyColorHolder);
    r.read("glassColorHolder", glassColorHolder);
    r.read("caliperColorHolder", caliperColorHolder);
    r.read("diskColorHolder", diskColorHolder);
    // These limits do not depend on how many wheels the tables describe; tyreTableEntry deals with
    // a default tyre beyond the end of a table.
    r.read("defaultDiskIndex", defaultDiskIndex, 0, 1000);
    r.read("defaultTyreIndex", defaultTyreIndex, 0, 1000);
    r.read("defaultSizeSliderValue", defaultSizeSliderValue, 0, 10);
    r.read("defaultWheelThickness", defaultWheelThickness, 0.01f, 10);
    r.read("defaultBodyHeight", defaultBodyHeight, -2, 2);
    // Runs last because it needs both carName and the holders as read. A holder that was given its
    // own name keeps it; an empty one takes the car's.
    for (ColorPickerHolder* h : {&bodyColorHolder, &glassColorHolder, &caliperColorHolder, &diskColorHolder})
        if (h->carName.empty()) h->carName = carName;
}
