/*
 * Measures the drag of a pressed control from its registry record. The distance and pointer id are
 * shared by all drag areas, so the one updated last while pressed sets them.
 */
#include "controls/test.h"

#include "controls/InputManager.h"
#include "platform/engine.h"
#include "platform/process_wide.h"

namespace {
struct DragState {
    engine::Vec2 touchDist;
    std::int32_t pointerId = 0;
};
DragState& drag() {
    static engine::ProcessWide<DragState> state;
    return state;
}

/// Where pointer `id` is now: its finger's touch while that finger is down, else the mouse.
engine::Vec2 pointerPosition(std::int32_t id) {
    if (id >= 0)
        for (int i = 0, n = engine::Input::touchCount(); i < n; ++i) {
            engine::Touch t = engine::Input::getTouch(i);
            if (t.fingerId == id) return t.position;
        }
    return engine::Input::mousePosition();
}
}  // namespace

engine::Vec2& test::TouchDist() { return drag().touchDist; }
std::int32_t& test::PointerId() { return drag().pointerId; }

void test::update() {
    if (!pressed) return;
    InputManager::ClickInfo* record = InputManager::getTouchData(gameObject().name());
    // A one-shot reader may have taken the record while the finger is still down; the last
    // measured drag then stays.
    if (!record) return;
    PointerId() = record->pointerId;
    engine::Vec2 at = pointerPosition(PointerId());
    // Pressed at (100, 200) with the pointer now at (160, 190), the drag is (60, -10).
    TouchDist() = at - record->pressPosition;
    record->position = at;
}
