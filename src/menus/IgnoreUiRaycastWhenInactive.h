// A hit filter: its element takes pointer hits only while its object is active in the scene.
#pragma once

#include "platform/object.h"
#include "platform/ui.h"

class IgnoreUiRaycastWhenInactive : public engine::Component, public engine::ICanvasRaycastFilter {
public:
    bool isRaycastLocationValid(engine::Vec2 screenPoint, const engine::Camera* eventCamera) const override;
};
