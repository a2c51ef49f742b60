#include "traffic/TrafficCarPosition.h"

#include <cmath>

#include "platform/physics.h"

void TrafficCarPosition::fixedUpdate() {
    engine::Vec3 p = transform().position();
    if (std::fabs(p.y - height) < 1e-5f) return;
    p.y = height;
    transform().setPosition(p);
    // A moved dynamic body keeps its velocity: without this its fall would build up step by
    // step under a height it is never allowed to leave.
    if (auto* body = gameObject().getComponent<engine::Rigidbody>(); body && !body->isKinematic()) {
        engine::Vec3 v = body->velocity();
        if (v.y != 0) body->setVelocity({v.x, 0, v.z});
    }
}
