#include "traffic/TrafficCarPosition.h"

#include <cmath>

void TrafficCarPosition::fixedUpdate() {
    engine::Vec3 p = transform().position();
    if (std::fabs(p.y - height) < 1e-5f) return;
    p.y = height;
    transform().setPosition(p);
}
