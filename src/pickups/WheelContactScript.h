// On a car: every physics step, as the last step left the wheels, tells the drive controller
// which of the car's wheels are off the ground (GameScript::wheelInAir / wheelOnGround), in
// the car controller's wheel order (front left, front right, rear left, rear right, then the
// extra rear wheels; at most 8). Only the drive's player car reports.
#pragma once

#include "platform/object.h"

class WheelContactScript : public engine::Component {
public:
    void fixedUpdate() override;
};
