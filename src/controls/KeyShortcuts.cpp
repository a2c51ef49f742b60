/*
 * Turns key and gamepad presses into pointer presses or registered names. Shortcuts are collected
 * by press() and registerName(), then lateUpdate() walks them each frame. One with a control
 * switches between idle and held, and one with a name fires once per key press. The pointer id
 * comes from the shortcut's place in the list, so the order must not change while one is held.
 */
#include "controls/KeyShortcuts.h"

#include "controls/Controls.h"
#include "controls/InputManager.h"
#include "platform/ui.h"

namespace {
bool anyDown(const KeyShortcuts::Shortcut& s) {
    for (engine::Key k : s.keys)
        if (engine::Input::getKeyDown(k)) return true;
    for (engine::GamepadButton b : s.buttons)
        if (engine::Input::getGamepadButtonDown(b)) return true;
    return false;
}

// Keys and buttons count together: with two keys bound, letting go of one while the other is still
// down keeps the control pressed.
bool anyHeld(const KeyShortcuts::Shortcut& s) {
    for (engine::Key k : s.keys)
        if (engine::Input::getKey(k)) return true;
    for (engine::GamepadButton b : s.buttons)
        if (engine::Input::getGamepadButton(b)) return true;
    return false;
}

/// The centre of a control on screen, for the press record; the origin when it has no rectangle.
engine::Vec2 centreOf(engine::GameObject& control) {
    if (auto* rt = control.getComponent<engine::RectTransform>()) {
        engine::Rect r = rt->screenRect();
        return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    }
    return {};
}
}  // namespace

KeyShortcuts& KeyShortcuts::press(std::vector<engine::Key> keys, std::vector<engine::GamepadButton> buttons,
                                  engine::GameObject& control) {
    Shortcut s;
    s.keys = std::move(keys);
    s.buttons = std::move(buttons);
    s.control = control;
    shortcuts.push_back(std::move(s));
    return *this;
}

KeyShortcuts& KeyShortcuts::registerName(std::vector<engine::Key> keys, std::vector<engine::GamepadButton> buttons,
                                         std::string name) {
    Shortcut s;
    s.keys = std::move(keys);
    s.buttons = std::move(buttons);
    s.name = std::move(name);
    shortcuts.push_back(std::move(s));
    return *this;
}

void KeyShortcuts::lateUpdate() {
    // Typing blocks new presses alone; a control already held is still released below.
    bool typing = engine::Ui::editingField() != nullptr;
    for (std::size_t i = 0; i < shortcuts.size(); ++i) {
        Shortcut& s = shortcuts[i];
        engine::GameObject* control = s.control.get();
        if (s.held) {
            bool stillPressed = control && engine::Pointer::pressed(pointerIdOf(i)) == control;
            // The pointer no longer presses this control, or the control is gone, so there is
            // nothing to release and just the flag is cleared.
            if (!stillPressed) {
                s.held = false;
            } else if (!anyHeld(s) || !control->activeInHierarchy()) {
                engine::Pointer::release(pointerIdOf(i));
                s.held = false;
            }
            continue;
        }
        if (typing || !anyDown(s)) continue;
        if (control) {
            if (!control->activeInHierarchy()) continue;
            // Each shortcut presses with its own pointer id, so several can be held at once: index
            // 0 uses -100, index 2 uses -102.
            engine::Pointer::press(*control, pointerIdOf(i), centreOf(*control));
            s.held = true;
        } else if (!s.name.empty()) {
            // A shortcut made by press() has an empty name, so it does nothing here once its
            // control is gone.
            InputManager::registerTouch(s.name);
        }
    }
}

// lateUpdate() does not run while disabled, so a control still held has to be released here or it
// would stay pressed.
void KeyShortcuts::onDisable() {
    for (std::size_t i = 0; i < shortcuts.size(); ++i)
        if (shortcuts[i].held) {
            engine::Pointer::release(pointerIdOf(i));
            shortcuts[i].held = false;
        }
}

KeyShortcuts& addDrivePauseKeys(engine::GameObject& hud) {
    auto& keys = hud.addComponent<KeyShortcuts>();
    keys.registerName({engine::Key::Escape}, {engine::GamepadButton::Back, engine::GamepadButton::Start}, Controls::Pause);
    return keys;
}
