// The scripted runner's player commands: gamepad buttons and sticks, a finger's taps and
// drags through the interface's own hit testing, screenshots, and the controls' layout as the
// player sees it.
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/script_runner.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace app {

using namespace engine;

namespace {

// Names are matched exactly and in lower case. runPad keeps a pointer into this table, which is
// why it has to outlive the call.
const std::pair<const char*, GamepadButton> kButtons[] = {
    {"a", GamepadButton::A},
    {"b", GamepadButton::B},
    {"x", GamepadButton::X},
    {"y", GamepadButton::Y},
    {"back", GamepadButton::Back},
    {"start", GamepadButton::Start},
    {"leftshoulder", GamepadButton::LeftShoulder},
    {"rightshoulder", GamepadButton::RightShoulder},
    {"dpup", GamepadButton::DPadUp},
    {"dpdown", GamepadButton::DPadDown},
    {"dpleft", GamepadButton::DPadLeft},
    {"dpright", GamepadButton::DPadRight},
};

const std::pair<const char*, GamepadAxis> kAxes[] = {
    {"leftx", GamepadAxis::LeftX},
    {"lefty", GamepadAxis::LeftY},
    {"rightx", GamepadAxis::RightX},
    {"righty", GamepadAxis::RightY},
    {"lefttrigger", GamepadAxis::LeftTrigger},
    {"righttrigger", GamepadAxis::RightTrigger},
};

/// Script pixels count from the top left, as a screenshot is read; the game's from the bottom left.
Vec2 toScreen(double x, double y) {
    // Only y is flipped: on a screen 720 pixels high, script y 100 becomes 620.
    return {static_cast<float>(x), Input::screenSize().y - static_cast<float>(y)};
}

// Walks from the hit object up through its parents, so a hit on a label inside a button counts as
// a hit on the button. A null hit gives false.
bool isSelfOrBelow(const GameObject* hit, const GameObject* g) {
    for (const GameObject* o = hit; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr)
        if (o == g) return true;
    return false;
}

constexpr int kFingerBase = 100;  ///< finger ids of scripted taps, apart from held presses
// Used when a drag names no duration; about 15 frames at 60 a second.
constexpr double kDefaultDragSeconds = 0.25;

}  // namespace

// Returns false for a word that is not a player command, so the caller can tell it was not
// handled. w must not be empty. The handlers rely on malformed and failed not returning: runPad,
// for one, dereferences its button right after the check.
bool ScriptRunner::runPlayerInput(const std::vector<std::string>& w) {
    const std::string& cmd = w[0];
    if (cmd == "screenshot") runScreenshot(w);
    else if (cmd == "pad") runPad(w);
    else if (cmd == "axis") runAxis(w);
    else if (cmd == "tap") runTap(w);
    else if (cmd == "drag") runDrag(w);
    else return false;
    return true;
}

// Prefers an active control that is not being destroyed, so a hidden one of the same name does not
// hide it. The fallback may return an object without a rectangle, so callers check for
// RectTransform again.
GameObject* ScriptRunner::findControl(const std::string& name) {
    for (RectTransform* rt : findObjectsOfType<RectTransform>())
        if (GameObject& g = rt->gameObject(); g.name() == name && g.activeInHierarchy() && !g.isDoomed()) return &g;
    return GameObject::find(name);
}

void ScriptRunner::runScreenshot(const std::vector<std::string>& w) {
    if (w.size() < 2 || w[1].empty()) malformed("screenshot needs a file name");
    if (w.size() > 2) malformed("unexpected '" + w[2] + "' after screenshot");
    // The arguments are checked before this, so a malformed line is caught without a window too. A
    // missing window is not a failure, which lets the same journey run headless.
    if (!screenshot_) {
        Log::info("script: no window, screenshot " + w[1] + " skipped");
        return;
    }
    if (!screenshot_(w[1])) failed("could not write the screenshot " + w[1]);
    Log::info("script: screenshot saved to " + w[1]);
}

void ScriptRunner::runPad(const std::vector<std::string>& w) {
    if (w.size() < 2) malformed("pad needs a button name");
    const GamepadButton* button = nullptr;
    // Binds by reference, so the pointer refers to the table's own entry and not to a copy that
    // ends with the loop.
    for (const auto& [name, b] : kButtons)
        if (w[1] == name) button = &b;
    if (!button) malformed("unknown gamepad button '" + w[1] + "'");
    // Every argument is checked before Input is touched, so a malformed line never leaves a button
    // held down.
    const double secs = w.size() > 2 ? duration(w[2], "a number of seconds") : 0.0;
    if (w.size() > 3) malformed("unexpected '" + w[3] + "' after pad");
    Input::setGamepad(true);
    Input::setGamepadButton(*button, true);
    // Without a duration the button stays down for one frame, since a press and release within the
    // same frame could go unseen by the game.
    if (secs > 0) seconds(secs);
    else frames(1);
    Input::setGamepadButton(*button, false);
    // Gives the game a frame with the button up, so that two pad lines in a row are two presses.
    frames(1);
}

void ScriptRunner::runAxis(const std::vector<std::string>& w) {
    if (w.size() < 3) malformed("axis needs an axis name and a value");
    const GamepadAxis* axis = nullptr;
    for (const auto& [name, a] : kAxes)
        if (w[1] == name) axis = &a;
    if (!axis) malformed("unknown gamepad axis '" + w[1] + "'");
    const double value = number(w[2], "a value from -1 to 1");
    if (value < -1 || value > 1) malformed("expected a value from -1 to 1, found '" + w[2] + "'");
    const double secs = w.size() > 3 ? duration(w[3], "a number of seconds") : 0.0;
    if (w.size() > 4) malformed("unexpected '" + w[4] + "' after axis");
    Input::setGamepad(true);
    Input::setGamepadAxis(*axis, static_cast<float>(value));
    if (secs > 0) seconds(secs);
    else frames(1);
    // Returns the axis to rest, as when a stick is let go, and the frame after it lets the game
    // see that.
    Input::setGamepadAxis(*axis, 0.0f);
    frames(1);
}

void ScriptRunner::runTap(const std::vector<std::string>& w) {
    if (w.size() < 2) malformed("tap needs a control name or a screen point X Y");
    Vec2 at;
    // Three words are a point, as in "tap 640 360", and two are a control name tapped at its
    // centre.
    if (w.size() >= 3) {
        const double x = number(w[1], "a screen x in pixels");
        const double y = number(w[2], "a screen y in pixels");
        if (w.size() > 3) malformed("unexpected '" + w[3] + "' after tap");
        at = toScreen(x, y);
    } else {
        // The rectangle is read right after this, so the layout must include whatever changed
        // since the last frame.
        Ui::layout();
        GameObject* g = findControl(w[1]);
        RectTransform* rt = g && g->activeInHierarchy() ? g->getComponent<RectTransform>() : nullptr;
        if (!rt) failed("there is no control named '" + w[1] + "' on the screen");
        at = rt->screenRect().center();
    }
    Ui::layout();
    // The counter moves on with every tap and drag, so successive gestures do not share a finger
    // id.
    const int finger = kFingerBase + nextPointer_++;
    Ui::pointerDown(finger, at);
    // A frame passes between down and up so that the game sees the finger held.
    frames(1);
    Ui::pointerUp(finger, at);
    frames(1);
}

void ScriptRunner::runDrag(const std::vector<std::string>& w) {
    if (w.size() < 4) malformed("drag needs a control name and a movement DX DY");
    const double dx = number(w[2], "a movement in pixels");
    const double dy = number(w[3], "a movement in pixels");
    const double secs = w.size() > 4 ? duration(w[4], "a number of seconds") : kDefaultDragSeconds;
    if (w.size() > 5) malformed("unexpected '" + w[5] + "' after drag");
    if (std::fabs(dx) > 1e5 || std::fabs(dy) > 1e5) malformed("a drag moves at most 100000 pixels each way");
    Ui::layout();
    GameObject* g = findControl(w[1]);
    RectTransform* rt = g && g->activeInHierarchy() ? g->getComponent<RectTransform>() : nullptr;
    if (!rt) failed("there is no control named '" + w[1] + "' on the screen");
    const Vec2 from = rt->screenRect().center();
    // "drag Knob 0 100" gives a y movement of -100, which is down the screen in the game's
    // coordinates.
    const Vec2 by{static_cast<float>(dx), -static_cast<float>(dy)};  // script y runs down
    const int finger = kFingerBase + nextPointer_++;
    Ui::pointerDown(finger, from);
    frames(1);
    // At least one step, so a drag of zero seconds still sends a move before the finger lifts.
    const int steps = std::max(1, framesFor(secs));
    for (int i = 1; i <= steps; ++i) {
        // Each point is computed from the start rather than added to the last one, so rounding
        // does not build up. With 15 steps the first move covers a fifteenth of the way and the
        // last ends on the full distance.
        Ui::pointerMove(finger, from + by * (static_cast<float>(i) / static_cast<float>(steps)));
        frames(1);
    }
    Ui::pointerUp(finger, from + by);
    frames(1);
}

// Reads two words from w and leaves at just past them, where the caller goes on. For a control
// that is absent or inactive the three yes-or-no questions answer "false", while x, y, w and h
// fail the script.
std::string ScriptRunner::controlQuery(const std::vector<std::string>& w, size_t& at) {
    if (at + 1 >= w.size()) malformed("the control query needs a name and visible, onscreen, tappable, x, y, w or h");
    const std::string& name = w[at++];
    const std::string& what = w[at++];
    static const char* const kinds[] = {"visible", "onscreen", "tappable", "x", "y", "w", "h"};
    bool known = false;
    for (const char* k : kinds) known = known || what == k;
    if (!known) malformed("the control query ends in visible, onscreen, tappable, x, y, w or h, not '" + what + "'");

    Ui::layout();
    GameObject* g = findControl(name);
    RectTransform* rt = g && g->activeInHierarchy() ? g->getComponent<RectTransform>() : nullptr;
    const Vec2 screen = Input::screenSize();
    Rect r = rt ? rt->screenRect() : Rect{};
    const bool hasArea = rt && r.width > 0 && r.height > 0;
    // True when any part of the rectangle is on the screen: a control at x -50 and 160 wide is
    // visible but not onscreen. Covering controls do not matter here, only for tappable.
    const bool visible = hasArea && r.x < screen.x && r.y < screen.y && r.x + r.width > 0 && r.y + r.height > 0;
    if (what == "visible") return visible ? "true" : "false";
    if (what == "onscreen") {
        const float e = 0.5f;  // layout rounding
        const bool inside = hasArea && r.x >= -e && r.y >= -e && r.x + r.width <= screen.x + e && r.y + r.height <= screen.y + e;
        return inside ? "true" : "false";
    }
    if (what == "tappable") {
        if (!visible) return "false";
        // Tests the centre alone, the same point that a tap by name uses.
        GameObject* hit = Ui::raycast(r.center());
        return hit && isSelfOrBelow(hit, g) ? "true" : "false";
    }
    if (!rt) failed("there is no control named '" + name + "' on the screen");
    auto whole = [](float v) { return std::to_string(static_cast<long long>(std::lround(v))); };
    if (what == "x") return whole(r.x);
    // The distance from the top of the screen to the control's top edge: with a height of 720, a
    // control at y 600 and 40 high gives 80.
    if (what == "y") return whole(screen.y - (r.y + r.height));
    if (what == "w") return whole(r.width);
    return whole(r.height);
}

// Lists the controls that break one layout rule, joined by commas, or gives "none". Like
// controlQuery it moves at past the words it used.
std::string ScriptRunner::controlsQuery(const std::vector<std::string>& w, size_t& at) {
    const char* usage = "the controls query ends in 'smaller N [units]', 'overlapping' or 'offscreen'";
    if (at >= w.size()) malformed(usage);
    const std::string what = w[at++];
    double minimum = 0;
    bool inUnits = false;
    if (what == "smaller") {
        if (at >= w.size()) malformed(usage);
        minimum = number(w[at++], "a size in pixels");
        if (minimum < 0 || minimum > 1e5) malformed("a control size is from 0 to 100000");
        // The word is optional, so at moves on only when it is there and any other word is left
        // for the caller.
        if (at < w.size() && w[at] == "units") {
            inUnits = true;
            ++at;
        }
    } else if (what != "overlapping" && what != "offscreen") {
        malformed(usage);
    }

    // The controls a player can use now: interactable, with a rectangle at least partly on the
    // screen, and not a drag area filling the whole screen.
    Ui::layout();
    const Vec2 screen = Input::screenSize();
    // Holds a plain pointer to the object, which is enough because no frame is played before the
    // list is dropped.
    struct Shown {
        GameObject* g;
        Rect r;
        float scale;  ///< pixels per canvas unit
    };
    std::vector<Shown> shown;
    for (Selectable* s : Selectable::all()) {
        RectTransform* rt = s->rectTransform();
        if (!rt || !s->isInteractableNow()) continue;
        const Rect r = rt->screenRect();
        // Written as a negated test so that a size that is not a number is dropped too.
        if (!(r.width > 0 && r.height > 0)) continue;
        if (r.x >= screen.x || r.y >= screen.y || r.x + r.width <= 0 || r.y + r.height <= 0) continue;
        if (r.width >= screen.x - 1 && r.height >= screen.y - 1) continue;
        const Canvas* c = rt->canvas();
        shown.push_back({&s->gameObject(), r, c ? c->scaleFactor() : 1.0f});
    }
    // A control under a cover (a dimmed screen over it) is out of reach, not a target.
    auto reachable = [](const Shown& s) {
        GameObject* hit = Ui::raycast(s.r.center());
        return hit && isSelfOrBelow(hit, s.g);
    };
    std::vector<std::string> found;
    if (what == "offscreen") {
        const float e = 0.5f;  // layout rounding
        // Does not ask whether the control is reachable. Controls wholly outside the screen were
        // left out above, so this finds those cut by an edge.
        for (const Shown& s : shown)
            if (s.r.x < -e || s.r.y < -e || s.r.x + s.r.width > screen.x + e || s.r.y + s.r.height > screen.y + e)
                found.push_back(s.g->name());
    } else if (what == "smaller") {
        for (const Shown& s : shown) {
            // At a scale of 1.5, a control 60 pixels wide counts as 40 units.
            const float k = inUnits && s.scale > 0 ? s.scale : 1.0f;
            const float e = 0.5f;
            // One short side is enough. The half pixel allows for rounding: with a minimum of 44,
            // a width of 43.6 passes and 43.4 is reported.
            if (reachable(s) && (s.r.width / k + e < minimum || s.r.height / k + e < minimum))
                found.push_back(s.g->name() + " " + std::to_string(std::lround(s.r.width / k)) + "x" +
                                std::to_string(std::lround(s.r.height / k)));
        }
    } else {
        // Points into shown, which must not grow from here on.
        std::vector<const Shown*> live;
        for (const Shown& s : shown)
            if (reachable(s)) live.push_back(&s);
        for (std::size_t i = 0; i < live.size(); ++i)
            for (std::size_t j = i + 1; j < live.size(); ++j) {
                const Shown& a = *live[i];
                const Shown& b = *live[j];
                // A control inside another overlaps it by design, so such a pair is skipped.
                if (isSelfOrBelow(a.g, b.g) || isSelfOrBelow(b.g, a.g)) continue;
                const Vec2 o = a.r.overlap(b.r);
                // The overlap must exceed one pixel both ways, so neighbours that merely touch are
                // not reported.
                if (o.x > 1 && o.y > 1) found.push_back(a.g->name() + "/" + b.g->name());
            }
    }
    if (found.empty()) return "none";
    std::string list;
    for (const std::string& f : found) list += (list.empty() ? "" : ",") + f;
    return list;
}

}  // namespace app
