// The control-type step of the in-game menu: the buttons "LR", "Gyroscope" and "Wheel" choose
// how the player steers (left/right buttons, tilt, on-screen wheel). Each type has its panel
// of on-screen controls; the vehicle package is told the mobile mode (the type's number as
// is) and which gas and brake pedals count (the panel's MobileController).
//
// The in-game menu calls registerStoredType() when it is created and update() every frame;
// its changeControlType(value) is changeControlType(panels, value). The stored type is thus
// applied on the first frame of a drive exactly as if its button had been pressed.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "platform/object.h"
#include "state/Enums.h"

class ControlTypes {
public:
    /// The three panels in Enums::ControlType order (LR, Gyro, Wheel). An entry that is
    /// missing or empty is skipped.
    using Panels = std::span<const engine::Ref<engine::GameObject>>;

    /// The button name and stored string of a type: "LR", "Gyroscope" or "Wheel".
    static const char* buttonName(Enums::ControlType type);
    /// The type whose button name is `name`; none for any other text.
    static std::optional<Enums::ControlType> fromName(const std::string& name);

    /// Registers the stored type (PlayerModel::ControlType) as a press of its button. A stored
    /// text that names none of the three registers "LR", the default, so a damaged setting
    /// still leaves the player a set of driving controls.
    static void registerStoredType();
    /// One frame: for "Gyroscope", "LR" and "Wheel" in this order, a one-shot press of the
    /// button applies its type (changeControlType), stores the name as the player's control
    /// type, plays the click and makes the panel's MobileController the package's current
    /// gas and brake.
    static void update(Panels controlTypeMenus);
    /// Hides the three panels, sets the package's mobile mode to the type's number, shows the
    /// type's panel and plays the click.
    static void changeControlType(Panels controlTypeMenus, Enums::ControlType value);
};
