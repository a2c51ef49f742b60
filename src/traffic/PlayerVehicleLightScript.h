// The player's car's night lights in a traffic world: on an object of the car that stands for
// them. When it wakes the object stays active only if the scene's traffic gameplay handler is
// set to night; while it is active the car's low beams stay on (the high beams may be added
// with the lights button, but the car is never left dark at night), and the HUD's lights
// label says so.
#pragma once

#include "platform/object.h"

namespace engine {
class CarController;
}

class PlayerVehicleLightScript : public engine::Component {
public:
    void awake() override;
    void update() override;

private:
    engine::Ref<engine::CarController> car_;
};
