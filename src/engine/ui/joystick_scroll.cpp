// The on-screen joystick and scroll views.
#include <algorithm>
#include <cmath>

#include "engine/ui/ui_internal.h"
#include "platform/engine.h"
#include "platform/process_wide.h"
#include "platform/time.h"

namespace engine {

// ---- Joystick ------------------------------------------------------------------------------------------

namespace {
// One pair of lists serves every joystick. The events carry no arguments, so a listener is not
// told which stick was touched.
struct JoystickLists {
    UiEvent<> down, up;
};
JoystickLists& joystickLists() {
    static ProcessWide<JoystickLists> lists;
    return lists;
}
}  // namespace

UiEvent<>& Joystick::pointerDownListeners() { return joystickLists().down; }
UiEvent<>& Joystick::pointerUpListeners() { return joystickLists().up; }

void Joystick::moveTo(Vec2 screen) {
    auto* rt = gameObject().getComponent<RectTransform>();
    if (!rt) return;
    Rect sr = rt->screenRect();
    Vec2 centre = sr.center();
    // The reach of the handle in screen pixels: half the shorter side times handleRange. Dividing
    // by it turns the finger's offset into a fraction where 1 is full deflection.
    float radiusPx = std::min(sr.width, sr.height) * 0.5f * std::max(handleRange, 0.01f);
    if (radiusPx <= 0) return;
    Vec2 v = (screen - centre) / radiusPx;
    // The locked axis is dropped before the length is taken, so the dead zone and the cap at 1
    // look only at the axis in use.
    if (axisOptions == AxisOptions::Horizontal) v.y = 0;
    if (axisOptions == AxisOptions::Vertical) v.x = 0;
    float len = v.length();
    if (len > 1) {
        v = v / len;
        len = 1;
    }
    if (RectTransform* h = handle.get()) {
        Rect r = rt->rect();
        // The handle is placed in the rect's own units, not pixels, so the radius is worked out
        // again from the unscaled rect.
        float radiusCanvas = std::min(r.width, r.height) * 0.5f * std::max(handleRange, 0.01f);
        h->setAnchoredPosition(v * radiusCanvas);
    }
    float dz = mathf::clamp(deadZone, 0.0f, 0.99f);
    // Output starts from 0 at the edge of the dead zone and still reaches 1: with dz 0.2, a length
    // of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5. A zero length falls in the first branch, so v / len
    // never divides by zero, and the 0.99 cap on dz keeps 1 - dz above zero.
    output_ = len <= dz ? Vec2{} : v / len * ((len - dz) / (1 - dz));
    feed();
}

void Joystick::feed() {
    if (!horizontalAxisName.empty()) Input::setVirtualAxis(horizontalAxisName, output_.x);
    if (!verticalAxisName.empty()) Input::setVirtualAxis(verticalAxisName, output_.y);
}

// Frees the stick for the next finger, centres the handle and feeds zero, so that the virtual axes
// do not keep the last deflection.
void Joystick::release() {
    pointer_ = kNone;
    output_ = {};
    if (RectTransform* h = handle.get()) h->setAnchoredPosition({});
    feed();
}

void Joystick::onPointerDown(PointerEventData& e) {
    if (pointer_ != kNone) return;  // one finger steers
    pointer_ = e.pointerId;
    moveTo(e.position);
    pointerDownListeners().invoke();
}

void Joystick::onDrag(PointerEventData& e) {
    if (e.pointerId == pointer_) moveTo(e.position);
}

void Joystick::onPointerUp(PointerEventData& e) {
    if (e.pointerId != pointer_) return;
    // Released before the listeners run, so they find the stick centred and its axes at zero.
    release();
    pointerUpListeners().invoke();
}

void Joystick::onDisable() {
    // A stick disabled while held must not go on steering. The up listeners are not called in this
    // case.
    if (pointer_ != kNone || output_.x != 0 || output_.y != 0) release();
}

// ---- ScrollRect ------------------------------------------------------------------------------------------

RectTransform* ScrollRect::view() const {
    if (RectTransform* v = viewport.get()) return v;
    return gameObject().getComponent<RectTransform>();
}

namespace {
/// The content's rectangle in the view's own units.
Rect contentInView(RectTransform& view, RectTransform& content) {
    auto c = content.worldCorners();
    // Called for its side effect: it lays out the view and its parents, so that the inverse
    // transforms below use current positions.
    view.worldCorners();
    // Corners 0 and 2 are opposite each other, so two points give the whole rectangle. The min and
    // fabs keep the size positive if an axis is flipped.
    Vec3 a = view.transform().inverseTransformPoint({c[0].x, c[0].y, 0});
    Vec3 b = view.transform().inverseTransformPoint({c[2].x, c[2].y, 0});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

// Signed distance by which the content has left its allowed range; subtracting it from the
// position brings the content back. For a view of 0..100 and content of -50..80 the result is 80 -
// 100 = -20, so the content must move by +20. For short content, alignMax picks the edge it rests
// on: the left for x, the top for y.
float axisOvershoot(float vmin, float vmax, float cmin, float cmax, bool alignMax) {
    float vs = vmax - vmin, cs = cmax - cmin;
    if (cs <= vs) return alignMax ? cmax - vmax : cmin - vmin;  // short content sits at the start
    if (cmax < vmax) return cmax - vmax;
    if (cmin > vmin) return cmin - vmin;
    return 0;
}
}  // namespace

Vec2 ScrollRect::overshoot(Vec2) const {
    RectTransform* v = view();
    RectTransform* c = content.get();
    if (!v || !c) return {};
    Rect vr = v->rect();
    Rect cr = contentInView(*v, *c);
    Vec2 o;
    if (horizontal) o.x = axisOvershoot(vr.x, vr.x + vr.width, cr.x, cr.x + cr.width, false);
    if (vertical) o.y = axisOvershoot(vr.y, vr.y + vr.height, cr.y, cr.y + cr.height, true);
    return o;
}

void ScrollRect::moveContent(Vec2 d) {
    RectTransform* c = content.get();
    if (!c) return;
    if (!horizontal) d.x = 0;
    if (!vertical) d.y = 0;
    // Without movement there is no onValueChanged.
    if (d.x == 0 && d.y == 0) return;
    c->setAnchoredPosition(c->anchoredPosition() + d);
    // Moves first and then takes out the excess, so the listeners below see the corrected
    // position.
    if (movementType == MovementType::Clamped) {
        Vec2 o = overshoot({});
        c->setAnchoredPosition(c->anchoredPosition() - o);
    }
    onValueChanged.invoke(normalizedPosition());
}

void ScrollRect::onPointerDown(PointerEventData& e) {
    dragPointer_ = e.pointerId;
    velocity_ = {};
}

void ScrollRect::onDrag(PointerEventData& e) {
    // Presses on controls inside reach this only as drags.
    if (dragPointer_ != e.pointerId) {
        dragPointer_ = e.pointerId;
        velocity_ = {};
    }
    Vec2 screenDelta = e.delta;
    auto* rt = view();
    float scale = 1;
    if (rt)
        if (Canvas* cv = rt->canvas()) scale = cv->scaleFactor();
    // The pointer delta is in screen pixels while anchored positions are in canvas units. On a
    // canvas with scale 2, a 10 pixel drag moves the content by 5.
    Vec2 d = screenDelta / std::max(scale, 1e-4f);
    if (movementType == MovementType::Elastic) {
        // Past the edge the content follows the finger ever more reluctantly.
        Vec2 o = overshoot({});
        if (rt) {
            Rect vr = rt->rect();
            // Pulled 100 units past the edge of a 400 wide view, the factor is 1 / (1 + 0.25 * 4)
            // = 0.5, so the content moves half as far as the finger.
            if (o.x != 0) d.x *= 1.0f / (1.0f + std::fabs(o.x) / std::max(vr.width, 1.0f) * 4.0f);
            if (o.y != 0) d.y *= 1.0f / (1.0f + std::fabs(o.y) / std::max(vr.height, 1.0f) * 4.0f);
        }
    }
    moveContent(d);
    float dt = std::max(Time::unscaledDeltaTime(), 1e-3f);
    // Averages the old and the new speed, so the coasting speed does not hang on the last frame
    // alone. The floor on dt keeps a tiny frame time from giving a huge speed.
    velocity_ = Vec2::lerp(velocity_, d / dt, 0.5f);
}

void ScrollRect::lateUpdate() {
    if (dragPointer_ != kNone) {
        if (Pointer::pressed(dragPointer_)) return;
        dragPointer_ = kNone;  // the finger lifted: coast from here
    }
    RectTransform* c = content.get();
    if (!c) return;
    float dt = Time::unscaledDeltaTime();
    // The steps below scale with elapsed time, so a frame with none changes nothing, velocity
    // included.
    if (dt <= 0) return;
    Vec2 o = overshoot({});
    if (movementType == MovementType::Elastic && (o.x != 0 || o.y != 0)) {
        // The exponential makes the spring back depend on elapsed time, not on the number of
        // frames. With elasticity 0.1 and dt 0.016, k is 1 - exp(-0.48), about 0.38 of the
        // remaining distance.
        float k = 1.0f - std::exp(-dt * 3.0f / std::max(elasticity, 0.01f));
        Vec2 step = o * k;
        // An exponential approach never quite arrives, so the last half unit is covered in one
        // step.
        if (std::fabs(o.x) < 0.5f) step.x = o.x;
        if (std::fabs(o.y) < 0.5f) step.y = o.y;
        if (o.x != 0) velocity_.x = 0;
        if (o.y != 0) velocity_.y = 0;
        moveContent(-step);
        return;
    }
    if (inertia && velocity_.sqrLength() > 1.0f) {
        // decelerationRate is the share of speed left after one second: at 0.25, half the speed
        // remains after half a second.
        velocity_ *= std::pow(mathf::clamp01(decelerationRate), dt);
        moveContent(velocity_ * dt);
        if (velocity_.sqrLength() < 1.0f) velocity_ = {};
    } else {
        velocity_ = {};
    }
}

void ScrollRect::scroll(Vec2 steps) {
    Vec2 d{-steps.x * scrollSensitivity, -steps.y * scrollSensitivity};
    moveContent(d);
    // An elastic view would let the wheel push content past the edge and then spring back, so the
    // excess is removed at once. A clamped view has already done this in moveContent.
    if (movementType != MovementType::Unrestricted) {
        if (RectTransform* c = content.get()) {
            Vec2 o = overshoot({});
            c->setAnchoredPosition(c->anchoredPosition() - o);
        }
    }
}

Vec2 ScrollRect::normalizedPosition() const {
    RectTransform* v = view();
    RectTransform* c = content.get();
    if (!v || !c) return {};
    Rect vr = v->rect();
    Rect cr = contentInView(*v, *c);
    Vec2 n;
    float freeX = cr.width - vr.width, freeY = cr.height - vr.height;
    // 0 is the left or bottom end, 1 the right or top. With content 300 wide in a view of 100,
    // freeX is 200, and content starting 50 left of the view gives 0.25. Content that fits reports
    // its resting place: left and top.
    n.x = freeX > 0 ? mathf::clamp01((vr.x - cr.x) / freeX) : 0.0f;
    n.y = freeY > 0 ? mathf::clamp01((vr.y - cr.y) / freeY) : 1.0f;
    return n;
}

void ScrollRect::setNormalizedPosition(Vec2 p) {
    RectTransform* v = view();
    RectTransform* c = content.get();
    if (!v || !c) return;
    Rect vr = v->rect();
    Rect cr = contentInView(*v, *c);
    Vec2 d;
    float freeX = cr.width - vr.width, freeY = cr.height - vr.height;
    // The reverse of normalizedPosition(): for 0.25 and 200 units of room, the content's left edge
    // goes 50 units left of the view's. An axis with no room to scroll is left alone.
    if (horizontal && freeX > 0) d.x = (vr.x - mathf::clamp01(p.x) * freeX) - cr.x;
    if (vertical && freeY > 0) d.y = (vr.y - mathf::clamp01(p.y) * freeY) - cr.y;
    c->setAnchoredPosition(c->anchoredPosition() + d);
    onValueChanged.invoke(normalizedPosition());
}

void ScrollRect::onDisable() {
    dragPointer_ = kNone;
    velocity_ = {};
}

}  // namespace engine
