// The colour record of one paintable part of one car: its authored defaults and the player's
// stored colour, colour-wheel pointer and brightness slider.
#pragma once

#include <string>

#include "platform/asset.h"
#include "platform/math.h"
#include "state/Enums.h"

/// Stored keys (all floats), with carName the holder's own field and W = returnType():
///   colour    carName + "_" + W + "_R" / "_G" / "_B" / "_A"
///   pointer   carName + W + "picker" + "_X_" / "_Y_"
///   slider    carName + W + "slider"
/// A key that was never written reads as the matching default below.
class ColorPickerHolder {
public:
    /// Key prefix: the name of the car the holder belongs to. When the asset leaves it out,
    /// the owning CarData fills in its own carName.
    std::string carName;
    /// Which part. In the asset as the value name ("Body", "Glass", "Caliper", "Disk"); when
    /// left out, the owning CarData sets the part of the slot the holder is in.
    Enums::Colors colorType = Enums::Colors::Body;
    /// Colour before the player paints, components 0..1.
    engine::Color defaultColor = engine::Color::white();
    /// Colour-wheel pointer before the player paints, in the wheel's local screen units.
    engine::Vec2 defaultColorPointerPosition{};
    /// Brightness (for Glass: transparency) slider before the player paints, 0..1.
    float defaultSliderValue = 1.0f;

    /// "bodyColor", "glassColor", "caliperColor", "diskColor"; "" for any other value.
    std::string returnType() const;

    engine::Color color() const;
    void setColor(const engine::Color& c);
    engine::Vec2 colorPickerPointerPosition() const;
    void setColorPickerPointerPosition(engine::Vec2 p);
    /// Whether the player ever put the pointer somewhere (else it reads as the default).
    bool hasColorPickerPointerPosition() const;
    float colorPickerSliderPointerPosition() const;
    void setColorPickerSliderPointerPosition(float v);

    void read(const engine::AssetReader& r);
};
