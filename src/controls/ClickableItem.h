// A pressable control of the screen: while a finger is down on it, its object's name is
// registered in the InputManager registry (hud/InputManager.h), and the screens that own the
// name read it from there. The implementation lives with the registry, in src/hud.
//
// The control registers only when the engine reports it as "the selected control" of the
// press (PointerEventData::selectedObject): an interactable Selectable, such as a Button, on
// the same object or above it. A press on a non-interactable control, or on an object
// without a Selectable, registers nothing. The record is always keyed by this control's own
// name, at the press and at the lift, so a lift removes exactly what the press added.
// Deactivating or destroying a held control counts as lifting it (the engine sends no pointer
// up to an inactive object), so no press outlives its control.
#pragma once

#include "controls/InputManager.h"
#include "platform/input.h"
#include "platform/math.h"
#include "platform/object.h"
#include "state/Enums.h"

namespace engine {
class RectTransform;
}

class ClickableItem : public engine::Component, public engine::IPointerDownHandler, public engine::IPointerUpHandler {
public:
    /// How the control reports; the same type as Enums::Type (SingleClick = 0,
    /// Switchable = 1, Holdable = 2). Carried in the record; no logic branches on it.
    using Type = Enums::Type;

    /// True between pointer down and pointer up.
    bool pressed = false;
    Type type = Type::SingleClick;
    /// Factor applied to the rectangle's size while pressed (1: no change).
    float sizeChange = 1.0f;
    /// Whether the pressed size is shown.
    bool _active = false;
    /// The rectangle's size at rest and while pressed (normalSize x sizeChange), canvas units.
    engine::Vec2 normalSize;
    engine::Vec2 changedSize;
    /// The resized rectangle: the control's first child if it has children, else the control.
    engine::Ref<engine::RectTransform> rectTransform;
    /// This control's press record, reused for every press.
    InputManager::ClickInfo info;

    void start() override;
    void onDisable() override;
    void onPointerDown(engine::PointerEventData& e) override;
    void onPointerUp(engine::PointerEventData& e) override;
    /// Shows the pressed size (true) or the size at rest (false); nothing without a rectangle.
    void setSize(bool active);
};
