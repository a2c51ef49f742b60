// Input state as the game reads it: keys, axes, mouse, touches, gamepad; and the pointer
// events that user-interface controls receive.
//
// Devices (SDL in the window, the script runner headless) write the raw state; the engine
// turns it into per-frame edges at the start of each frame. "Went down this frame" is true
// for exactly one frame per press.
//
// Axes: "Horizontal" and "Vertical" (-1..1) from A/D and W/S or the arrow keys, the left stick
// of a gamepad, and the walking joystick (setVirtualAxis); "Mouse X" and "Mouse Y" are the
// pointer's movement this frame (the first touch's on a touch screen) in units of 1/20 of the
// screen height.
// The first touch also reports as mouse button 0.
#pragma once

#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace engine {

enum class Key {
    None, A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Space, Enter, Escape, Backspace, Tab, Left, Right, Up, Down, Delete, Home, End,
    LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};
/// "w", "space", "escape", "left", "f12" ... -> Key; Key::None when unknown.
Key keyFromName(const std::string& name);
std::string keyName(Key k);

enum class GamepadButton { A, B, X, Y, Back, Start, LeftShoulder, RightShoulder, DPadUp, DPadDown, DPadLeft, DPadRight, Count };
enum class GamepadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };
struct Touch {
    int fingerId = 0;
    Vec2 position;       ///< screen pixels, origin bottom left
    Vec2 deltaPosition;  ///< movement since last frame
    TouchPhase phase = TouchPhase::Began;
};

/// Keys and axes: while the keyboard is captured (a text field is being edited) the keyboard
/// reads as released to the game: getKey, getKeyDown, getKeyUp, anyKeyDown and the keys'
/// share of getAxis say nothing, so typing "w" into a field neither drives nor walks. The
/// edited field reads its keys through textKeyDown. When the capture ends, it ends at the next
/// frame's start, and keys still held from the capture stay silent until they are released
/// (the Enter that ends an edit does not also press the screen's default button). Gamepad,
/// mouse and touches are never captured.
class Input {
public:
    static bool getKey(Key k);
    static bool getKeyDown(Key k);
    static bool getKeyUp(Key k);
    static bool anyKeyDown();
    static float getAxis(const std::string& name);

    static bool getMouseButton(int button);
    static bool getMouseButtonDown(int button);
    static bool getMouseButtonUp(int button);
    static Vec2 mousePosition();

    static int touchCount();
    static Touch getTouch(int index);

    static bool gamepadConnected();
    static bool getGamepadButton(GamepadButton b);
    static bool getGamepadButtonDown(GamepadButton b);
    static float getGamepadAxis(GamepadAxis a);

    static Vec2 screenSize();
    /// Whether a text field holds the keyboard (see above).
    static bool keyboardCaptured();
    /// Starts the capture at once; ending it takes effect at the next frame's start. The UI
    /// sets it while a text field is being edited.
    static void setKeyboardCaptured(bool captured);
    /// The key went down this frame, captured or not: for the edited text field only.
    static bool textKeyDown(Key k);
    /// Screen-space text typed this frame (UTF-8), for text fields.
    static const std::string& textInput();

    /// The device's accelerometer turned to the screen (x to the screen's right, y up it, z out
    /// of it), m/s^2; at rest it reads the reaction to gravity. False/zero without a sensor.
    static bool hasAccelerometer();
    static Vec3 accelerometer();
    /// Asks the gamepad to rumble, 0..1 for `seconds`; a stronger request replaces a weaker
    /// running one. Nothing happens without a gamepad.
    static void rumble(float strength, float seconds);
    /// The device layer takes the pending rumble request (false when there is none).
    static bool takeRumble(float& strength, float& seconds);

    // ---- written by devices and the script runner ----
    static void setKey(Key k, bool down);
    static void setMouseButton(int button, bool down);
    static void setMousePosition(Vec2 p);
    static void setTouches(std::vector<Touch> touches);
    static void setGamepad(bool connected);
    static void setGamepadButton(GamepadButton b, bool down);
    static void setGamepadAxis(GamepadAxis a, float value);
    /// Feeds an axis from an on-screen control (the walking joystick); 0 releases it.
    static void setVirtualAxis(const std::string& name, float value);
    static void setScreenSize(Vec2 size);
    static void addTextInput(const std::string& utf8);
    static void setAccelerometer(Vec3 screenAxes);
    /// Turns the raw state into this frame's edges. Called by the engine at frame start.
    static void beginFrame();
    static void reset();
};

/// The player's controls file ($XDG_CONFIG_HOME/vantori/controls.conf): which keys and gamepad
/// buttons do the game's actions. A line `throttle = i, up` makes I and Up do what the game's
/// own throttle key (W) does; `pad.pause = back` makes the Back button pause. A key or button
/// named in the file does what its line says; one named nowhere keeps its own job. Lines that
/// name no action, key or button are reported (one log line each) and change nothing.
class Bindings {
public:
    /// Reads `path`; when there is no such file, writes the defaults there first (with a
    /// comment naming every key and button). False when it can be neither read nor written.
    static bool load(const std::string& path);
    /// The text of a controls file with the defaults.
    static std::string defaultsText();
    /// The key or button of the game a pressed one stands for.
    static Key translate(Key pressed);
    static GamepadButton translate(GamepadButton pressed);
    /// Back to no file: every key and button is itself.
    static void reset();
};

/// One pointer event on a user-interface control.
struct PointerEventData {
    int pointerId = -1;          ///< touch index, or -1 for the mouse
    Vec2 position;               ///< screen pixels
    Vec2 pressPosition;          ///< where the press began
    Vec2 delta;
    Ref<GameObject> pointerPress;   ///< the object that received the press
    /// The pressed control when it is an interactable selectable, else empty.
    Ref<GameObject> selectedObject;
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void onPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void onPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void onPointerClick(PointerEventData& e) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void onDrag(PointerEventData& e) = 0;
};

/// The first object, from `g` up through its parents, with an enabled component that handles
/// events of kind H; nullptr when none does.
template <class H>
GameObject* handlerObjectFor(GameObject* g) {
    for (; g; g = g->transform().parent() ? &g->transform().parent()->gameObject() : nullptr)
        for (Component* c : g->components())
            if (c->isActiveAndEnabled() && dynamic_cast<H*>(c)) return g;
    return nullptr;
}

/// Pointer presses on a known object, as a finger would make them. The user interface's hit
/// testing ends here too. Events go to the first object, from `target` up through its
/// parents, that has a handler for them.
class Pointer {
public:
    static void press(GameObject& target, int pointerId = 0, Vec2 position = {});
    /// Releases the press of `pointerId`; a click follows when it ends on the pressed object.
    static void release(int pointerId = 0);
    static void releaseOn(int pointerId, GameObject* over);
    static void drag(int pointerId, Vec2 position);
    /// Whether `pointerId` is down, and on what.
    static GameObject* pressed(int pointerId);
    static void reset();
};

/// Anything that shows text a player reads (the script runner's "text NAME" asks it).
class ITextDisplay {
public:
    virtual ~ITextDisplay() = default;
    virtual std::string displayedText() const = 0;
};

}  // namespace engine
