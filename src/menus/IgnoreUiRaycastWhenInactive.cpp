/*
 * Decides pointer hits by the object's active state alone, ignoring point and camera.
 */
#include "menus/IgnoreUiRaycastWhenInactive.h"

bool IgnoreUiRaycastWhenInactive::isRaycastLocationValid(engine::Vec2, const engine::Camera*) const {
    return gameObject().activeInHierarchy();
}
