/*
 * Keeps the paint state of one part of one car as floats in the preference store. The car name and
 * the part's word form the key prefix, and each getter hands the store its authored default, so an
 * unpainted part reads as authored. The accessors rebuild their keys from the fields on every
 * call, so carName and colorType must be settled before the first one.
 */
#include "state/ColorPickerHolder.h"

#include <optional>

#include "platform/prefs.h"

using engine::Prefs;

namespace {
std::optional<Enums::Colors> colorsFromName(const std::string& name) {
    if (name == "Body") return Enums::Colors::Body;
    if (name == "Glass") return Enums::Colors::Glass;
    if (name == "Caliper") return Enums::Colors::Caliper;
    if (name == "Disk") return Enums::Colors::Disk;
    return std::nullopt;
}
}  // namespace

std::string ColorPickerHolder::returnType() const {
    switch (colorType) {
        case Enums::Colors::Body: return "bodyColor";
        case Enums::Colors::Glass: return "glassColor";
        case Enums::Colors::Caliper: return "caliperColor";
        case Enums::Colors::Disk: return "diskColor";
    }
    // Reached only by a number outside the enumeration; the keys then carry no part word.
    return "";
}

engine::Color ColorPickerHolder::color() const {
    const std::string k = carName + "_" + returnType();
    return {Prefs::getFloat(k + "_R", defaultColor.r), Prefs::getFloat(k + "_G", defaultColor.g),
            Prefs::getFloat(k + "_B", defaultColor.b), Prefs::getFloat(k + "_A", defaultColor.a)};
}

void ColorPickerHolder::setColor(const engine::Color& c) {
    const std::string k = carName + "_" + returnType();
    Prefs::setFloat(k + "_R", c.r);
    Prefs::setFloat(k + "_G", c.g);
    Prefs::setFloat(k + "_B", c.b);
    Prefs::setFloat(k + "_A", c.a);
}

engine::Vec2 ColorPickerHolder::colorPickerPointerPosition() const {
    // No underscore joins car and part here, unlike the colour keys: car "A" with Body gives
    // "AbodyColorpicker_X_". Changing this would orphan stored positions.
    const std::string k = carName + returnType() + "picker";
    return {Prefs::getFloat(k + "_X_", defaultColorPointerPosition.x),
            Prefs::getFloat(k + "_Y_", defaultColorPointerPosition.y)};
}

bool ColorPickerHolder::hasColorPickerPointerPosition() const {
    // The setter writes X and Y together, so X alone answers for both.
    return Prefs::hasKey(carName + returnType() + "picker" + "_X_");
}

void ColorPickerHolder::setColorPickerPointerPosition(engine::Vec2 p) {
    const std::string k = carName + returnType() + "picker";
    Prefs::setFloat(k + "_X_", p.x);
    Prefs::setFloat(k + "_Y_", p.y);
}

float ColorPickerHolder::colorPickerSliderPointerPosition() const {
    return Prefs::getFloat(carName + returnType() + "slider", defaultSliderValue);
}

void ColorPickerHolder::setColorPickerSliderPointerPosition(float v) {
    Prefs::setFloat(carName + returnType() + "slider", v);
}

void ColorPickerHolder::read(const engine::AssetReader& r) {
    r.read("carName", carName);
    if (r.has("colorType")) {
        std::string part;
        r.read("colorType", part);  // a field of another type is reported by the reader
        // An unknown word leaves colorType as it was and is reported; an empty one is passed over,
        // as the reader has already reported a wrong type.
        if (auto c = colorsFromName(part)) colorType = *c;
        else if (!part.empty()) r.fail("colorType", "must be one of Body, Glass, Caliper, Disk");
    }
    r.read("defaultColor", defaultColor);
    r.read("defaultColorPointerPosition", defaultColorPointerPosition);
    r.read("defaultSliderValue", defaultSliderValue);
}
