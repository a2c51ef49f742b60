// The raycast vehicle behind wheel colliders: suspension through Bullet, tyres of our own.
//
// Per step and wheel: Bullet casts the ray and computes the spring and damper force (we set
// its stiffness and rest length so that the wheel rests where WheelCollider's doc says); then
// a small sequential-impulse loop solves every grounded tyre: the drive impulse, the brake as
// a bounded constraint against rolling, and the sideways constraint, all inside one friction
// ellipse per tyre. A tyre pushed past its ellipse slides with 85% of the grip (70% when a brake
// has locked it) until the demand falls below that again (the break-away that makes drifts
// and lock-ups, and what ABS is there to prevent).
#include <algorithm>
#include <cmath>

#include "engine/physics/physics_world.h"

namespace engine {

using namespace detail;

namespace {
constexpr float kKinetic = 0.85f;       // grip left while sliding or spinning
constexpr float kLocked = 0.7f;         // grip left while a braked wheel is locked
constexpr float kRolling = 0.012f;      // rolling resistance, fraction of the load
constexpr int kIterations = 3;
constexpr float kTwoPi = 6.28318530718f;
constexpr float kRpmPerRadPerSec = 60.0f / kTwoPi;
}  // namespace

// Axes 0, 1 and 2 are right, up and forward; applyTyres relies on this when it reads columns 1 and
// 2 of the chassis basis.
WheelVehicle::WheelVehicle(const btVehicleTuning& tuning, btRigidBody* chassis, WheelRaycaster* raycaster,
                           BodyRecord* owner)
    : btRaycastVehicle(tuning, chassis, raycaster), owner_(owner), raycaster_(raycaster) {
    setCoordinateSystem(0, 1, 2);
}

// Keeps m_wheelInfo, owner_->wheels and work_ in the same order, since the other methods walk them
// by one index. Call it after the wheel list changes; while the counts differ, updateAction skips
// the car.
void WheelVehicle::rebuildWheels() {
    m_wheelInfo.clear();
    btVehicleTuning tuning;
    int i = 0;
    for (WheelRecord* w : owner_->wheels) {
        addWheel(w->connectionCS, btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.1f, std::max(w->comp->radius, 0.01f), tuning,
                 false);
        w->index = i++;
        w->grounded = false;
    }
    work_.resize(owner_->wheels.size());
}

// A chassis with zero inverse mass can't go on to updateVehicle, which divides by it. Clearing the
// contacts stops readers from seeing the last step's ground.
void WheelVehicle::updateAction(btCollisionWorld*, btScalar step) {
    btRigidBody* ch = getRigidBody();
    if (ch->getInvMass() == 0 || m_wheelInfo.size() != static_cast<int>(owner_->wheels.size())) {
        for (WheelRecord* w : owner_->wheels) {
            w->grounded = false;
            w->hit = WheelHit{};
        }
        return;
    }
    updateVehicle(step);
}

// Runs every step, so edits to the component take effect at once. With mass 1000, gravity 10 and 4
// wheels the load is 2500; a spring of 25000 sinks 0.1 under it, so travel 0.2 and target 0.5 give
// a rest length of 0.1 + 0.1 = 0.2, and the wheel settles at 0.1.
void WheelVehicle::configureWheel(btWheelInfo& info, WheelRecord& w, float bodyMass, float gravity, int wheelCount) {
    WheelCollider& wc = *w.comp;
    float radius = std::max(wc.radius, 0.01f);
    float travel = std::max(wc.suspensionDistance, 0.0f);
    float spring = std::max(wc.suspensionSpring.spring, 1.0f);
    float damper = std::max(wc.suspensionSpring.damper, 0.0f);
    float target = mathf::clamp01(wc.suspensionSpring.targetPosition);
    // The spring is preloaded so that the wheel carries its share of the weight at its rest point.
    float load = bodyMass * gravity / static_cast<float>(std::max(wheelCount, 1));
    float rest = travel * (1.0f - target) + load / spring;
    info.m_chassisConnectionPointCS = w.connectionCS;
    info.m_wheelDirectionCS = btVector3(0, -1, 0);
    info.m_wheelAxleCS = btVector3(-1, 0, 0);
    info.m_suspensionRestLength1 = rest;
    // Bullet lets the length stray from rest by this much, in centimetres; the whole rest length
    // lets the spring close down to 0.
    info.m_maxSuspensionTravelCm = rest * 100.0f;
    // Bullet multiplies stiffness and damping by the chassis mass again, hence the divisions.
    info.m_suspensionStiffness = spring / bodyMass;
    info.m_wheelsDampingCompression = damper / bodyMass;
    info.m_wheelsDampingRelaxation = damper / bodyMass;
    info.m_maxSuspensionForce = std::max(load * 20.0f, 1.0f);
    info.m_wheelsRadius = radius;
    info.m_steering = wc.steerAngle * mathf::Deg2Rad;
    info.m_rollInfluence = mathf::clamp01(wc.rollInfluence);
}

// Order matters: all wheels are configured, then all cast, and only then do impulses change the
// velocity, so each damper works from the same chassis motion. The tyres come last because they
// take the clamped spring force as their load.
void WheelVehicle::updateVehicle(btScalar step) {
    btRigidBody* ch = getRigidBody();
    float mass = static_cast<float>(1.0 / ch->getInvMass());
    float gravity = static_cast<float>(ch->getGravity().length());
    int n = m_wheelInfo.size();
    btScalar reach = 0;
    for (int i = 0; i < n; ++i) {
        btWheelInfo& info = m_wheelInfo[i];
        configureWheel(info, *owner_->wheels[i], mass, gravity, n);
        reach = std::max(reach, info.getSuspensionRestLength() + info.m_wheelsRadius);
    }
    // Nothing moves while the wheels cast: what they may hit is gathered once.
    raycaster_->beginCar(reach);
    for (int i = 0; i < n; ++i) {
        WheelRecord& w = *owner_->wheels[i];
        btWheelInfo& info = m_wheelInfo[i];
        raycaster_->lastHit = nullptr;
        rayCast(info);
        w.grounded = info.m_raycastInfo.m_isInContact;
        w.ground = w.grounded ? raycaster_->lastHit : nullptr;
        w.groundChild = raycaster_->lastChild;
    }
    raycaster_->endCar();
    updateSuspension(step);
    btVector3 com = ch->getCenterOfMassPosition();
    for (int i = 0; i < n; ++i) {
        WheelRecord& w = *owner_->wheels[i];
        btWheelInfo& info = m_wheelInfo[i];
        if (!w.grounded) continue;
        btScalar force = std::clamp(info.m_wheelsSuspensionForce, btScalar(0), info.m_maxSuspensionForce);
        info.m_wheelsSuspensionForce = force;
        btVector3 impulse = info.m_raycastInfo.m_contactNormalWS * force * step;
        ch->applyImpulse(impulse, info.m_raycastInfo.m_contactPointWS - com);
        // A dynamic body under the wheel takes the opposite push and is woken for it; static and
        // kinematic ground takes none.
        if (auto* g = const_cast<btRigidBody*>(btRigidBody::upcast(w.ground)))
            if (!g->isStaticOrKinematicObject()) {
                g->activate(true);
                g->applyImpulse(-impulse, info.m_raycastInfo.m_contactPointWS - g->getCenterOfMassPosition());
            }
    }
    applyTyres(step);
}

// Goes over the wheels in three stages: set up axes, limits and effective masses in work_; solve
// the impulses; turn the result into slip, flags and wheel speed. A tyre whose k.on stays false is
// skipped by the solver and treated as airborne at the end.
void WheelVehicle::applyTyres(btScalar step) {
    btRigidBody* ch = getRigidBody();
    const btMatrix3x3& basis = ch->getCenterOfMassTransform().getBasis();
    btVector3 fwdC = basis.getColumn(2);
    btVector3 upC = basis.getColumn(1);
    btVector3 com = ch->getCenterOfMassPosition();
    int n = m_wheelInfo.size();
    for (int i = 0; i < n; ++i) {
        WheelRecord& w = *owner_->wheels[i];
        btWheelInfo& info = m_wheelInfo[i];
        WheelCollider& wc = *w.comp;
        TyreWork& k = work_[i];
        k = TyreWork{};
        w.hit = WheelHit{};
        w.gripForward = w.gripSideways = 0;
        if (!w.grounded) continue;
        btVector3 nrm = info.m_raycastInfo.m_contactNormalWS;
        btScalar steer = wc.steerAngle * mathf::Deg2Rad;
        btVector3 fw = fwdC * std::cos(steer) + upC.cross(fwdC) * std::sin(steer);
        btVector3 f = fw - nrm * nrm.dot(fw);
        if (f.length2() < 1e-8) continue;
        f.normalize();
        btVector3 s = nrm.cross(f);
        btVector3 contact = info.m_raycastInfo.m_contactPointWS;
        btVector3 rel = contact - com;
        // Shortens the vertical lever arm so that tyre forces tip the body less. For a contact 0.5
        // below the centre of mass, a roll influence of 0.1 leaves an arm of 0.05.
        rel -= upC * (rel.dot(upC) * (1 - info.m_rollInfluence));
        float load = static_cast<float>(info.m_wheelsSuspensionForce);
        float cam = std::fabs(wc.camber);
        // Sideways grip gains 2% per unit of camber up to 5 and loses 3% per unit beyond: 5 gives
        // 1.10, 10 gives 0.95.
        float camberSide = std::max(0.5f, 1.0f + 0.02f * std::min(cam, 5.0f) - 0.03f * std::max(cam - 5.0f, 0.0f));
        float camberForward = std::max(0.5f, 1.0f - 0.01f * cam);
        float mu = std::max(wc.friction, 0.0f);
        k.maxL = mu * load * static_cast<float>(step) * std::max(wc.forwardGrip, 0.0f) * camberForward;
        k.maxS = mu * load * static_cast<float>(step) * std::max(wc.sidewaysGrip, 0.0f) * camberSide;
        w.gripForward = k.maxL / static_cast<float>(step);
        w.gripSideways = k.maxS / static_cast<float>(step);
        float radius = static_cast<float>(info.m_wheelsRadius);
        k.drive = wc.motorTorque / radius * static_cast<float>(step);
        // Rolling resistance is part of the cap even with no brake torque, so a coasting car slows
        // down. brakeOnly holds that resistance alone, to tell later whether the brake is really
        // applied.
        k.brakeCap = (std::max(wc.brakeTorque, 0.0f) / radius + kRolling * load) * static_cast<float>(step);
        k.brakeOnly = kRolling * load * static_cast<float>(step);
        k.mf = static_cast<float>(1.0 / ch->computeImpulseDenominator(com + rel, f));
        k.ms = static_cast<float>(1.0 / ch->computeImpulseDenominator(com + rel, s));
        k.f = f;
        k.s = s;
        k.rel = rel;
        if (auto* g = const_cast<btRigidBody*>(btRigidBody::upcast(w.ground)))
            if (!g->isStaticObject()) {
                k.ground = g;
                k.groundRel = contact - g->getCenterOfMassPosition();
                k.groundDynamic = !g->isKinematicObject();
            }
        k.on = true;
        w.hit.point = toVec(contact);
        w.hit.normal = toVec(nrm);
        w.hit.forwardDir = toVec(f);
        w.hit.sidewaysDir = toVec(s);
        w.hit.force = load;
        w.hit.collider = Ref<Collider>(PhysicsWorld::colliderOf(w.ground, w.groundChild) ? PhysicsWorld::colliderOf(w.ground, w.groundChild)->comp : nullptr);
    }

    auto velocityAt = [&](const TyreWork& k) {
        btVector3 v = ch->getVelocityInLocalPoint(k.rel);
        if (k.ground) v -= k.ground->getVelocityInLocalPoint(k.groundRel);
        return v;
    };

    for (int it = 0; it < kIterations; ++it) {
        for (int i = 0; i < n; ++i) {
            TyreWork& k = work_[i];
            if (!k.on) continue;
            WheelRecord& w = *owner_->wheels[i];
            btVector3 v = velocityAt(k);
            float vf = static_cast<float>(v.dot(k.f));
            float vs = static_cast<float>(v.dot(k.s));
            // The running total is clamped, not the increment, so a later iteration can take back
            // what an earlier one gave. From a total of 0, vf 2 and mf 100 ask for -200; a cap of
            // 50 allows -50.
            k.brake = std::clamp(k.brake - vf * k.mf, -k.brakeCap, k.brakeCap);
            float wantL = k.drive + k.brake;
            float wantS = k.side - vs * k.ms;
            // The flags come from the previous step, which makes a slide persist: a demand of 0.9
            // of full grip holds a gripping tyre, but 0.9 / 0.85 is above 1, so a sliding one goes
            // on sliding.
            float scale = w.sliding ? (w.locked ? kLocked : kKinetic) : 1.0f;
            // With no grip on an axis, a demand there counts as huge, which avoids a division by
            // zero.
            float ql = k.maxL > 0 ? wantL / (k.maxL * scale) : (wantL != 0 ? 1e9f : 0.0f);
            float qs = k.maxS > 0 ? wantS / (k.maxS * scale) : (wantS != 0 ? 1e9f : 0.0f);
            // Demand measured against the ellipse: ql 0.9 and qs 1.2 give 1.5, and dividing both
            // by it brings them back to the edge at 0.6 and 0.8 with the direction kept.
            float q = std::sqrt(ql * ql + qs * qs);
            float gotL = wantL, gotS = wantS;
            k.clamped = q > 1.0f;
            if (k.clamped) {
                gotL /= q;
                gotS /= q;
            }
            // along and side hold what was already applied this step, so only the difference goes
            // to the bodies.
            btVector3 impulse = k.f * (gotL - k.along) + k.s * (gotS - k.side);
            ch->applyImpulse(impulse, k.rel);
            if (k.groundDynamic) {
                k.ground->activate(true);
                k.ground->applyImpulse(-impulse, k.groundRel);
            }
            k.along = gotL;
            k.side = gotS;
            k.wantL = wantL;
        }
    }

    for (int i = 0; i < n; ++i) {
        WheelRecord& w = *owner_->wheels[i];
        btWheelInfo& info = m_wheelInfo[i];
        WheelCollider& wc = *w.comp;
        TyreWork& k = work_[i];
        float radius = static_cast<float>(info.m_wheelsRadius);
        float rpm = w.rpm;
        if (k.on) {
            w.sliding = k.clamped;
            // Selects the grip for the next step. The brake must be up against its cap, and the
            // cap more than half again above rolling resistance, so plain coasting doesn't count
            // as locked.
            w.locked = k.clamped && k.brakeCap > k.brakeOnly * 1.5f && std::fabs(k.brake) >= k.brakeCap * 0.99f;
            // Unmet forward demand over the grip: wanting 150, getting 100 with maxL 100, is 0.5.
            // The sign follows the demand, so braking while rolling forward gives a negative slip.
            float slip = k.clamped && k.maxL > 0 ? (k.wantL - k.along) / k.maxL : 0.0f;
            btVector3 v = velocityAt(k);
            float vf = static_cast<float>(v.dot(k.f));
            w.hit.forwardSlip = slip;
            // A speed across the tyre, unlike forwardSlip, which is a ratio.
            w.hit.sidewaysSlip = static_cast<float>(v.dot(k.s));
            float rolling = vf / radius * kRpmPerRadPerSec;
            bool braking = k.brakeCap > k.brakeOnly * 1.5f && std::fabs(k.brake) >= k.brakeCap * 0.99f;
            if (k.clamped && braking && vf * slip < 0) {
                // The wheel stops once slip reaches 0.25; at 0.1 it turns at 60% of its rolling
                // speed.
                rpm = rolling * std::max(0.0f, 1.0f - std::fabs(slip) * 4.0f);  // locking up
            } else if (k.clamped && k.drive * slip > 0) {
                // The added rpm lets a wheel spin even when the car stands still: a slip of 0.5
                // gives 1.15 times rolling plus 75.
                float spin = std::min(std::fabs(slip), 1.0f);
                rpm = rolling * (1.0f + 0.3f * spin) + mathf::sign(slip) * spin * 150.0f;  // spinning
            } else {
                rpm = rolling;
            }
            w.suspensionLength = static_cast<float>(info.m_raycastInfo.m_suspensionLength);
        } else {
            w.sliding = w.locked = false;
            // In the air the wheel turns as a free solid disc; the floor keeps a very light one
            // from gaining speed too abruptly.
            float inertia = std::max(0.5f * wc.mass * radius * radius, 0.05f);
            rpm += wc.motorTorque / inertia * static_cast<float>(step) * kRpmPerRadPerSec;
            float brake = std::max(wc.brakeTorque, 0.0f) / inertia * static_cast<float>(step) * kRpmPerRadPerSec;
            // The brake brings the wheel to 0 but can't turn it backwards.
            rpm = mathf::moveTowards(rpm, 0.0f, brake);
            rpm = std::clamp(rpm * 0.995f, -2500.0f, 2500.0f);
            w.suspensionLength = std::min(static_cast<float>(info.m_suspensionRestLength1), std::max(wc.suspensionDistance, 0.0f));
        }
        w.rpm = rpm;
        w.lastSpinStep = rpm / kRpmPerRadPerSec * static_cast<float>(step);
        // Wrapped so that the angle stays small and keeps its float precision; the sign of the
        // rotation is kept.
        w.spin = std::fmod(w.spin + w.lastSpinStep, kTwoPi);
    }
}

}  // namespace engine
