// Input state and pointer presses on objects.
#include <algorithm>
#include <array>
#include <map>

#include "engine/core/world.h"

namespace engine {

namespace {
// The setters write the raw arrays as events arrive. beginFrame copies now to prev and raw to now,
// so a query gives the same answer throughout a frame, and down and up are differences between now
// and prev. The raw arrays hold only the latest level, so a press and release between two
// beginFrame calls leave no trace.
struct InputState {
    std::array<bool, static_cast<size_t>(Key::Count)> raw{}, now{}, prev{};
    std::array<bool, 3> mouseRaw{}, mouseNow{}, mousePrev{};
    Vec2 mouse, mousePrevPos, mouseDelta;
    bool mouseSeen = false;
    std::vector<Touch> touches;
    bool pad = false;
    std::array<bool, static_cast<size_t>(GamepadButton::Count)> padRaw{}, padNow{}, padPrev{};
    std::array<float, static_cast<size_t>(GamepadAxis::Count)> padAxes{};
    std::map<std::string, float> virtualAxes;
    Vec2 screen{1280, 720};
    std::string textPending, textFrame;
    bool captured = false, releaseCapture = false;
    /// Keys held when the capture ended, silent until released.
    std::array<bool, static_cast<size_t>(Key::Count)> swallowed{};
    bool accelerometer = false;
    Vec3 gravity;
    float rumbleStrength = 0, rumbleSeconds = 0;
};
InputState& in() {
    static InputState s;
    return s;
}

// Both directions scan this table from the top. keyFromName accepts each alias, while keyName
// returns the first entry for a key, so LeftCtrl is written as "ctrl" and not "lctrl". Put a new
// alias below the preferred name.
const std::pair<const char*, Key> kKeyNames[] = {
    {"space", Key::Space}, {"enter", Key::Enter}, {"return", Key::Enter}, {"escape", Key::Escape},
    {"esc", Key::Escape}, {"backspace", Key::Backspace}, {"tab", Key::Tab}, {"left", Key::Left},
    {"right", Key::Right}, {"up", Key::Up}, {"down", Key::Down}, {"shift", Key::LeftShift},
    {"lshift", Key::LeftShift}, {"rshift", Key::RightShift}, {"ctrl", Key::LeftCtrl},
    {"lctrl", Key::LeftCtrl}, {"rctrl", Key::RightCtrl}, {"alt", Key::LeftAlt},
    {"delete", Key::Delete}, {"del", Key::Delete}, {"home", Key::Home}, {"end", Key::End},
};

/// The key as the game sees it: silent while captured or swallowed.
bool heard(Key k) {
    auto& s = in();
    return !s.captured && !s.swallowed[size_t(k)];
}

// Two keys for the same side count once and opposite sides cancel: A with Left gives -1, A with D
// gives 0.
float keyAxis(Key neg1, Key neg2, Key pos1, Key pos2) {
    auto& s = in();
    float v = 0;
    auto down = [&](Key k) { return s.now[size_t(k)] && heard(k); };
    if (down(neg1) || down(neg2)) v -= 1;
    if (down(pos1) || down(pos2)) v += 1;
    return v;
}

// Values from 0.15 up pass unscaled, so the result jumps from 0 to 0.15 at the edge.
float deadzone(float v) { return std::fabs(v) < 0.15f ? 0.0f : v; }
}  // namespace

// Ignores case and returns Key::None for an unknown name. The arithmetic needs A to Z, Num0 to
// Num9 and F1 to F12 to be consecutive in Key.
Key keyFromName(const std::string& name) {
    std::string n = name;
    // std::tolower is undefined for negative values, hence the unsigned char parameter.
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
    if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z') return static_cast<Key>(int(Key::A) + (n[0] - 'a'));
    if (n.size() == 1 && n[0] >= '0' && n[0] <= '9') return static_cast<Key>(int(Key::Num0) + (n[0] - '0'));
    if (n.size() >= 2 && n[0] == 'f') {
        // atoi gives 0 when no digits follow, so such a name falls through to the table. A lone
        // "f" has already returned as the letter key.
        int f = std::atoi(n.c_str() + 1);
        if (f >= 1 && f <= 12) return static_cast<Key>(int(Key::F1) + f - 1);
    }
    for (auto& [k, v] : kKeyNames)
        if (n == k) return v;
    return Key::None;
}

// Gives the lower-case form that keyFromName reads back. A key without a name becomes "none",
// which keyFromName turns into Key::None.
std::string keyName(Key k) {
    int i = int(k);
    if (k >= Key::A && k <= Key::Z) return std::string(1, char('a' + i - int(Key::A)));
    if (k >= Key::Num0 && k <= Key::Num9) return std::string(1, char('0' + i - int(Key::Num0)));
    if (k >= Key::F1 && k <= Key::F12) return "f" + std::to_string(i - int(Key::F1) + 1);
    for (auto& [n, v] : kKeyNames)
        if (v == k) return n;
    return "none";
}

bool Input::getKey(Key k) { return heard(k) && in().now[size_t(k)]; }
bool Input::getKeyDown(Key k) { return heard(k) && in().now[size_t(k)] && !in().prev[size_t(k)]; }
bool Input::getKeyUp(Key k) { return heard(k) && !in().now[size_t(k)] && in().prev[size_t(k)]; }
// Skips heard(), so the code that holds the keyboard capture can still read its editing keys.
bool Input::textKeyDown(Key k) { return in().now[size_t(k)] && !in().prev[size_t(k)]; }
bool Input::hasAccelerometer() { return in().accelerometer; }
Vec3 Input::accelerometer() { return in().gravity; }
void Input::setAccelerometer(Vec3 v) {
    in().accelerometer = true;
    in().gravity = v;
}
void Input::rumble(float strength, float seconds) {
    auto& s = in();
    // Written as negated comparisons so that NaN is refused too.
    if (!(strength > 0) || !(seconds > 0)) return;
    // A weaker request never replaces a stronger one still waiting: 0.3 is dropped while 0.8 is
    // pending. An equal one replaces it along with its duration.
    if (strength < s.rumbleStrength) return;
    s.rumbleStrength = std::min(strength, 1.0f);
    s.rumbleSeconds = std::min(seconds, 2.0f);
}
// Hands out the pending request once, then clears it. When it returns false the arguments are left
// untouched.
bool Input::takeRumble(float& strength, float& seconds) {
    auto& s = in();
    if (s.rumbleStrength <= 0) return false;
    strength = s.rumbleStrength;
    seconds = s.rumbleSeconds;
    s.rumbleStrength = s.rumbleSeconds = 0;
    return true;
}
bool Input::anyKeyDown() {
    for (size_t i = 1; i < in().now.size(); ++i)
        if (in().now[i] && !in().prev[i] && heard(static_cast<Key>(i))) return true;
    return false;
}
bool Input::keyboardCaptured() { return in().captured; }
// Capture starts at once but ends only in the next beginFrame, so the key press that closed a text
// field does not reach the game in the same frame. Capturing again before then cancels the pending
// end.
void Input::setKeyboardCaptured(bool captured) {
    auto& s = in();
    if (captured) {
        s.captured = true;
        s.releaseCapture = false;
    } else if (s.captured) {
        s.releaseCapture = true;
    }
}

// Adds keyboard, stick and virtual axis, then clamps: D held with the stick at 0.5 makes 1.5 and
// returns 1. Any other name reads just its virtual axis, or 0 if none was set.
float Input::getAxis(const std::string& name) {
    auto& s = in();
    float v = 0;
    if (name == "Horizontal") {
        v = keyAxis(Key::A, Key::Left, Key::D, Key::Right);
        if (s.pad) v += deadzone(s.padAxes[size_t(GamepadAxis::LeftX)]);
    } else if (name == "Vertical") {
        v = keyAxis(Key::S, Key::Down, Key::W, Key::Up);
        if (s.pad) v -= deadzone(s.padAxes[size_t(GamepadAxis::LeftY)]);  // stick up is negative
    } else if (name == "Mouse X") {
        // A twentieth of the screen height counts as 1: at height 720, moving 36 pixels gives 36 /
        // 36 = 1. Both mouse axes use the height so they share one scale. They return before the
        // clamp, so fast movement exceeds 1.
        return s.mouseDelta.x / (s.screen.y / 20.0f);
    } else if (name == "Mouse Y") {
        return s.mouseDelta.y / (s.screen.y / 20.0f);
    }
    // A virtual axis keeps its last value until it is set again; beginFrame does not clear it.
    if (auto it = s.virtualAxes.find(name); it != s.virtualAxes.end() && it->second != 0) v += it->second;
    return mathf::clamp(v, -1.0f, 1.0f);
}

bool Input::getMouseButton(int b) { return b >= 0 && b < 3 && in().mouseNow[size_t(b)]; }
bool Input::getMouseButtonDown(int b) { return b >= 0 && b < 3 && in().mouseNow[size_t(b)] && !in().mousePrev[size_t(b)]; }
bool Input::getMouseButtonUp(int b) { return b >= 0 && b < 3 && !in().mouseNow[size_t(b)] && in().mousePrev[size_t(b)]; }
Vec2 Input::mousePosition() { return in().mouse; }

int Input::touchCount() { return static_cast<int>(in().touches.size()); }
Touch Input::getTouch(int i) {
    auto& t = in().touches;
    return i >= 0 && i < static_cast<int>(t.size()) ? t[size_t(i)] : Touch{};
}

bool Input::gamepadConnected() { return in().pad; }
bool Input::getGamepadButton(GamepadButton b) { return in().padNow[size_t(b)]; }
bool Input::getGamepadButtonDown(GamepadButton b) { return in().padNow[size_t(b)] && !in().padPrev[size_t(b)]; }
// Returns the stored value without the deadzone that getAxis applies.
float Input::getGamepadAxis(GamepadAxis a) { return in().padAxes[size_t(a)]; }
Vec2 Input::screenSize() { return in().screen; }
// beginFrame replaces this text, so copy it if it is needed beyond the frame.
const std::string& Input::textInput() { return in().textFrame; }

void Input::setKey(Key k, bool down) {
    // Count is the size of the array, so writing there would run past its end.
    if (k != Key::None && k != Key::Count) in().raw[size_t(k)] = down;
}
void Input::setMouseButton(int b, bool down) {
    if (b >= 0 && b < 3) in().mouseRaw[size_t(b)] = down;
}
void Input::setMousePosition(Vec2 p) { in().mouse = p; }
void Input::setTouches(std::vector<Touch> t) { in().touches = std::move(t); }
void Input::setGamepad(bool c) { in().pad = c; }
void Input::setGamepadButton(GamepadButton b, bool d) { in().padRaw[size_t(b)] = d; }
void Input::setGamepadAxis(GamepadAxis a, float v) { in().padAxes[size_t(a)] = mathf::clamp(v, -1.0f, 1.0f); }
void Input::setVirtualAxis(const std::string& name, float v) { in().virtualAxes[name] = mathf::clamp(v, -1.0f, 1.0f); }
// The lower bound of 1 keeps the mouse axes in getAxis from dividing by zero.
void Input::setScreenSize(Vec2 s) { in().screen = {std::max(s.x, 1.0f), std::max(s.y, 1.0f)}; }
void Input::addTextInput(const std::string& t) { in().textPending += t; }

// Call once per frame, after the events have been fed in and before the game queries them. A
// second call without new events ends all down and up edges and empties the frame's text.
void Input::beginFrame() {
    auto& s = in();
    // prev must be taken before now is overwritten, or no edge would ever show.
    s.prev = s.now;
    s.now = s.raw;
    for (size_t i = 0; i < s.swallowed.size(); ++i)
        if (!s.now[i]) s.swallowed[i] = false;
    if (s.releaseCapture) {
        s.captured = s.releaseCapture = false;
        // Includes prev so that a key released in the very frame the capture ends does not show up
        // in getKeyUp.
        for (size_t i = 0; i < s.swallowed.size(); ++i) s.swallowed[i] = s.now[i] || s.prev[i];
    }
    s.mousePrev = s.mouseNow;
    s.mouseNow = s.mouseRaw;
    s.padPrev = s.padNow;
    s.padNow = s.padRaw;
    s.textFrame = std::move(s.textPending);
    // A moved-from string has unspecified content, so it is cleared before new text is appended.
    s.textPending.clear();
    // Touch screens report the first touch as the mouse.
    if (!s.touches.empty()) {
        s.mouse = s.touches[0].position;
        // Must follow the copy from mouseRaw, which it overrides. An ended touch gives false here,
        // so getMouseButtonUp(0) fires if the button was down in the last frame.
        s.mouseNow[0] = s.touches[0].phase != TouchPhase::Ended && s.touches[0].phase != TouchPhase::Canceled;
    }
    // The first frame has no earlier position; without this check the delta would be a jump from
    // the origin.
    s.mouseDelta = s.mouseSeen ? s.mouse - s.mousePrevPos : Vec2{};
    s.mousePrevPos = s.mouse;
    s.mouseSeen = true;
}

void Input::reset() { in() = InputState{}; }

// ---- Pointer ----

namespace {
// Holds an id instead of a pointer because the target may be destroyed before the release; users
// resolve it and check for null.
struct PressState {
    ObjectId target;      ///< object that received the down event
    PointerEventData data;
};
std::map<int, PressState>& presses() {
    static std::map<int, PressState> p;
    return p;
}


// Calls every active, enabled component of g that implements H. The ids are collected first and
// resolved again one by one, because a handler may add or destroy components. One that a handler
// disables is skipped if its turn has not come.
template <class H, class F>
void dispatch(GameObject* g, F call) {
    if (!g) return;
    auto comps = g->components();
    std::vector<ObjectId> ids;
    for (Component* c : comps) ids.push_back(c->id());
    for (ObjectId id : ids) {
        auto* c = static_cast<Component*>(World::get().resolve(id));
        if (c && c->isActiveAndEnabled())
            if (auto* h = dynamic_cast<H*>(c)) call(*h);
    }
}

bool selectable(GameObject* g) {
    for (; g; g = g->transform().parent() ? &g->transform().parent()->gameObject() : nullptr)
        for (Component* c : g->components())
            if (c->isActiveAndEnabled() && c->isSelectableControl()) return true;
    return false;
}
}  // namespace

void Pointer::press(GameObject& target, int pointerId, Vec2 position) {
    // Ends an earlier press of the same pointer with its up and click events, so a pointer has at
    // most one press.
    release(pointerId);
    PointerEventData e;
    e.pointerId = pointerId;
    e.position = e.pressPosition = position;
    GameObject* down = handlerObjectFor<IPointerDownHandler>(&target);
    GameObject* up = handlerObjectFor<IPointerUpHandler>(&target);
    GameObject* click = handlerObjectFor<IPointerClickHandler>(&target);
    // The first match among down, up and click becomes the target that release, drag and pressed
    // work from.
    GameObject* receiver = down ? down : (up ? up : click);
    e.pointerPress = receiver ? Ref<GameObject>(receiver) : Ref<GameObject>();
    if (receiver && selectable(receiver)) e.selectedObject = Ref<GameObject>(receiver);
    // Stored before the dispatch so that a down handler calling pressed() already finds this
    // press.
    presses()[pointerId] = {receiver ? receiver->id() : ObjectId{}, e};
    dispatch<IPointerDownHandler>(down, [&](IPointerDownHandler& h) { h.onPointerDown(e); });
    // Saves the event as the handlers left it; drag and releaseOn continue from this copy.
    presses()[pointerId].data = e;
}

// Treats the pointer as still over the pressed object, so a click can follow.
void Pointer::release(int pointerId) {
    auto it = presses().find(pointerId);
    if (it == presses().end()) return;
    auto* g = static_cast<GameObject*>(World::get().resolve(it->second.target));
    releaseOn(pointerId, g);
}

void Pointer::releaseOn(int pointerId, GameObject* over) {
    auto it = presses().find(pointerId);
    if (it == presses().end()) return;
    PressState p = it->second;
    // Erased before any handler runs, so a handler may press the same pointer again. p is a copy
    // because the erase ends the entry's life.
    presses().erase(it);
    auto* g = static_cast<GameObject*>(World::get().resolve(p.target));
    if (!g) return;
    PointerEventData e = p.data;
    dispatch<IPointerUpHandler>(handlerObjectFor<IPointerUpHandler>(g), [&](IPointerUpHandler& h) { h.onPointerUp(e); });
    // A click needs both objects to lead to the same click handler: pressing a button's label and
    // releasing on its icon still counts. A null over gives no click, nor does a target that the
    // up handlers made inactive.
    if (over && handlerObjectFor<IPointerClickHandler>(over) == handlerObjectFor<IPointerClickHandler>(g) && g->activeInHierarchy())
        dispatch<IPointerClickHandler>(handlerObjectFor<IPointerClickHandler>(g),
                                       [&](IPointerClickHandler& h) { h.onPointerClick(e); });
}

void Pointer::drag(int pointerId, Vec2 position) {
    auto it = presses().find(pointerId);
    if (it == presses().end()) return;
    auto* g = static_cast<GameObject*>(World::get().resolve(it->second.target));
    PointerEventData& e = it->second.data;
    // Measured from the last position, not from the press: pressing at x 10 and dragging to 14,
    // then 15, gives deltas 4 and 1.
    e.delta = position - e.position;
    e.position = position;
    // Handlers get a copy because one may release the pointer, which erases the entry e refers to.
    PointerEventData copy = e;
    if (g) dispatch<IDragHandler>(handlerObjectFor<IDragHandler>(g), [&](IDragHandler& h) { h.onDrag(copy); });
}

GameObject* Pointer::pressed(int pointerId) {
    auto it = presses().find(pointerId);
    return it == presses().end() ? nullptr : static_cast<GameObject*>(World::get().resolve(it->second.target));
}

// Forgets the presses without sending up or click events.
void Pointer::reset() { presses().clear(); }

}  // namespace engine
