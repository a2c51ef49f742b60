/*
 * Turns pointer events on a control into entries of the input registry and shows the press by
 * resizing a rectangle. start() measures the sizes, a press fills and registers the record, and a
 * lift or a disable while held removes it by name.
 */
#include "controls/ClickableItem.h"

#include "platform/ui.h"

namespace {
/// The touch of finger `pointerId` now, or an empty record (mouse, keyboard, gamepad, or a
/// finger no longer down).
engine::Touch touchOf(int pointerId) {
    if (pointerId < 0) return {};
    // A touch's index is not its finger id, so the list is searched.
    for (int i = 0, n = engine::Input::touchCount(); i < n; ++i) {
        engine::Touch t = engine::Input::getTouch(i);
        if (t.fingerId == pointerId) return t;
    }
    return {};
}
}  // namespace

void ClickableItem::start() {
    engine::Transform& own = transform();
    engine::GameObject& target = own.childCount() > 0 ? own.child(0)->gameObject() : gameObject();
    rectTransform = target.getComponent<engine::RectTransform>();
    if (engine::RectTransform* rt = rectTransform.get()) {
        // Measured once, so later layout changes are not picked up. A 100 x 50 rectangle with a
        // factor of 1.2 is pressed at 120 x 60.
        engine::Rect r = rt->rect();
        normalSize = {r.width, r.height};
        changedSize = normalSize * sizeChange;
    }
}

void ClickableItem::setSize(bool active) {
    engine::RectTransform* rt = rectTransform.get();
    if (!rt) return;
    engine::Vec2 size = active ? changedSize : normalSize;
    rt->setSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, size.x);
    rt->setSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, size.y);
    _active = active;
}

void ClickableItem::onPointerDown(engine::PointerEventData& e) {
    pressed = true;
    // Leaves after pressed is set, so the lift still runs its full course for a press that
    // registered nothing.
    if (!e.selectedObject) return;
    setSize(true);
    info.position = e.position;
    info.pressPosition = e.pressPosition;
    info.pointerId = e.pointerId;
    info.gameObject = gameObject();
    info.gameObjectName = gameObject().name();
    info.type = type;
    info.touch = touchOf(e.pointerId);
    InputManager::registerTouch(info);
}

void ClickableItem::onPointerUp(engine::PointerEventData&) {
    pressed = false;
    setSize(false);
    InputManager::unRegisterTouch(gameObject().name());
}

void ClickableItem::onDisable() {
    // Without a held press there is nothing to remove or resize.
    if (!pressed) return;
    pressed = false;
    setSize(false);
    InputManager::unRegisterTouch(gameObject().name());
}
