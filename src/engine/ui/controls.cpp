// Graphics' shared parts, selectables, buttons, toggles and sliders.
#include <algorithm>
#include <cmath>

#include "engine/render/registry.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/ui_internal.h"
#include "platform/time.h"

namespace engine {

using detail::registryOf;

// ---- Graphic, Text, Image ----------------------------------------------------------------------------

RectTransform* Graphic::rectTransform() const { return gameObject().getComponent<RectTransform>(); }

bool Graphic::raycast(Vec2 screen) const {
    RectTransform* rt = rectTransform();
    return rt && detail::containsNoLayout(*rt, screen);
}

std::string Text::displayedText() const { return richText ? detail::stripRichText(text_) : text_; }

// NaN is caught first because it would slip through comparisons; 1.4 becomes 1.
void Image::setFillAmount(float f) { fillAmount_ = std::isnan(f) ? 0.0f : mathf::clamp01(f); }

// ---- Selectable -----------------------------------------------------------------------------------------

void Selectable::setInteractable(bool v) {
    if (interactable_ == v) return;
    interactable_ = v;
    if (!v) {
        // Held pointers are forgotten and focus is given up. interactable_ is already false here,
        // so a click delivered while focus is being dropped is refused.
        pressedBy_.clear();
        if (Ui::focused() == this) Ui::setFocused(nullptr);
    }
}

bool Selectable::isInteractableNow() const {
    return interactable_ && isActiveAndEnabled() && detail::groupsAllowInteraction(gameObject());
}

bool Selectable::isFocused() const { return Ui::focused() == this; }

void Selectable::onPointerDown(PointerEventData& e) {
    if (!isInteractableNow()) return;
    // Pointers are kept by id, so two fingers can hold the control and lifting one leaves it
    // pressed. A repeated down for one id is stored once.
    if (std::find(pressedBy_.begin(), pressedBy_.end(), e.pointerId) == pressedBy_.end()) pressedBy_.push_back(e.pointerId);
}

// Runs even when the control is not interactable, so a press from before it was blocked does not
// linger.
void Selectable::onPointerUp(PointerEventData& e) {
    pressedBy_.erase(std::remove(pressedBy_.begin(), pressedBy_.end(), e.pointerId), pressedBy_.end());
}

// The first matching state wins: a focused control under the mouse shows highlightedColor, and a
// blocked one shows disabledColor even while held.
Color Selectable::stateTint() const {
    if (!isInteractableNow()) return colors.disabledColor;
    if (isPressed()) return colors.pressedColor;
    if (highlighted_) return colors.highlightedColor;
    if (isFocused()) return colors.selectedColor;
    return colors.normalColor;
}

void Selectable::awake() {
    if (!targetGraphic) targetGraphic = Ref<Graphic>(gameObject().getComponent<Graphic>());
}

void Selectable::onEnable() {
    registryOf<Selectable>().add(this);
    // The tint is set outright, so a control that appears does not fade in from a stale colour.
    tint_ = stateTint();
    if (Graphic* g = targetGraphic.get()) g->tint_ = tint_;
}

void Selectable::onDisable() {
    registryOf<Selectable>().remove(this);
    // Input state is dropped here so that enabling the control again does not bring back an old
    // press or highlight.
    pressedBy_.clear();
    highlighted_ = false;
    if (Ui::focused() == this) Ui::setFocused(nullptr);
}

void Selectable::update() {
    Color want = stateTint();
    float dt = Time::unscaledDeltaTime();
    // Moves a share of the remaining difference per frame, so the fade slows as it nears its goal:
    // 0.02 s with a duration of 0.1 covers a fifth of what is left. Unscaled time keeps it running
    // while the game is paused. A zero duration, or a frame longer than the duration, jumps
    // straight there.
    float k = colors.fadeDuration > 0 ? mathf::clamp01(dt / colors.fadeDuration) : 1.0f;
    tint_ = Color::lerp(tint_, want, k);
    if (Graphic* g = targetGraphic.get()) g->tint_ = tint_;
}

const std::vector<Selectable*>& Selectable::all() { return registryOf<Selectable>().items(); }

// ---- Button ----------------------------------------------------------------------------------------------

void Button::onPointerClick(PointerEventData&) {
    if (isInteractableNow()) onClick.invoke();
}

// ---- Toggle, ToggleGroup -----------------------------------------------------------------------------------

void Toggle::awake() {
    Selectable::awake();
    refresh();
}

void Toggle::refresh() {
    if (Graphic* g = graphic.get()) g->setEnabled(isOn_);
    if (RectTransform* k = knob.get()) {
        float x = isOn_ ? 1.0f : 0.0f;
        // Anchor and pivot move together, which puts the knob flush with the left or right edge
        // whatever its width. A 28 wide knob in a 58 wide area spans 0 to 28 when off and 30 to 58
        // when on.
        k->setAnchors({x, k->anchorMin().y}, {x, k->anchorMax().y});
        k->setPivot({x, k->pivot().y});
    }
}

void Toggle::setIsOnWithoutNotify(bool on) {
    if (on == isOn_) {
        // Refreshes even without a change, since the graphic and knob may have been assigned after
        // the state was set.
        refresh();
        return;
    }
    isOn_ = on;
    // The other toggles of the group are switched off through setIsOn(), so their listeners do
    // hear of it although this toggle stays quiet.
    if (on && group_) group_->turnedOn(*this);
    refresh();
}

void Toggle::setIsOn(bool on) {
    if (on == isOn_) return;
    // Listeners of toggles that the group switches off run before this toggle's own.
    setIsOnWithoutNotify(on);
    onValueChanged.invoke(isOn_);
}

void Toggle::setGroup(ToggleGroup* g) {
    // Leaving the old group first means that joining the same group twice leaves one entry. Null
    // just detaches.
    if (group_) std::erase_if(group_->toggles_, [this](const Ref<Toggle>& t) { return t.get() == this; });
    group_ = Ref<ToggleGroup>(g);
    if (g) {
        g->toggles_.push_back(Ref<Toggle>(this));
        if (isOn_) g->turnedOn(*this);
    }
}

void Toggle::onPointerClick(PointerEventData&) {
    if (!isInteractableNow()) return;
    // In a group without allowSwitchOff a click cannot turn off the active toggle. setIsOn(false)
    // from code still can.
    if (isOn_ && group_ && !group_->allowSwitchOff) return;
    setIsOn(!isOn_);
}

bool ToggleGroup::anyTogglesOn() const {
    for (const auto& t : toggles_)
        if (t && t->isOn()) return true;
    return false;
}

void ToggleGroup::setAllTogglesOff() {
    // Walks a copy, because a listener may move toggles between groups and change the list during
    // the loop.
    for (const auto& t : std::vector<Ref<Toggle>>(toggles_))
        if (t) t->setIsOn(false);
}

void ToggleGroup::turnedOn(Toggle& on) {
    std::erase_if(toggles_, [](const Ref<Toggle>& t) { return !t; });
    // Switching a toggle off never calls back into the group, so this does not recurse for the
    // ones it turns off.
    for (const auto& t : std::vector<Ref<Toggle>>(toggles_))
        if (t && t.get() != &on && t->isOn()) t->setIsOn(false);
}

// ---- Slider ------------------------------------------------------------------------------------------------

float Slider::clampValue(float v) const {
    // The ends may be given in either order; a slider from 10 down to 0 is valid.
    float lo = std::min(min_, max_), hi = std::max(min_, max_);
    v = mathf::clamp(v, lo, hi);
    if (whole_) {
        v = mathf::roundHalfToEven(v);
        // A range with fractional ends keeps the whole number nearest inside it.
        if (v < lo) v = std::ceil(lo);
        // For 0.4 to 2.6, the value 2.6 rounds to 3 and comes back to 2. For 0.2 to 0.8, 0.5 goes
        // to 0, up to 1, down to 0, and ends at 0.2.
        if (v > hi) v = std::floor(hi);
        if (v < lo) v = lo;  // no whole number in the range
    }
    return v;
}

void Slider::set(float v, bool notify) {
    float nv = clampValue(v);
    if (nv == value_) {
        // The value can stay put while its limits have moved, so the fill and handle still need
        // placing.
        refresh();
        return;
    }
    value_ = nv;
    refresh();
    if (notify) onValueChanged.invoke(value_);
}

void Slider::setValue(float v) { set(v, true); }
void Slider::setValueWithoutNotify(float v) { set(v, false); }

// The value is clamped again at once and listeners hear of a change. Moving a 0 to 1 slider at 0
// to 10 to 20, minimum first, passes through the range 1 to 10, so the value goes to 1 and then to
// 10.
void Slider::setMinValue(float v) {
    if (std::isnan(v) || v == min_) return;
    min_ = v;
    set(value_, true);
}

void Slider::setMaxValue(float v) {
    if (std::isnan(v) || v == max_) return;
    max_ = v;
    set(value_, true);
}

void Slider::setWholeNumbers(bool w) {
    if (w == whole_) return;
    whole_ = w;
    set(value_, true);
}

float Slider::normalizedValue() const {
    // Equal ends would divide by zero, so such a slider sits at its start.
    if (mathf::approximately(min_, max_)) return 0.0f;
    return mathf::inverseLerp(min_, max_, value_);
}

void Slider::setNormalizedValue(float t) { setValue(mathf::lerpUnclamped(min_, max_, mathf::clamp01(t))); }

// The fill's anchors span from the starting edge to the value, while the handle's collapse to a
// line at it. RightToLeft at 0.25 fills 0.75 to 1 and puts the handle at 0.75.
void Slider::refresh() {
    float t = normalizedValue();
    bool horizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
    bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    if (RectTransform* f = fillRect.get()) {
        if (horizontal) {
            if (reverse) f->setAnchors({1 - t, 0}, {1, 1});
            else f->setAnchors({0, 0}, {t, 1});
        } else {
            if (reverse) f->setAnchors({0, 1 - t}, {1, 1});
            else f->setAnchors({0, 0}, {1, t});
        }
    }
    if (RectTransform* h = handleRect.get()) {
        float p = reverse ? 1 - t : t;
        if (horizontal) h->setAnchors({p, 0}, {p, 1});
        else h->setAnchors({0, p}, {1, p});
    }
}

void Slider::setFromScreen(Vec2 screen) {
    // Positions are measured across the handle's travel area (else the fill's, else this).
    RectTransform* area = nullptr;
    if (RectTransform* h = handleRect.get()) area = detail::parentRect(*h);
    if (!area)
        if (RectTransform* f = fillRect.get()) area = detail::parentRect(*f);
    if (!area) area = gameObject().getComponent<RectTransform>();
    if (!area) return;
    area->worldCorners();
    Vec3 local = area->transform().inverseTransformPoint({screen.x, screen.y, 0});
    Rect r = area->rect();
    bool horizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
    bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    float len = horizontal ? r.width : r.height;
    if (len <= 0) return;
    // With a left edge of -100 and a width of 200, a local x of 50 gives 0.75, or 0.25 once
    // reversed.
    float t = horizontal ? (local.x - r.x) / len : (local.y - r.y) / len;
    t = mathf::clamp01(t);
    setNormalizedValue(reverse ? 1 - t : t);
}

void Slider::onPointerDown(PointerEventData& e) {
    Selectable::onPointerDown(e);
    if (isInteractableNow()) setFromScreen(e.position);
}

void Slider::onDrag(PointerEventData& e) {
    if (isInteractableNow()) setFromScreen(e.position);
}

// False means the move was not used, and processInputOnce() then moves focus instead. A move along
// the slider returns true even at the end of the range, so focus does not jump away there.
bool Slider::onMove(MoveDirection d) {
    bool horizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
    bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    int sign = 0;
    if (horizontal && (d == MoveDirection::Left || d == MoveDirection::Right)) sign = d == MoveDirection::Right ? 1 : -1;
    if (!horizontal && (d == MoveDirection::Up || d == MoveDirection::Down)) sign = d == MoveDirection::Up ? 1 : -1;
    if (sign == 0 || !isInteractableNow()) return false;
    if (reverse) sign = -sign;
    float step = whole_ ? 1.0f : std::fabs(max_ - min_) * 0.1f;
    // The last factor handles a maximum below the minimum: from 10 down to 0, a step towards the
    // maximum must subtract.
    setValue(value_ + float(sign) * step * (max_ >= min_ ? 1.0f : -1.0f));
    return true;
}

void Slider::awake() {
    Selectable::awake();
    refresh();
}

}  // namespace engine
