// A car's stored settings: defaults of a new car, the slider-to-value mappings and the keys
// they write, wheel sizes per tyre, ownership, and the colour records.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "state/CarData.h"
#include "state/GameData.h"
#include "state_fixture.h"

namespace {

using engine::Prefs;
using S = Enums::Sliders;

/// A car made in code, with authored values chosen to tell the defaults apart.
std::shared_ptr<CarData> testCar(const std::string& name = "Test Car") {
    // The tables hold three tyres and the default tyre is 2, so the last entries, 0.35 and 110
    // percent, are what a new car uses. The size range of 1 to 2 and the power ranges are round
    // numbers, which keeps the expected values below easy to work out.
    auto car = std::make_shared<CarData>();
    car->carName = name;
    car->engineBalance = 2;
    car->defaultSizeSliderValue = 1.25f;
    car->defaultBodyHeight = 0.3f;
    car->defaultWheelThickness = 1.5f;
    car->defaultDiskIndex = 7;
    car->defaultTyreIndex = 2;
    car->wheelSizeMinMax = {1.0f, 2.0f};
    car->wheelColliderSize = {0.30f, 0.32f, 0.35f};
    car->wheelSizeInPercents = {100.0f, 96.0f, 110.0f};
    car->enginePowerMinMax = {200.0f, 400.0f};
    car->brakesPowerMinMax = {1000.0f, 3000.0f};
    car->transmissionPowerMinMax = {3.0f, 4.0f};
    return car;
}

class CarDataTest : public StateTest {};

// Calls the getters on a car with no stored keys, then checks that reading has left none behind.
TEST_F(CarDataTest, NewCarReadsItsDefaultsWithoutWriting) {
    auto car = testCar();
    struct Case {
        S slider;
        float expected;
    };
    // Wheel size and engine balance come from the car's own fields; the other positions are fixed
    // starting values. The last row casts 99 to a slider that does not exist and must get 0.
    const std::vector<Case> sliders = {
        {S::WheelSize, 1.25f}, {S::FrontHeight, 0},  {S::BackHeight, 0},    {S::WheelThickness, 0},
        {S::SuspensionBalance, 0.5f}, {S::Suspension, 1}, {S::AntiRoll, 0}, {S::TC, 0},
        {S::BrakeAssist, 0},   {S::SteeringAssist, 0}, {S::EngineBalance, 2}, {S::BrakeBalance, 0.5f},
        {S::EnginePower, 0},   {S::Turbo, 0},       {S::Brakes, 0},        {S::Transmission, 0},
        {S::Camber, 0.5f},     {static_cast<S>(99), 0},
    };
    for (const Case& c : sliders) EXPECT_FLOAT_EQ(car->getCarSettingsSliderValue(c.slider), c.expected) << Enums::toString(c.slider);

    EXPECT_FLOAT_EQ(car->getWheelCambers(), 0.5f);
    EXPECT_FLOAT_EQ(car->getFrontBodyHeight(), 0.3f);
    EXPECT_FLOAT_EQ(car->getBackBodyHeight(), 0.3f);
    EXPECT_FLOAT_EQ(car->getWheelThickness(), 1.5f);
    // The wheel is shifted by an eighteenth of its thickness: 1.5 / 18 is about 0.083.
    EXPECT_FLOAT_EQ(car->getWheelPosDepenceOfThickness(), 1.5f / 18.0f);
    // Traction control, brake assist and anti-roll have a floor of 0.05 at slider 0, while
    // steering assist starts at a true zero.
    EXPECT_FLOAT_EQ(car->getTC(), 0.05f);
    EXPECT_FLOAT_EQ(car->getBrakeAssist(), 0.05f);
    EXPECT_FLOAT_EQ(car->getAntiRoll(), 0.05f);
    EXPECT_FLOAT_EQ(car->getSteeringAssist(), 0.0f);
    EXPECT_FALSE(car->getEngineBalanceEnabled());
    EXPECT_FALSE(car->getBrakeBalanceEnabled());
    EXPECT_EQ(car->diskIndex(), 7);
    EXPECT_EQ(car->tyreIndex(), 2);
    EXPECT_EQ(car->getAlreadySelectedCarDiskTyreSiblingIndex(ChooseDisksAndTyres::DiskOrTyre::Disk), 7);
    EXPECT_EQ(car->getAlreadySelectedCarDiskTyreSiblingIndex(ChooseDisksAndTyres::DiskOrTyre::Tyre), 2);
    // Without a stored path, the paths are built from the default indices 7 and 2.
    EXPECT_EQ(car->getSelectedCarDiskPath(), "Wheels/Moulds/Disk_7");
    EXPECT_EQ(car->getSelectedCarTyrePath(), "Wheels/Moulds/Tyre_2");
    EXPECT_FALSE(car->isBoughtVehicle());
    EXPECT_EQ(car->GetCarPath(), "Vehicles/Test Car");
    EXPECT_EQ(car->GetCarIconPath(), "Vehicles/Icons/Test Car");

    // A getter that stored its default would freeze it: a default changed later in the asset would
    // no longer reach that player's car.
    for (const char* suffix : {"_wheelvalue", "_suspension", "_engineBalance", "wheel_cambers", "front_height",
                               "_tyre_index", "_disk_index", "_disk_", "_tyre_", "_bought_"})
        EXPECT_FALSE(Prefs::hasKey("Test Car" + std::string(suffix))) << suffix;
}

TEST_F(CarDataTest, SlidersMapOntoTheirRangesAndStoreValueAndPosition) {
    // Most operations store two things, the derived value under valueKey and the raw slider
    // position, and each row checks both along with what the call returns.
    struct Case {
        const char* name;
        std::function<void(CarData&)> configure;
        std::function<float(CarData&)> op;
        float returned;
        const char* valueKey;   ///< suffix of the derived value, nullptr when none
        float storedValue;
        S slider;
        float storedPosition;
    };
    // The value is the minimum plus the position times the width of the range. Front height at 0.5
    // over 0.2 to 0.6 gives 0.4, engine power at 0.25 over 200 to 400 gives 250, and camber at 0.5
    // over -10 to 10 gives 0. The assists do the same on reading: traction control at 0.5 gives
    // 0.05 + 0.5 * 0.95 = 0.525, and brake assist tops out at 0.5.
    const std::vector<Case> cases = {
        {"front height over 0..1", [](CarData&) {}, [](CarData& c) { return c.frontBodyHeight(0.5f); }, 0.5f,
         "front_height", 0.5f, S::FrontHeight, 0.5f},
        {"front height over 0.2..0.6", [](CarData& c) { c.bodyHeightMinMax = {0.2f, 0.6f}; },
         [](CarData& c) { return c.frontBodyHeight(0.5f); }, 0.4f, "front_height", 0.4f, S::FrontHeight, 0.5f},
        {"back height", [](CarData& c) { c.bodyHeightMinMax = {0.1f, 0.5f}; },
         [](CarData& c) { return c.backBodyHeight(0.25f); }, 0.2f, "back_height", 0.2f, S::BackHeight, 0.25f},
        {"thickness 0 stores 1", [](CarData&) {}, [](CarData& c) { return c.wheelThickness(0.0f); }, 1.0f,
         "wheel_thickness", 1.0f, S::WheelThickness, 0.0f},
        {"camber centre is 0 degrees", [](CarData&) {}, [](CarData& c) { return c.wheelChambers(0.5f); }, 0.0f,
         "wheel_cambers", 0.0f, S::Camber, 0.5f},
        {"camber full is +10 degrees", [](CarData&) {}, [](CarData& c) { return c.wheelChambers(1.0f); }, 10.0f,
         "wheel_cambers", 10.0f, S::Camber, 1.0f},
        {"engine power", [](CarData&) {}, [](CarData& c) { return c.carPowerAttributes(0.25f, S::EnginePower); }, 250.0f,
         "engine_power", 250.0f, S::EnginePower, 0.25f},
        {"turbo", [](CarData&) {}, [](CarData& c) { return c.carPowerAttributes(1.0f, S::Turbo); }, 1.0f,
         "turbo_power", 1.0f, S::Turbo, 1.0f},
        {"brakes", [](CarData&) {}, [](CarData& c) { return c.carPowerAttributes(0.5f, S::Brakes); }, 2000.0f,
         "brakes_power", 2000.0f, S::Brakes, 0.5f},
        {"transmission", [](CarData&) {}, [](CarData& c) { return c.carPowerAttributes(0.1f, S::Transmission); }, 3.1f,
         "transmission_power", 3.1f, S::Transmission, 0.1f},
        {"traction control", [](CarData&) {}, [](CarData& c) { c.setCarSettingsSliderValue(0.5f, S::TC); return c.getTC(); },
         0.525f, nullptr, 0, S::TC, 0.5f},
        {"brake assist", [](CarData&) {},
         [](CarData& c) { c.setCarSettingsSliderValue(1.0f, S::BrakeAssist); return c.getBrakeAssist(); }, 0.5f, nullptr, 0,
         S::BrakeAssist, 1.0f},
        {"anti-roll", [](CarData&) {}, [](CarData& c) { c.setCarSettingsSliderValue(0.0f, S::AntiRoll); return c.getAntiRoll(); },
         0.05f, nullptr, 0, S::AntiRoll, 0.0f},
        {"steering assist", [](CarData&) {},
         [](CarData& c) { c.setCarSettingsSliderValue(0.75f, S::SteeringAssist); return c.getSteeringAssist(); }, 0.75f,
         nullptr, 0, S::SteeringAssist, 0.75f},
    };
    for (const Case& c : cases) {
        // Every row starts with empty storage, so a key found afterwards was written by this row's
        // operation.
        Prefs::deleteAll();
        auto car = testCar();
        c.configure(*car);
        EXPECT_NEAR(c.op(*car), c.returned, 1e-5f) << c.name;
        // The assists have no derived key: only the position is stored, and the getter works the
        // value out each time.
        if (c.valueKey) {
            // The fallback of -99 lies outside every expected value, so a missing or misnamed key
            // fails the check.
            EXPECT_NEAR(Prefs::getFloat("Test Car" + std::string(c.valueKey), -99.0f), c.storedValue, 1e-5f) << c.name;
        }
        EXPECT_FLOAT_EQ(car->getCarSettingsSliderValue(c.slider), c.storedPosition) << c.name;
    }
    // The stored heights read back through the getters.
    auto car = testCar();
    // Only the front is written. The back still reads the default 0.3, so the two heights are
    // stored apart.
    car->frontBodyHeight(1.0f);
    EXPECT_FLOAT_EQ(car->getFrontBodyHeight(), 1.0f);
    EXPECT_FLOAT_EQ(car->getBackBodyHeight(), 0.3f);
}

// carPowerAttributes takes only the power sliders. Camber gets 0 back, a log line and no stored
// position.
TEST_F(CarDataTest, PowerOfANonTechnicalSliderIsRefusedAndStoresNothing) {
    auto car = testCar();
    EXPECT_EQ(car->carPowerAttributes(0.5f, S::Camber), 0.0f);
    EXPECT_FALSE(Prefs::hasKey("Test Car_wheelCambervalue"));
    EXPECT_TRUE(engine::Log::contains("carPowerAttributes"));
}

// The radius is the tyre's collider size times slider / maximum size: for tyre 2 at 1.5 this is
// 0.35 * 1.5 / 2 = 0.2625. The holder scale is the tyre's percentage over 100, so 110 becomes
// 1.10, and it does not depend on the slider.
TEST_F(CarDataTest, WheelSizeUsesTheTyresTablesAndStoresOnlyWhatItShould) {
    struct Case {
        const char* name;
        float slider;
        int tyre;          ///< -1: the stored tyre index
        bool changeValue;
        float radius, scale, rootScale;
    };
    // Sliders of 2.5 and 0.5 lie outside the range of 1 to 2. Only the root scale is clamped, to 2
    // and 1; the size and radius follow the raw slider, so 2.5 with tyre 1 gives 0.32 * 2.5 / 2 =
    // 0.4.
    const std::vector<Case> cases = {
        {"stored tyre (default 2)", 1.5f, -1, true, 0.35f * 1.5f / 2.0f, 1.10f, 1.5f},
        {"given tyre 0", 1.5f, 0, true, 0.30f * 1.5f / 2.0f, 1.00f, 1.5f},
        {"root scale clamped above", 2.5f, 1, true, 0.32f * 2.5f / 2.0f, 0.96f, 2.0f},
        {"root scale clamped below", 0.5f, 1, false, 0.32f * 0.5f / 2.0f, 0.96f, 1.0f},
    };
    for (const Case& c : cases) {
        Prefs::deleteAll();
        auto car = testCar();
        // The overload without a tyre takes the stored index, which for this new car is the
        // default tyre 2.
        auto d = c.tyre < 0 ? car->wheelSize(c.slider, c.changeValue) : car->wheelSize(c.slider, c.tyre, c.changeValue);
        EXPECT_FLOAT_EQ(d.size, c.slider) << c.name;
        EXPECT_FLOAT_EQ(d.radius, c.radius) << c.name;
        EXPECT_FLOAT_EQ(d.holderScale, c.scale) << c.name;
        // The root scale is written even when changeValue is false; the radius, the parent scale
        // and the slider position are written only when it is true.
        EXPECT_FLOAT_EQ(Prefs::getFloat("Test Carwheel_root_scale", -1), c.rootScale) << c.name;
        EXPECT_EQ(Prefs::hasKey("Test Carwheel_radius"), c.changeValue) << c.name;
        EXPECT_EQ(Prefs::hasKey("Test Carwheel_parent_scale"), c.changeValue) << c.name;
        // Without changeValue the position still reads as the car's default of 1.25, so a preview
        // does not alter the saved choice.
        EXPECT_FLOAT_EQ(car->getCarSettingsSliderValue(S::WheelSize), c.changeValue ? c.slider : 1.25f) << c.name;
        if (c.changeValue) {
            EXPECT_FLOAT_EQ(Prefs::getFloat("Test Carwheel_radius"), c.radius) << c.name;
            EXPECT_FLOAT_EQ(Prefs::getFloat("Test Carwheel_parent_scale"), c.scale) << c.name;
        }
    }
}

// The size is asked for at slider 2, the maximum, where the radius equals the tyre's table entry
// and shows directly which tyre was used.
TEST_F(CarDataTest, ChangingTheTyreChangesTheNextWheelSize) {
    auto car = testCar();
    car->setTyreIndex(0);
    EXPECT_EQ(Prefs::getInt("Test Car_tyre_index"), 0);
    EXPECT_FLOAT_EQ(car->wheelSize(2.0f, false).radius, 0.30f);
    // The sibling index setter writes the same stored index as setTyreIndex, so the next wheel
    // size already uses tyre 1.
    car->setAlreadySelectedCarDiskTyreSiblingIndex(1, ChooseDisksAndTyres::DiskOrTyre::Tyre);
    EXPECT_FLOAT_EQ(car->wheelSize(2.0f, false).radius, 0.32f);
    car->setAlreadySelectedCarDiskTyreSiblingIndex(11, ChooseDisksAndTyres::DiskOrTyre::Disk);
    EXPECT_EQ(car->diskIndex(), 11);
    // Disk and tyre are stored apart: choosing disk 11 leaves the tyre at 1.
    EXPECT_EQ(car->tyreIndex(), 1);
    // A value that is neither disk nor tyre must leave both indices as they were.
    car->setAlreadySelectedCarDiskTyreSiblingIndex(5, static_cast<ChooseDisksAndTyres::DiskOrTyre>(9));
    EXPECT_EQ(car->diskIndex(), 11);
    EXPECT_EQ(car->tyreIndex(), 1);
    car->setSelectedCarTyrePath("Wheels/Moulds/Tyre_1");
    car->setSelectedCarDiskPath("Wheels/Moulds/Disk_11");
    EXPECT_EQ(car->getSelectedCarTyrePath(), "Wheels/Moulds/Tyre_1");
    EXPECT_EQ(car->getSelectedCarDiskPath(), "Wheels/Moulds/Disk_11");
}

TEST_F(CarDataTest, ATyreBeyondTheTablesUsesTheDefaultTyreInsteadOfReadingPastThem) {
    auto car = testCar();
    // The tables hold entries 0 to 2, so a stored 9 falls back to the default tyre 2 with 0.35 and
    // 1.10, and the log names the tyre that was asked for.
    Prefs::setInt("Test Car_tyre_index", 9);  // e.g. left by a car that had more tyres
    auto d = car->wheelSize(2.0f, true);
    EXPECT_FLOAT_EQ(d.radius, 0.35f);
    EXPECT_FLOAT_EQ(d.holderScale, 1.10f);
    // A tyre of -1 passed outright ends at the same default entry and is not used as an index.
    EXPECT_FLOAT_EQ(car->wheelSize(2.0f, -1, false).radius, 0.35f);
    EXPECT_TRUE(engine::Log::contains("no entry for tyre 9"));

    // With empty tables the default tyre has no entry either. The radius is then 0 and the scale a
    // neutral 1.
    car->wheelColliderSize.clear();
    car->wheelSizeInPercents.clear();
    d = car->wheelSize(2.0f, false);
    EXPECT_FLOAT_EQ(d.radius, 0.0f);
    EXPECT_FLOAT_EQ(d.holderScale, 1.0f);

    auto noRange = testCar("No Range");
    // The radius divides by the maximum size, so a maximum of 0 has to be caught before the
    // division; the result is 0.
    noRange->wheelSizeMinMax = {0.0f, 0.0f};
    EXPECT_FLOAT_EQ(noRange->wheelSize(1.5f, false).radius, 0.0f) << "no division by a zero maximum";
}

// A car is owned if the asset says so or if exactly 1 is stored. An owned asset wins over a stored
// 0, and a stored 2 does not count as a purchase.
TEST_F(CarDataTest, OwnershipComesFromTheAssetOrTheStoredPurchase) {
    struct Case {
        bool authoredOwned;
        int stored;  ///< -1: nothing stored
        bool expected;
    };
    for (const Case c : {Case{false, -1, false}, Case{false, 0, false}, Case{false, 1, true}, Case{true, -1, true},
                         Case{true, 0, true}, Case{false, 2, false}}) {
        Prefs::deleteAll();
        auto car = testCar();
        car->isBought = c.authoredOwned;
        // At -1 the key is left out entirely, which tests a missing purchase apart from a stored
        // 0.
        if (c.stored >= 0) Prefs::setInt("Test Car_bought_", c.stored);
        EXPECT_EQ(car->isBoughtVehicle(), c.expected) << c.authoredOwned << " " << c.stored;
    }
    Prefs::deleteAll();
    auto car = testCar();
    car->setIsBoughtVehicle(true);
    EXPECT_EQ(Prefs::getInt("Test Car_bought_"), 1);
    // Taking ownership back works here because the asset itself does not mark the car as owned.
    car->setIsBoughtVehicle(false);
    EXPECT_FALSE(car->isBoughtVehicle());

    // The argument is the car's place in the garage list, not a yes or no: 2 gives nothing, while
    // 0 makes the car owned.
    car->setBoughtVehicle(2);
    EXPECT_FALSE(car->isBoughtVehicle()) << "only the first car of the garage list is owned for free";
    car->setBoughtVehicle(0);
    EXPECT_TRUE(car->isBoughtVehicle());
}

// Runs every colour part through the same steps: defaults before anything is stored, then a write,
// then the exact keys and the values read back.
TEST_F(CarDataTest, ColourRecordsUseThePartsKeysAndDefaults) {
    struct Case {
        Enums::Colors part;
        const char* word;
    };
    const std::vector<Case> parts = {{Enums::Colors::Body, "bodyColor"},
                                     {Enums::Colors::Glass, "glassColor"},
                                     {Enums::Colors::Caliper, "caliperColor"},
                                     {Enums::Colors::Disk, "diskColor"}};
    auto car = testCar();
    for (const Case& c : parts) {
        ColorPickerHolder* h = car->getColorHolder(c.part);
        ASSERT_NE(h, nullptr);
        // This car is made in code, so its holder gets the name by hand; cars loaded from assets
        // have it filled in, as the last test checks. The name is part of each key.
        h->carName = car->carName;
        h->defaultColor = {0.1f, 0.2f, 0.3f, 0.4f};
        h->defaultColorPointerPosition = {12, -34};
        h->defaultSliderValue = 0.7f;
        EXPECT_EQ(h->returnType(), c.word);
        // Nothing is stored for this part yet, so the three getters must return the holder's
        // defaults set just above.
        EXPECT_EQ(car->getCarSpecificColor(c.part), engine::Color(0.1f, 0.2f, 0.3f, 0.4f)) << c.word;
        EXPECT_EQ(car->getColorPickerPointerPosition(c.part), engine::Vec2(12, -34)) << c.word;
        EXPECT_FLOAT_EQ(car->getColorPickerSliderPointerPosition(c.part), 0.7f) << c.word;

        car->setCarSpecificColor(c.part, {0.9f, 0.8f, 0.7f, 0.6f});
        car->setColorPickerPointerPosition(c.part, {-5, 6});
        car->setColorPickerSliderPointerPosition(c.part, 0.25f);
        // The spellings differ and saved games depend on them: the colour key has an underscore
        // after the car name, as in "Test Car_bodyColor_R", while the picker and slider keys do
        // not, as in "Test CarbodyColorpicker_X_".
        const std::string color = "Test Car_" + std::string(c.word);
        EXPECT_FLOAT_EQ(Prefs::getFloat(color + "_R"), 0.9f) << c.word;
        EXPECT_FLOAT_EQ(Prefs::getFloat(color + "_G"), 0.8f) << c.word;
        EXPECT_FLOAT_EQ(Prefs::getFloat(color + "_B"), 0.7f) << c.word;
        EXPECT_FLOAT_EQ(Prefs::getFloat(color + "_A"), 0.6f) << c.word;
        const std::string picker = "Test Car" + std::string(c.word) + "picker";
        EXPECT_FLOAT_EQ(Prefs::getFloat(picker + "_X_"), -5.0f) << c.word;
        EXPECT_FLOAT_EQ(Prefs::getFloat(picker + "_Y_"), 6.0f) << c.word;
        EXPECT_FLOAT_EQ(Prefs::getFloat("Test Car" + std::string(c.word) + "slider"), 0.25f) << c.word;
        // Reads through the getter again, which now has to prefer the stored channels to the
        // default colour.
        EXPECT_EQ(car->getCarSpecificColor(c.part), engine::Color(0.9f, 0.8f, 0.7f, 0.6f)) << c.word;
    }
    // Another car's records are its own.
    auto other = testCar("Other Car");
    // The body colour of "Test Car" is stored by now. The other car still gets white, its holder's
    // untouched default, because its keys start with its own name.
    other->bodyColorHolder.carName = "Other Car";
    EXPECT_EQ(other->getCarSpecificColor(Enums::Colors::Body), engine::Color::white());

    // 4 matches none of the four parts. There is no holder, reading gives a default Color, and
    // writing must not create a key with an empty part word, which would be "Test Car__R".
    const auto none = static_cast<Enums::Colors>(4);
    EXPECT_EQ(car->getColorHolder(none), nullptr);
    EXPECT_EQ(car->getCarSpecificColor(none), engine::Color());
    car->setCarSpecificColor(none, engine::Color::red());  // no part, nothing stored
    EXPECT_FALSE(Prefs::hasKey("Test Car__R"));
}

TEST_F(CarDataTest, AssetHoldersTakeTheCarsNameAndTheirSlotsPart) {
    auto jeep = Vantori::GameData::instance()->getCarData("Jeep Wrangler");
    ASSERT_TRUE(jeep);
    // Pairs each holder with the part its place in the car stands for, so a holder filled with
    // another slot's part would be noticed.
    const std::vector<std::pair<const ColorPickerHolder*, Enums::Colors>> slots = {
        {&jeep->bodyColorHolder, Enums::Colors::Body},
        {&jeep->glassColorHolder, Enums::Colors::Glass},
        {&jeep->caliperColorHolder, Enums::Colors::Caliper},
        {&jeep->diskColorHolder, Enums::Colors::Disk}};
    for (const auto& [holder, part] : slots) {
        // Both fields are needed to build the keys: the name separates cars and the part separates
        // the colours of one car.
        EXPECT_EQ(holder->carName, "Jeep Wrangler");
        EXPECT_EQ(holder->colorType, part);
    }
    // One write through the car proves the filled-in fields in use, since the key is made of the
    // asset's name and the slot's part word.
    jeep->setCarSpecificColor(Enums::Colors::Body, engine::Color::black());
    EXPECT_TRUE(Prefs::hasKey("Jeep Wrangler_bodyColor_R"));
}

}  // namespace
