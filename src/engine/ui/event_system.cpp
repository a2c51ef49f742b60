// Hit testing, device pointer events, focus, navigation and typing.
#include <algorithm>
#include <cmath>
#include <map>

#include "engine/ui/ui_internal.h"
#include "platform/engine.h"
#include "platform/process_wide.h"

namespace engine {

namespace {
// Routes device input to UI objects. Pointer calls lay the UI out, find the topmost object under
// the position and hand presses, drags and releases to Pointer, with a record per held pointer id.
// Once per input step, processInput() sends keys to the field being edited, or else turns them
// into focus moves and a submit that acts as a press on the focused control. Presses, focus, hover
// and editing share one state object, and handlers can call back into it, so that state is usually
// updated before they run.
struct PressRecord {
    Vec2 pressPosition;
    bool onUi = false;
    bool clickCancelled = false;
};

// Objects are held as Ref and fetched with get() at the point of use, because they may be
// destroyed between frames.
struct UiState {
    std::map<int, PressRecord> presses;
    Ref<Selectable> focused;
    Ref<InputField> editing;
    Ref<Selectable> hovered;
    std::vector<Key> repeats;
    bool submitHeld = false;
    // Remembered at the press, so the release reaches the same object even if focus has gone
    // elsewhere.
    Ref<GameObject> submitTarget;
};

UiState& st() {
    static ProcessWide<UiState> state;
    return state;
}

class UiSystem final : public System {
public:
    void input() override { Ui::processInput(); }
};
UiSystem gSystem;


// Asks the enabled filters on the object and its ancestors, up to and including the root canvas.
// One refusal is enough.
bool filtersAccept(GameObject& g, Vec2 p) {
    for (Transform* t = &g.transform(); t; t = t->parent()) {
        for (Component* c : t->gameObject().components())
            if (c->isActiveAndEnabled())
                if (auto* f = dynamic_cast<ICanvasRaycastFilter*>(c))
                    if (!f->isRaycastLocationValid(p, nullptr)) return false;
        if (auto* cv = t->gameObject().getComponent<Canvas>(); cv && cv->isRootCanvas()) break;
    }
    return true;
}

bool masksContain(GameObject& g, Vec2 p) {
    // Starts at the parent, so a mask limits its descendants but not its own object.
    for (Transform* t = g.transform().parent(); t; t = t->parent()) {
        GameObject& o = t->gameObject();
        if (auto* m = o.getComponent<RectMask>(); m && m->enabled())
            if (auto* rt = o.getComponent<RectTransform>())
                if (!detail::containsNoLayout(*rt, p)) return false;
    }
    return true;
}

// One graphic under the point is enough, and then the masks, groups and filters must all agree.
// Graphics with raycastTarget off do not count, which lets a press on a label reach the button
// behind it.
bool hitsAt(GameObject& g, Vec2 p) {
    bool anyGraphic = false;
    for (Component* c : g.components()) {
        auto* gr = dynamic_cast<Graphic*>(c);
        if (!gr || !gr->isActiveAndEnabled() || !gr->raycastTarget) continue;
        if (gr->raycast(p)) {
            anyGraphic = true;
            break;
        }
    }
    return anyGraphic && masksContain(g, p) && detail::groupsBlockRaycasts(g) && filtersAccept(g, p);
}

Vec2 centreOf(const Selectable& s) {
    auto* rt = s.gameObject().getComponent<RectTransform>();
    return rt ? rt->screenRect().center() : Vec2{};
}

std::vector<Selectable*> navigationCandidates() {
    std::vector<Selectable*> v;
    for (Selectable* s : Selectable::all()) {
        if (!s->navigable || !s->isInteractableNow()) continue;
        auto* rt = s->gameObject().getComponent<RectTransform>();
        if (!rt || !rt->canvas() || !rt->canvas()->isActiveAndEnabled()) continue;
        // A control faded out by its groups must not take focus, as the player could not see where
        // it went.
        if (detail::groupAlpha(s->gameObject()) <= 0.01f) continue;
        v.push_back(s);
    }
    return v;
}

void submitDown() {
    Selectable* f = st().focused.get();
    if (!f || !f->isInteractableNow()) return;
    if (auto* field = dynamic_cast<InputField*>(f)) {
        // A text field starts editing instead of being pressed, so submitHeld stays false and no
        // release follows.
        field->activate();
        return;
    }
    // Recorded before the press, so that if a handler moves focus, setFocused() finds the submit
    // and releases it.
    st().submitHeld = true;
    st().submitTarget = Ref<GameObject>(&f->gameObject());
    Pointer::press(f->gameObject(), Ui::submitPointerId, centreOf(*f));
}

void submitUp() {
    if (!st().submitHeld) return;
    // Cleared first: a click handler that changes focus comes back here through setFocused() and
    // must not release twice.
    st().submitHeld = false;
    Pointer::releaseOn(Ui::submitPointerId, st().submitTarget.get());
    st().submitTarget.reset();
}
}  // namespace

namespace detail {
void setEditingField(InputField* f) {
    InputField* old = st().editing.get();
    // The new field is stored before the old one is deactivated, so code run by deactivate()
    // already sees the change.
    st().editing = Ref<InputField>(f);
    if (old && old != f) old->deactivate();
}
}  // namespace detail

void Ui::install() { Engine::addSystem(&gSystem, -50); }
void Ui::uninstall() { Engine::removeSystem(&gSystem); }

void Ui::layout() {
    for (Canvas* c : detail::rootCanvasesInDrawOrder()) {
        std::vector<GameObject*> order;
        detail::collectDrawOrder(c->gameObject(), order);
        for (GameObject* g : order) {
            if (auto* lg = g->getComponent<LayoutGroup>(); lg && lg->isActiveAndEnabled()) lg->arrange();
            if (auto* rt = g->getComponent<RectTransform>()) rt->applyLayout();
        }
    }
}

std::vector<GameObject*> Ui::raycastAll(Vec2 p) {
    // The hit tests read rectangles without updating them, so layout has to be current first.
    layout();
    std::vector<GameObject*> hits;
    auto canvases = detail::rootCanvasesInDrawOrder();
    // Canvases and their objects are walked in reverse draw order, which puts the topmost hit at
    // the front of the list.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        std::vector<GameObject*> order;
        detail::collectDrawOrder((*it)->gameObject(), order);
        for (auto o = order.rbegin(); o != order.rend(); ++o)
            if (hitsAt(**o, p)) hits.push_back(*o);
    }
    return hits;
}

GameObject* Ui::raycast(Vec2 p) {
    auto hits = raycastAll(p);
    return hits.empty() ? nullptr : hits.front();
}

// Tells where the press began, not where the pointer is now. A pointer that is not down gives
// false.
bool Ui::isPointerOverUi(int pointerId) {
    auto it = st().presses.find(pointerId);
    return it != st().presses.end() && it->second.onUi;
}

// A height of 1080 gives 16.2 pixels, while 600 would give 9 and is raised to 10.
float Ui::dragThreshold() {
    // About 2 mm on a phone, at least 10 pixels.
    return std::max(10.0f, Input::screenSize().y * 0.015f);
}

void Ui::pointerDown(int id, Vec2 pos) {
    // A second down without an up finishes the earlier press, or its object would stay held.
    if (st().presses.count(id)) pointerUp(id, pos);
    GameObject* hit = raycast(pos);
    if (InputField* f = st().editing.get(); f && !detail::isSelfOrChildOf(hit, &f->gameObject())) f->deactivate();
    // Stored even when nothing was hit, and before the press is sent, so handlers can already ask
    // isPointerOverUi().
    st().presses[id] = {pos, hit != nullptr, false};
    if (hit) Pointer::press(*hit, id, pos);
}

void Ui::pointerMove(int id, Vec2 pos) {
    auto it = st().presses.find(id);
    if (it == st().presses.end()) {
        if (id == mousePointerId) hover(pos);
        return;
    }
    GameObject* pressed = Pointer::pressed(id);
    if (!pressed) return;
    PressRecord& rec = it->second;
    if (!rec.clickCancelled && (pos - rec.pressPosition).length() > dragThreshold()) {
        // A scroll view above the pressed control takes this drag: the control clicks nothing.
        GameObject* dragger = handlerObjectFor<IDragHandler>(pressed);
        // Once set, this lasts until the pointer is lifted, even if it returns to where it
        // started. A control that handles its own drags, such as a slider, is not cancelled.
        if (dragger && dragger != pressed) rec.clickCancelled = true;
    }
    Pointer::drag(id, pos);
}

void Ui::pointerUp(int id, Vec2 pos) {
    auto it = st().presses.find(id);
    bool cancelled = it != st().presses.end() && it->second.clickCancelled;
    if (it != st().presses.end()) st().presses.erase(it);
    // A cancelled click is released over nothing, so the pressed object is let go without being
    // clicked.
    GameObject* over = cancelled ? nullptr : raycast(pos);
    Pointer::releaseOn(id, over);
}

void Ui::pointerCancel(int id) {
    st().presses.erase(id);
    Pointer::releaseOn(id, nullptr);
}

void Ui::hover(Vec2 pos) {
    GameObject* hit = raycast(pos);
    Selectable* s = hit ? detail::findUp<Selectable>(hit) : nullptr;
    // A blocked control counts as no hover, and the search does not go on to a selectable further
    // up.
    if (s && !s->isInteractableNow()) s = nullptr;
    Selectable* old = st().hovered.get();
    if (old == s) return;
    if (old) old->highlighted_ = false;
    if (s) s->highlighted_ = true;
    st().hovered = Ref<Selectable>(s);
}

void Ui::scroll(Vec2 pos, Vec2 steps) {
    GameObject* hit = raycast(pos);
    if (ScrollRect* sr = hit ? detail::findUp<ScrollRect>(hit) : nullptr) sr->scroll(steps);
}

void Ui::keyRepeat(Key k) { st().repeats.push_back(k); }

Selectable* Ui::focused() { return st().focused.get(); }

void Ui::setFocused(Selectable* s) {
    if (st().focused.get() == s) return;
    // An open field and a held submit are finished before the new focus is stored. If their
    // handlers set focus themselves, the assignment at the end still wins.
    if (InputField* f = st().editing.get(); f && f != s) f->deactivate();
    if (st().submitHeld) submitUp();
    st().focused = Ref<Selectable>(s);
}

InputField* Ui::editingField() { return st().editing.get(); }

void Ui::navigate(MoveDirection d) {
    auto cands = navigationCandidates();
    if (cands.empty()) return;
    Selectable* cur = st().focused.get();
    // A focused control that has become hidden or blocked cannot serve as the starting point, so
    // navigation begins afresh.
    if (cur && std::find(cands.begin(), cands.end(), cur) == cands.end()) cur = nullptr;
    // Reading order: top to bottom, then left to right.
    auto reading = [](Selectable* a, Selectable* b) {
        Vec2 ca = centreOf(*a), cb = centreOf(*b);
        // Centres within 4 units of height count as one row. Larger y is higher up.
        if (std::fabs(ca.y - cb.y) > 4.0f) return ca.y > cb.y;
        return ca.x < cb.x;
    };
    if (!cur) {
        std::stable_sort(cands.begin(), cands.end(), reading);
        setFocused(d == MoveDirection::Previous ? cands.back() : cands.front());
        return;
    }
    if (d == MoveDirection::Next || d == MoveDirection::Previous) {
        std::stable_sort(cands.begin(), cands.end(), reading);
        auto it = std::find(cands.begin(), cands.end(), cur);
        long i = it - cands.begin(), n = long(cands.size());
        // Both directions wrap round. Adding n - 1 keeps the index from going negative: 0 of 5
        // steps back to 4.
        i = d == MoveDirection::Next ? (i + 1) % n : (i + n - 1) % n;
        setFocused(cands[size_t(i)]);
        return;
    }
    Vec2 dir = d == MoveDirection::Left ? Vec2{-1, 0} : d == MoveDirection::Right ? Vec2{1, 0}
             : d == MoveDirection::Up ? Vec2{0, 1} : Vec2{0, -1};
    Vec2 from = centreOf(*cur);
    Selectable* best = nullptr;
    float bestScore = 1e30f;
    for (Selectable* s : cands) {
        if (s == cur) continue;
        Vec2 delta = centreOf(*s) - from;
        float along = Vec2::dot(delta, dir);
        if (along <= 1.0f) continue;
        float across = std::fabs(delta.x * dir.y - delta.y * dir.x);
        // Sideways distance costs double, so a control 200 straight ahead beats one 100 ahead and
        // 60 aside, which scores 220.
        float score = along + 2.0f * across;
        if (score < bestScore) {
            bestScore = score;
            best = s;
        }
    }
    if (best) setFocused(best);
}

void Ui::processInput() {
    // The field reads the keys first; the game sees none while one is edited, nor on the frame
    // whose Enter or Escape ends the editing.
    Input::setKeyboardCaptured(false);
    // Taken before the keys are handled, since the field may close while handling them.
    const bool wasEditing = static_cast<bool>(st().editing.get());
    processInputOnce();
    Input::setKeyboardCaptured(wasEditing || st().editing.get());
}

void Ui::processInputOnce() {
    layout();
    if (InputField* f = st().editing.get()) {
        if (!Input::textInput().empty()) f->insertText(Input::textInput());
        // The field is checked again for every key, because Enter or Escape may end the editing
        // partway through.
        for (Key k : {Key::Backspace, Key::Delete, Key::Home, Key::End, Key::Left, Key::Right, Key::Enter, Key::Escape})
            if (Input::getKeyDown(k) && st().editing.get() == f) f->processKey(k);
        for (Key k : st().repeats)
            if (st().editing.get() == f) f->processKey(k);
        st().repeats.clear();
        return;
    }
    // Repeats that arrive with no field open are thrown away, or the next field would receive
    // them.
    st().repeats.clear();
    const std::pair<GamepadButton, MoveDirection> pad[] = {
        {GamepadButton::DPadUp, MoveDirection::Up}, {GamepadButton::DPadDown, MoveDirection::Down},
        {GamepadButton::DPadLeft, MoveDirection::Left}, {GamepadButton::DPadRight, MoveDirection::Right}};
    for (auto [b, d] : pad)
        if (Input::getGamepadButtonDown(b)) {
            Selectable* f = st().focused.get();
            // The focused control has first claim on the direction, so a slider changes its value,
            // and focus moves if it declines.
            if (!(f && f->isInteractableNow() && f->onMove(d))) navigate(d);
        }
    if (Input::getKeyDown(Key::Tab))
        navigate(Input::getKey(Key::LeftShift) || Input::getKey(Key::RightShift) ? MoveDirection::Previous : MoveDirection::Next);
    // Either button keeps the submit held, so letting go of one while the other is down does not
    // release it. Starting one takes a fresh press.
    bool submitNow = Input::getGamepadButton(GamepadButton::A) || Input::getKey(Key::Enter);
    if (!st().submitHeld && st().focused &&
        (Input::getGamepadButtonDown(GamepadButton::A) || Input::getKeyDown(Key::Enter)))
        submitDown();
    else if (st().submitHeld && !submitNow)
        submitUp();
}

// Forgets everything without sending releases or deactivating the field.
void Ui::reset() {
    auto& s = st();
    s.presses.clear();
    s.focused.reset();
    s.editing.reset();
    s.hovered.reset();
    s.repeats.clear();
    s.submitHeld = false;
    s.submitTarget.reset();
}

}  // namespace engine
