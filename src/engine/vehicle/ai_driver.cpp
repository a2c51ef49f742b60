// The AI driver and its route.
//
// Each physics step (before the car controllers): pick the destination (the chase target,
// led by its velocity, or the current waypoint, passed when within its radius), the speed it
// may drive (limit, brake zones, the coming corner, obstacles), the steering towards the
// destination plus the ray avoidance, then gas and brake from the speed error. Stuck or
// against a barrier, it backs out for a while with the steering turned the other way.
#include <algorithm>
#include <cmath>

#include "engine/physics/query_batch.h"
#include "engine/vehicle/vehicle_system.h"

namespace engine {

namespace {
constexpr float kMsToKmh = 3.6f;
constexpr float kCornerDecel = 7.0f;  // m/s^2 the driver plans to brake with before a corner
constexpr float kCornerGrip = 0.85f;  // sideways g it plans to corner with

Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }

bool isWithin(const GameObject& g, const GameObject& root) {
    for (const Transform* t = &g.transform(); t; t = t->parent())
        if (&t->gameObject() == &root) return true;
    return false;
}
}  // namespace

// ---- WaypointsContainer ----------------------------------------------------------------------------

int WaypointsContainer::count() const {
    if (!waypoints.empty()) return static_cast<int>(waypoints.size());
    return transform().childCount();
}

GameObject* WaypointsContainer::waypoint(int i) const {
    int n = count();
    if (n == 0) return nullptr;
    i = ((i % n) + n) % n;
    if (!waypoints.empty()) return waypoints[i].get();
    Transform* t = transform().child(i);
    return t ? &t->gameObject() : nullptr;
}

// ---- AIDriver ----------------------------------------------------------------------------------

void AIDriver::awake() {
    car_ = gameObject().getComponent<CarController>();
    rigid_ = gameObject().getComponent<Rigidbody>();
    // Spread the rays of many cars over the steps: each driver starts from its place among the
    // drivers of its scene. Not from the object's slot in the engine: that moves with every
    // object the game made before, and a car would then drive (and a chase end) differently
    // each time some unrelated screen gains or loses an object.
    int others = 0;
    for (AIDriver* d : findObjectsOfType<AIDriver>())
        if (d != this && d->gameObject().scene() == gameObject().scene()) ++others;
    stepCounter_ = others % 10;
}

void AIDriver::onEnable() {
    if (!car_) car_ = gameObject().getComponent<CarController>();
    if (car_) car_->externalController = true;
}

void AIDriver::onDisable() {
    // A disabled (or removed) driver leaves its car standing.
    if (car_ && !car_->isDoomed()) {
        car_->gasInput = car_->brakeInput = car_->steerInput = car_->boostInput = 0;
        car_->handbrakeInput = 1;
    }
    zones_.clear();
}

GameObject* AIDriver::currentTarget() const {
    if (navigationMode == NavigationMode::FollowWaypoints) return nullptr;
    if (WaypointsContainer* c = waypointsContainer.get())
        if (GameObject* t = c->target.get())
            if (t->activeInHierarchy() && !t->isDoomed()) return t;
    for (auto& r : targetsInZone)
        if (GameObject* g = r.get())
            if (g->activeInHierarchy() && !g->isDoomed()) return g;
    return nullptr;
}

void AIDriver::onTriggerEnter(Collider& other) {
    if (BrakeZone* z = other.gameObject().getComponent<BrakeZone>()) zones_.emplace_back(z);
}

void AIDriver::onTriggerExit(Collider& other) {
    if (BrakeZone* z = other.gameObject().getComponent<BrakeZone>()) VehicleSystem::remove(zones_, z);
}

void AIDriver::scanZone() {
    targetsInZone.clear();
    if (targetTag.empty()) return;
    Vec3 pos = transform().position();
    std::vector<std::pair<float, GameObject*>> found;
    for (GameObject* g : GameObject::findGameObjectsWithTag(targetTag)) {
        // A car's tagged parts count as the car: its rigid body's object.
        if (Rigidbody* rb = g->getComponentInParent<Rigidbody>()) g = &rb->gameObject();
        if (isWithin(*g, gameObject())) continue;
        bool seen = false;
        for (auto& f : found) seen = seen || f.second == g;
        if (seen) continue;
        float d = Vec3::distance(g->transform().position(), pos);
        if (d <= detectorRadius) found.emplace_back(d, g);
    }
    std::stable_sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [d, g] : found) targetsInZone.emplace_back(g);
}

void AIDriver::castRays() {
    Transform& t = transform();
    Vec3 origin = t.transformPoint(rayOrigin);
    Vec3 fwd = t.forward(), up = t.up();
    GameObject* target = currentTarget();
    auto cast = [&](float yaw, float length) {
        if (length <= 0) return 1e9f;
        Vec3 dir = Quat::angleAxis(yaw, up) * fwd;
        RaycastHit hit;
        if (!Physics::raycastIgnoring(rigid_.get(), origin, dir, hit, length, obstacleLayers, QueryTriggers::Ignore)) return 1e9f;
        if (hit.normal.y > 0.75f) return 1e9f;  // ground or a gentle ramp, not an obstacle
        if (target) {
            GameObject* g = hit.gameObject();
            Transform* ht = hit.transform();
            if ((g && isWithin(*g, *target)) || (ht && isWithin(ht->gameObject(), *target))) return 1e9f;  // ram it
        }
        return hit.distance;
    };
    auto weight = [](float d, float len) { return d >= len ? 0.0f : 1.0f - d / std::max(len, 0.01f); };
    // Nothing moves between the rays: the world is synced once for all of them.
    QueryBatch batch;
    float tight = static_cast<float>(tightRayLength), wide = static_cast<float>(wideRayLength);
    float side = static_cast<float>(sideRayLength);
    float tl = cast(-8, tight), tr = cast(8, tight), ctr = cast(0, tight);
    float wl = cast(-25, wide), wr = cast(25, wide);
    float sl = cast(-90, side), sr = cast(90, side);
    float avoid = weight(tl, tight) - weight(tr, tight);
    avoid += 0.5f * (weight(wl, wide) - weight(wr, wide));
    avoid += 0.4f * (weight(sl, side) - weight(sr, side));
    if (ctr < tight && std::fabs(avoid) < 0.2f) avoid += wl >= wr ? -0.6f : 0.6f;  // blocked ahead: the freer side
    avoidSteer_ = mathf::clamp(avoid, -1.0f, 1.0f);
    obstacleAhead_ = std::min({tl, tr, ctr});
}

void AIDriver::fixedUpdate() {
    if (!car_) car_ = gameObject().getComponent<CarController>();
    if (!rigid_) rigid_ = gameObject().getComponent<Rigidbody>();
    if (!car_ || !rigid_) return;
    car_->externalController = true;
    float dt = Time::deltaTime();
    ++stepCounter_;
    if (stepCounter_ % 10 == 0) scanZone();
    if (stepCounter_ % 5 == 0) castRays();

    Transform& t = transform();
    Vec3 pos = t.position();
    float speed = car_->speed();
    float desired = car_->maxspeed;
    if (limitSpeed) desired = std::min(desired, maximumSpeed);
    for (auto& z : zones_)
        if (BrakeZone* b = z.get()) desired = std::min(desired, b->targetSpeed);

    Vec3 dest = pos + t.forward();
    bool chasing = false;
    float targetDistance = 1e9f;
    GameObject* target = currentTarget();
    if (target) {
        chasing = true;
        ignoreWaypointNow = true;
        Vec3 tp = target->transform().position();
        Vec3 tv{};
        if (Rigidbody* rb = target->getComponent<Rigidbody>()) tv = rb->velocity();
        else if (Rigidbody* prb = target->getComponentInParent<Rigidbody>()) tv = prb->velocity();
        targetDistance = Vec3::distance(flat(tp), flat(pos));
        Vec3 toTarget = flat(tp - pos).normalized();
        float closing = std::max(speed / kMsToKmh - Vec3::dot(tv, toTarget), 5.0f);
        float lead = mathf::clamp(targetDistance / closing, 0.0f, 1.5f);
        dest = tp + tv * lead;
        if (chaseSpeed > 0) desired = std::min(desired, chaseSpeed);
        if (navigationMode == NavigationMode::FollowTarget && targetDistance < followDistance) desired = 0;
    } else {
        ignoreWaypointNow = false;
        WaypointsContainer* route = waypointsContainer.get();
        int n = route ? route->count() : 0;
        if (n == 0) {
            car_->gasInput = car_->steerInput = 0;
            car_->brakeInput = 1;
            return;
        }
        currentWaypoint = ((currentWaypoint % n) + n) % n;
        GameObject* wp = route->waypoint(currentWaypoint);
        if (wp && Vec3::distance(flat(wp->transform().position()), flat(pos)) < static_cast<float>(nextWaypointPassRadius)) {
            ++totalWaypointPassed;
            if (++currentWaypoint >= n) {
                currentWaypoint = 0;
                ++lap;
            }
            wp = route->waypoint(currentWaypoint);
        }
        if (wp) {
            dest = wp->transform().position();
            // Plan the speed over the next waypoints: the turn at each (its radius from the
            // legs around it) gives a corner speed, reachable from here with planned braking.
            Vec3 from = flat(pos);
            float along = 0;
            for (int j = 0; j < 4; ++j) {
                GameObject* here = route->waypoint(currentWaypoint + j);
                GameObject* next = route->waypoint(currentWaypoint + j + 1);
                if (!here || !next) break;
                Vec3 hp = flat(here->transform().position());
                Vec3 legIn = hp - from;
                Vec3 legOut = flat(next->transform().position()) - hp;
                along += legIn.length();
                float turn = legIn.sqrLength() > 0.01f && legOut.sqrLength() > 0.01f ? Vec3::angle(legIn, legOut) : 0.0f;
                if (turn > 3.0f) {
                    float legs = j == 0 ? legOut.length() : std::min(legIn.length(), legOut.length());
                    float radius = legs / (2.0f * std::sin(turn * 0.5f * mathf::Deg2Rad));
                    float corner = std::sqrt(kCornerGrip * 9.81f * std::max(radius, 1.0f));
                    float d = std::max(along - static_cast<float>(nextWaypointPassRadius), 0.0f);
                    float allowed = std::sqrt(corner * corner + 2.0f * kCornerDecel * d) * kMsToKmh;
                    desired = std::min(desired, std::max(allowed, 25.0f));
                }
                from = hp;
            }
        }
    }

    Vec3 local = t.inverseTransformPoint(dest);
    float angle = std::atan2(local.x, local.z) * mathf::Rad2Deg;
    float steer = mathf::clamp(angle / std::max(car_->steerAngle, 1.0f), -1.0f, 1.0f);
    if (std::fabs(angle) > 60.0f && targetDistance > 8.0f) desired = std::min(desired, 35.0f);
    steer = mathf::clamp(steer + avoidSteer_, -1.0f, 1.0f);
    if (obstacleAhead_ < 1e8f) desired = std::min(desired, std::max(20.0f, obstacleAhead_ * 4.0f));
    if (collisionPoint.find("Left") != std::string::npos) steer = mathf::clamp(steer + 0.6f, -1.0f, 1.0f);
    if (collisionPoint.find("Right") != std::string::npos) steer = mathf::clamp(steer - 0.6f, -1.0f, 1.0f);

    // Backing out: stuck against something, a barrier, or a barrier in the front zone.
    bool blocked = (barrierCollision && speed < 10.0f) || collisionPoint.find("Front") != std::string::npos;
    if (reverseTime_ <= 0) {
        if (desired > 10.0f && speed < 3.0f && car_->gasInput > 0.5f) stuckTime_ += dt;
        else stuckTime_ = 0;
        if (stuckTime_ > 1.5f || (blocked && speed < 5.0f)) {
            reverseTime_ = 1.5f;
            reverseSteer_ = steer >= 0 ? -1.0f : 1.0f;
            stuckTime_ = 0;
        }
    }
    if (reverseTime_ > 0) {
        reverseTime_ -= dt;
        car_->direction = -1;
        car_->gasInput = 0.8f;
        car_->brakeInput = 0;
        car_->handbrakeInput = 0;
        car_->boostInput = 0;
        car_->steerInput = reverseSteer_;
        return;
    }

    car_->direction = 1;
    float err = desired - speed;
    float gas = 0, brake = 0;
    if (err > 0) gas = mathf::clamp01(err / 6.0f + 0.25f);
    else if (err < -3.0f) brake = mathf::clamp01(-err / 20.0f);
    if (chasing && targetDistance < 10.0f && std::fabs(angle) < 30.0f) {
        gas = 1;  // close in and ram
        brake = 0;
    }
    if (chasing && navigationMode == NavigationMode::FollowTarget && targetDistance < followDistance) {
        gas = 0;
        brake = 1;
    }
    car_->gasInput = gas;
    car_->brakeInput = brake;
    car_->handbrakeInput = 0;
    car_->boostInput = chasing && car_->useNOS && std::fabs(angle) < 10.0f && targetDistance > 30.0f ? 1.0f : 0.0f;
    car_->steerInput = smoothedSteer ? mathf::moveTowards(car_->steerInput, steer, dt * 6.0f) : steer;
}

}  // namespace engine
