// Holds a traffic car on the road: every physics step its height becomes 0.16 m, its x and z
// stay. The traffic package drives the car at that height already; this keeps it there when
// anything else moves the car (a push, a script). A dynamic body also loses its vertical
// speed, so its fall does not build up under the hold.
#pragma once

#include "platform/object.h"

class TrafficCarPosition : public engine::Component {
public:
    /// Metres: the height of a traffic car's origin over the road.
    static constexpr float height = 0.16f;
    void fixedUpdate() override;
};
