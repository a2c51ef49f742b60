// The drag area: a pressable control that, while held, measures how far the pointer has moved
// from where it went down. Character selection uses the drag to tell a swipe from a tap.
#pragma once

#include <cstdint>

#include "controls/ClickableItem.h"
#include "platform/math.h"

class test : public ClickableItem {
public:
    /// The drag from the press position to the pointer, screen pixels. Keeps its last value
    /// after the drag ends; Engine::reset() clears it.
    static engine::Vec2& TouchDist();
    /// The pointer id of the current press.
    static std::int32_t& PointerId();

    /// While pressed: reads this control's record (the press stays registered), follows its
    /// pointer (the touch of that finger, else the mouse), and updates TouchDist and the
    /// record's position.
    void update() override;
};
