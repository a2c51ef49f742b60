// The following camera.
#include <cmath>

#include "engine/vehicle/vehicle_system.h"

namespace engine {

// ---- FollowCamera ----------------------------------------------------------------------------------

void FollowCamera::onEnable() {
    VehicleSystem::get().cameras.emplace_back(this);
    // Makes the next lateUpdate jump straight to the goal instead of gliding from wherever the
    // transform was left.
    snap_ = true;
}

void FollowCamera::onDisable() { VehicleSystem::remove(VehicleSystem::get().cameras, this); }

void FollowCamera::nextMode() { setMode(static_cast<CameraMode>((static_cast<int>(mode) + 1) % modeCount)); }

void FollowCamera::lateUpdate() {
    GameObject* car = target.get();
    if (!car) {
        CarController* c = VehiclePackage::activePlayerVehicle();
        car = c ? &c->gameObject() : nullptr;
    }
    if (!car) return;
    Transform& ct = car->transform();
    Transform& me = transform();
    Vec3 p = ct.position();
    Quat r = ct.rotation();
    Vec3 f = r * Vec3::forward();
    // A car pointing straight up or down has no horizontal heading, so the last yaw is kept.
    float carYaw = (std::fabs(f.x) + std::fabs(f.z) > 1e-4f) ? std::atan2(f.x, f.z) * mathf::Rad2Deg : yaw_;
    float dt = Time::deltaTime();
    // Exponential smoothing, so the share of the gap closed depends on elapsed time and not on
    // frame rate: damping 5 with dt 0.02 closes about 9.5%. Negative damping counts as 0.
    float k = snap_ ? 1.0f : 1.0f - std::exp(-std::max(damping, 0.0f) * dt);
    if (snap_) yaw_ = carYaw;
    else yaw_ = mathf::lerpAngle(yaw_, carYaw, k);
    Vec3 back = Quat::euler(0, yaw_, 0) * Vec3::back();
    Vec3 ahead = -back;
    Vec3 want, look;
    switch (mode) {
        case CameraMode::Chase:
        case CameraMode::Far: {
            float d = mode == CameraMode::Chase ? distance : farDistance;
            float h = mode == CameraMode::Chase ? height : farHeight;
            want = p + back * d + Vec3::up() * h;
            Vec3 pos = snap_ ? want : Vec3::lerp(me.position(), want, k);
            me.setPosition(pos);
            look = p + Vec3::up() * 1.0f + ahead * 2.0f;
            // Aims from the smoothed position, not the wanted one, so the car stays framed while
            // the camera lags.
            me.setRotation(Quat::lookRotation(look - pos, Vec3::up()));
            break;
        }
        case CameraMode::Hood:
            me.setPosition(ct.transformPoint(hoodOffset));
            me.setRotation(r);
            break;
        case CameraMode::Top: {
            want = p + Vec3::up() * topHeight;
            Vec3 pos = snap_ ? want : Vec3::lerp(me.position(), want, k);
            me.setPosition(pos);
            // The view runs along the world's vertical, so the car's heading serves as the up
            // vector instead.
            me.setRotation(Quat::lookRotation(Vec3::down(), ahead));
            break;
        }
        case CameraMode::Orbit: {
            // The angle is relative to the smoothed yaw, so the orbit also turns with the car.
            // Wrapping keeps it small and precise.
            orbitAngle_ = std::fmod(orbitAngle_ + orbitSpeed * dt, 360.0f);
            Vec3 dir = Quat::euler(0, yaw_ + orbitAngle_, 0) * Vec3::back();
            want = p + dir * orbitDistance + Vec3::up() * 2.0f;
            me.setPosition(want);
            me.setRotation(Quat::lookRotation(p + Vec3::up() * 0.8f - want, Vec3::up()));
            break;
        }
    }
    // The early return above skips this, so a snap stays pending until there is a car.
    snap_ = false;
}

}  // namespace engine
