// Keyboard and gamepad keys that stand in for a finger, so a player without a touch screen
// can press the on-screen controls. A shortcut either presses a control object through the
// engine's pointer, exactly as a finger would (its click listeners and its ClickableItem both
// see it, held for as long as the key is), or registers a control name in the InputManager
// registry without a finger (for names that have no object on screen at that moment).
//
// Shortcuts act only while this component's object is active, and not while a text field is
// being edited. Presses go down and up in lateUpdate, so every screen's update sees a press at
// least once, whatever the order the components were created in.
#pragma once

#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/object.h"

class KeyShortcuts : public engine::Component {
public:
    struct Shortcut {
        std::vector<engine::Key> keys;
        std::vector<engine::GamepadButton> buttons;
        /// Pressed through the pointer while any of the keys is held (only while the control
        /// is active).
        engine::Ref<engine::GameObject> control;
        /// Registered once per key press when there is no control.
        std::string name;
        bool held = false;  ///< the control is pressed by this shortcut now
    };
    std::vector<Shortcut> shortcuts;

    /// Adds a shortcut that presses `control`.
    KeyShortcuts& press(std::vector<engine::Key> keys, std::vector<engine::GamepadButton> buttons,
                        engine::GameObject& control);
    /// Adds a shortcut that registers `name` without a finger.
    KeyShortcuts& registerName(std::vector<engine::Key> keys, std::vector<engine::GamepadButton> buttons,
                               std::string name);

    void lateUpdate() override;
    void onDisable() override;

    /// The pointer id a shortcut presses with: below every id the engine's devices use
    /// (fingers 0 and up, the mouse -1, the focused-control submit -2).
    static int pointerIdOf(std::size_t index) { return -100 - static_cast<int>(index); }
};

/// Escape and the gamepad's Back and Start buttons register "Pause" while `hud` is active. Put
/// it on the drive screen's HUD root, so the keys pause only while a drive HUD is up.
KeyShortcuts& addDrivePauseKeys(engine::GameObject& hud);
