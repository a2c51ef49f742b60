// The traffic around the player: spawning out of sight, lane keeping, following, lane
// changes and the pool.
#include <algorithm>
#include <cmath>

#include "platform/physics.h"
#include "platform/time.h"
#include "platform/render.h"
#include "platform/traffic.h"

namespace engine {

namespace {

// Keeps a limited number of cars on the road around the player. Each fixedUpdate measures the
// player's place and speed, drives the active cars, puts distant ones away and, at intervals,
// tries to add one outside the camera's view; prefill fills the stretch in one go. A car is held
// as a distance s along the road plus a lateral offset, which place turns into a pose. Cars pass
// between active_ and pool_ for reuse. The inner steps use the road without a test, so callers
// must have checked it.
constexpr float kPlayerLength = 4.6f;  // metres; the player's car as traffic sees it

const std::vector<Color>& defaultPaints() {
    static const std::vector<Color> paints = {
        {0.78f, 0.08f, 0.07f, 1}, {0.06f, 0.22f, 0.55f, 1}, {0.92f, 0.92f, 0.90f, 1}, {0.08f, 0.08f, 0.09f, 1},
        {0.55f, 0.57f, 0.60f, 1}, {0.95f, 0.72f, 0.08f, 1}, {0.10f, 0.42f, 0.25f, 1}, {0.35f, 0.62f, 0.85f, 1},
        {0.42f, 0.10f, 0.30f, 1}, {0.90f, 0.45f, 0.10f, 1},
    };
    return paints;
}

// An S-curve with no slope at either end: 0.25 gives 0.156 and 0.5 gives 0.5. place relies on its
// derivative, 6t(1 - t), so change both together.
float smoothstep01(float t) {
    t = mathf::clamp01(t);
    return t * t * (3 - 2 * t);
}

// Drops references to destroyed objects and keeps the order of the rest, which obtain needs to
// find the oldest spare at the front.
template <class T>
void prune(std::vector<Ref<T>>& v) {
    v.erase(std::remove_if(v.begin(), v.end(), [](const Ref<T>& r) { return !r; }), v.end());
}

}  // namespace

// ---- TrafficCar -----------------------------------------------------------------------------------

Rigidbody* TrafficCar::body() const { return gameObject().getComponent<Rigidbody>(); }

void TrafficCar::lateUpdate() {
    // Tail lamps brighten while the car brakes; the state only changes the material on a change.
    int state = braking ? 2 : 1;
    if (TrafficGameplayHandler* h = TrafficGameplayHandler::current(); !braking && h && h->isNight()) state = 3;
    if (state == lampState_) return;
    lampState_ = state;
    Color e = state == 2 ? Color{1.4f, 0.06f, 0.04f, 1} : state == 3 ? Color{0.6f, 0.03f, 0.02f, 1} : Color{0.18f, 0.01f, 0.01f, 1};
    for (auto& lamp : brakeLamps)
        if (GameObject* g = lamp.get())
            if (auto* r = g->getComponent<MeshRenderer>()) r->material().emission = e;
}

// ---- TrafficManager --------------------------------------------------------------------------------

void TrafficManager::awake() { rng_ = seed ? seed : 0x9E3779B9u; }

void TrafficManager::onDisable() { clear(); }

// A zero state would stay zero through all three shifts, which is why awake replaces a zero seed.
// The same seed gives the same sequence.
float TrafficManager::random01() {
    // xorshift32: the traffic's own numbers, so it never changes the game's.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The upper 24 bits fit a float exactly, so the result runs from 0 up to but not including 1.
    return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

GameObject* TrafficManager::playerObject() const {
    // An assigned player that is inactive counts as no player; the search by tag runs only when
    // none is assigned.
    if (GameObject* p = player.get()) return p->activeInHierarchy() ? p : nullptr;
    for (GameObject* g : GameObject::findGameObjectsWithTag("Player"))
        if (g->getComponent<Rigidbody>()) return g;
    return nullptr;
}

bool TrafficManager::visibleToCamera(Vec3 world, float radius) const {
    Camera* cam = Camera::main();
    if (!cam) return false;
    Vec3 eye = cam->transform().position();
    float dist = Vec3::distance(world, eye);
    if (dist - radius > viewDistance || dist - radius > cam->farClipPlane) return false;
    Vec3 sp = cam->worldToScreenPoint(world);
    // Wholly behind the camera, by more than the car's radius.
    if (sp.z < -radius) return false;
    if (sp.z <= radius) return true;  // beside the camera
    Rect px = cam->pixelRect();
    // The radius in pixels at that depth, which widens the screen edges so that a car half in view
    // still counts. Radius 3 at depth 60, with a 60 degree field and 720 pixels of height, gives
    // about 31.
    float margin = radius / (sp.z * std::tan(cam->fieldOfView * 0.5f * mathf::Deg2Rad)) * px.height * 0.5f;
    return sp.x >= px.x - margin && sp.x <= px.x + px.width + margin && sp.y >= px.y - margin &&
           sp.y <= px.y + px.height + margin;
}

void TrafficManager::trackPlayer() {
    GameObject* p = playerObject();
    TrafficRoad* r = road.get();
    if (!p || !r) {
        havePlayer_ = false;
        return;
    }
    Vec3 pos = p->transform().position();
    float s, lat;
    r->project(pos, s, lat, havePlayer_ ? playerS_ : -1.0f);
    float dt = Time::fixedDeltaTime();
    // Signed along the road's own direction, so playerSpeed_ is negative for a player driving
    // against it. At a 0.02 s step, 0.5 m gives 25 m/s.
    float ds = havePlayer_ ? r->delta(playerS_, s) : 0;
    // A jump (a reset of the car, a teleport) is no speed.
    playerSpeed_ = havePlayer_ && std::fabs(ds) < 20 ? ds / dt : 0;
    playerS_ = s;
    playerLateral_ = lat;
    lastPlayerPos_ = pos;
    havePlayer_ = true;
}

// Finds the nearest car ahead of s in the given direction of travel. gap is measured from centre
// to centre, so callers take off half of both lengths; with nobody ahead it is infinite and the
// result null.
const TrafficCar* TrafficManager::leaderIn(int lane, float s, int direction, const TrafficCar* except, float& gap) const {
    const TrafficRoad& r = *road;
    const TrafficCar* best = nullptr;
    float bestD = mathf::Infinity;
    for (const auto& ref : active_) {
        const TrafficCar* c = ref.get();
        if (!c || c == except) continue;
        // A car in the middle of a change blocks both the lane it enters and the one it leaves.
        if (c->lane != lane && !(c->changingLane() && c->fromLane == lane)) continue;
        float d = r.delta(s, c->s) * static_cast<float>(direction);
        if (d > 0 && d < bestD) {
            bestD = d;
            best = c;
        }
    }
    gap = bestD;
    return best;
}

// The lane must be clear from after metres behind s to before metres ahead, seen in the lane's own
// direction and measured between centres. The player counts as well, in whichever lane the lateral
// position falls.
bool TrafficManager::laneHasRoom(int lane, float s, float before, float after, const TrafficCar* except) const {
    const TrafficRoad& r = *road;
    const int dir = r.lanes[static_cast<std::size_t>(lane)].direction;
    for (const auto& ref : active_) {
        const TrafficCar* c = ref.get();
        if (!c || c == except) continue;
        if (c->lane != lane && !(c->changingLane() && c->fromLane == lane)) continue;
        float d = r.delta(s, c->s) * static_cast<float>(dir);
        if (d > -after && d < before) return false;
    }
    if (havePlayer_ && r.laneAt(playerLateral_) == lane) {
        float d = r.delta(s, playerS_) * static_cast<float>(dir);
        if (d > -after && d < before) return false;
    }
    return true;
}

void TrafficManager::place(TrafficCar& car) {
    const TrafficRoad& r = *road;
    const int dir = r.lanes[static_cast<std::size_t>(car.lane)].direction;
    Vec3 p, f;
    r.frameAt(car.s, p, f);
    Vec3 right = Vec3::cross(Vec3::up(), f).normalized();
    Vec3 pos = p + right * car.lateral + Vec3{0, carHeight, 0};
    Vec3 heading = f * static_cast<float>(dir);
    // A lane change turns the nose a little towards the new lane.
    if (car.changingLane() && car.speed > 1) {
        const float from = r.lanes[static_cast<std::size_t>(car.fromLane)].offset;
        const float to = r.lanes[static_cast<std::size_t>(car.lane)].offset;
        float t = car.laneChange;
        // Sideways speed, the derivative of drive's smoothstep path. Halfway through a 3.5 m
        // change that takes 3 s it is 1.75 m/s, which at 20 m/s turns the nose by about 5 degrees.
        float sideSpeed = (to - from) * 6 * t * (1 - t) / laneChangeSeconds;
        heading = (heading * car.speed + right * sideSpeed).normalized();
    }
    Quat q = Quat::lookRotation(heading, Vec3::up());
    // An active car is moved through its kinematic body so that physics sees the motion. An
    // inactive one, on its way out of the pool, is put in place directly and does not sweep across
    // the world from its old spot.
    if (Rigidbody* b = car.body(); b && car.gameObject().activeInHierarchy()) {
        b->movePosition(pos);
        b->moveRotation(q);
    } else {
        car.transform().setPositionAndRotation(pos, q);
    }
}

TrafficCar* TrafficManager::obtain(TrafficCarKind kind) {
    prune(pool_);
    for (std::size_t i = 0; i < pool_.size(); ++i)
        if (pool_[i]->kind == kind) {
            TrafficCar* c = pool_[i].get();
            pool_.erase(pool_.begin() + static_cast<std::ptrdiff_t>(i));
            return c;
        }
    // No spare of that kind: with a few spares of other kinds waiting, take the oldest instead
    // of building yet another car, so the pool stays a little above the budget.
    if (pool_.size() >= 3) {
        // This spare keeps its own kind and length, so the caller may get another kind than it
        // asked for.
        TrafficCar* c = pool_.front().get();
        pool_.erase(pool_.begin());
        return c;
    }
    const auto& palette = paints.empty() ? defaultPaints() : paints;
    // The remainder keeps the index in range should the float product round up to the palette's
    // size.
    Color paint = palette[static_cast<std::size_t>(random01() * static_cast<float>(palette.size())) % palette.size()];
    GameObject& g = GameObject::create(std::string("Traffic_") + toString(kind) + "_" + std::to_string(built_++));
    // Inactive while it is put together; spawnAt switches it on only after placing it, so it never
    // shows at the origin.
    g.setActive(false);
    g.setTag(carTag);
    g.setLayer(carLayer);
    Vec3 size = trafficCarSize(kind);
    auto& body = g.addComponent<Rigidbody>();
    body.setMass(1500);
    body.setIsKinematic(true);
    body.setUseGravity(false);
    auto& box = g.addComponent<BoxCollider>();
    box.setSize(size);
    // place lifts the car by carHeight, so the box is lowered by as much to stand on the road. A
    // height of 1.5 with carHeight 0.5 gives a centre at 0.25 and a bottom at -0.5.
    box.setCenter({0, size.y * 0.5f - carHeight, 0});
    TrafficCarModel model = buildTrafficCarModel(g.transform(), kind, paint);
    auto& car = g.addComponent<TrafficCar>();
    car.kind = kind;
    car.length = size.z;
    for (GameObject* lamp : model.brakeLamps) car.brakeLamps.push_back(Ref<GameObject>(lamp));
    auto& night = g.addComponent<NightLights>();
    for (GameObject* lamp : model.nightLamps) night.objects.push_back(Ref<GameObject>(lamp));
    // Raised once for each car built, not when a spare is used again.
    carCreated.invoke(g);
    return &car;
}

TrafficCar* TrafficManager::spawnAt(int lane, float s, TrafficCarKind kind, float speedKmh) {
    TrafficRoad* r = road.get();
    if (!r || lane < 0 || lane >= static_cast<int>(r->lanes.size()) || r->length() <= 0) return nullptr;
    prune(active_);
    if (activeCount() >= maxCars) return nullptr;
    TrafficCar* car = obtain(kind);
    if (!car) return nullptr;
    const TrafficLane& l = r->lanes[static_cast<std::size_t>(lane)];
    // A spare still carries the state of its last trip, so lane, place, speed and timers are all
    // set anew here.
    car->lane = car->fromLane = lane;
    car->laneChange = 1;
    car->s = r->wrap(s);
    car->lateral = l.offset;
    float spread = speedSpreadMin + (speedSpreadMax - speedSpreadMin) * random01();
    // A negative speedKmh means the lane's speed times a random spread. Dividing by 3.6 gives
    // metres per second: 90 km/h becomes 25.
    car->wishSpeed = (speedKmh >= 0 ? speedKmh : l.speedKmh * spread) / 3.6f;
    car->speed = car->wishSpeed;
    car->braking = false;
    car->laneChangeCooldown = 2 + 4 * random01();
    place(*car);
    car->gameObject().setActive(true);
    active_.push_back(Ref<TrafficCar>(car));
    ++spawned_;
    return car;
}

void TrafficManager::clear() {
    for (auto& ref : active_)
        if (TrafficCar* c = ref.get()) {
            c->gameObject().setActive(false);
            pool_.push_back(ref);
            ++removed_;
        }
    active_.clear();
}

void TrafficManager::prefill() {
    TrafficRoad* r = road.get();
    // Measured here too, since the spots below depend on the player's place and fixedUpdate may
    // not have run yet.
    trackPlayer();
    if (!r || !havePlayer_ || r->lanes.empty()) return;
    const float dir = playerDirection();
    // Spots in every lane along the window, taken nearest the player first across all lanes,
    // so a small budget spreads over the lanes and the road near the player.
    std::vector<std::pair<float, int>> spots;
    // Steps vary from 0.7 to 1.5 times prefillSpacing, so 60 m gives gaps of 42 to 90 m. Spots
    // within 45 m of the player are left out.
    for (std::size_t lane = 0; lane < r->lanes.size(); ++lane)
        for (float at = -spawnBehindMax + 60 * random01(); at < spawnAheadMax;
             at += prefillSpacing * (0.7f + 0.8f * random01()))
            if (std::fabs(at) >= 45) spots.push_back({at, static_cast<int>(lane)});
    std::stable_sort(spots.begin(), spots.end(),
                     [](const auto& a, const auto& b) { return std::fabs(a.first) < std::fabs(b.first); });
    for (auto [at, lane] : spots) {
        if (activeCount() >= maxCars) break;
        float s = playerS_ + dir * at;
        // Cars placed earlier in this loop count too, so neighbouring spots cannot overlap. The
        // camera is not consulted here, unlike in trySpawn.
        if (laneHasRoom(lane, s, minSpawnGap, minSpawnGap, nullptr)) spawnAt(lane, s, pickKind());
    }
}

float TrafficManager::playerDirection() const {
    GameObject* p = playerObject();
    TrafficRoad* r = road.get();
    if (!p || !r) return 1;
    Vec3 pos, f;
    r->frameAt(playerS_, pos, f);
    // Goes by where the player faces and not by speed, so it also works at a standstill.
    return Vec3::dot(p->transform().forward(), f) < 0 ? -1.0f : 1.0f;
}

TrafficCarKind TrafficManager::pickKind() {
    if (!kinds.empty())
        return kinds[static_cast<std::size_t>(random01() * static_cast<float>(kinds.size())) % kinds.size()];
    // Mostly cars, now and then a van, a truck or a bus.
    static const TrafficCarKind mix[] = {TrafficCarKind::Sedan,  TrafficCarKind::Sedan,  TrafficCarKind::Hatchback,
                                         TrafficCarKind::Hatchback, TrafficCarKind::Suv, TrafficCarKind::Suv,
                                         TrafficCarKind::Pickup, TrafficCarKind::Van,    TrafficCarKind::BoxTruck,
                                         TrafficCarKind::Bus};
    // Ten equal slots: a kind listed twice comes up in a fifth of the picks, one listed once in a
    // tenth.
    return mix[static_cast<std::size_t>(random01() * 10.0f) % 10];
}

void TrafficManager::trySpawn() {
    TrafficRoad* r = road.get();
    if (!r || r->lanes.empty() || activeCount() >= maxCars) return;
    const float dir = playerDirection();
    // A hidden and free spot may not turn up, so after four tries the next interval gets its
    // chance.
    for (int attempt = 0; attempt < 4; ++attempt) {
        int lane = static_cast<int>(random01() * static_cast<float>(r->lanes.size())) % static_cast<int>(r->lanes.size());
        const TrafficLane& l = r->lanes[static_cast<std::size_t>(lane)];
        // Behind only in lanes that drive the player's way faster than the player does: those
        // cars catch up; anything else spawned behind would only fall back and go again.
        bool canBehind = static_cast<float>(l.direction) == dir && l.speedKmh / 3.6f > std::fabs(playerSpeed_) + 3;
        bool behind = canBehind && random01() < 0.3f;
        float along = behind ? -(spawnBehindMin + (spawnBehindMax - spawnBehindMin) * random01())
                             : spawnAheadMin + (spawnAheadMax - spawnAheadMin) * random01();
        float s = playerS_ + dir * along;
        TrafficCarKind kind = pickKind();
        float radius = trafficCarSize(kind).z * 0.5f + 1;
        if (visibleToCamera(r->pointAt(s, l.offset) + Vec3{0, 1, 0}, radius)) continue;
        if (!laneHasRoom(lane, s, minSpawnGap, minSpawnGap, nullptr)) continue;
        spawnAt(lane, s, kind);
        return;
    }
}

void TrafficManager::retire() {
    const TrafficRoad& r = *road;
    const float dir = playerDirection();
    for (std::size_t i = 0; i < active_.size();) {
        TrafficCar* c = active_[i].get();
        // Positive is ahead of the player as the player faces. A dead reference counts as 0 and
        // stays for prune to remove.
        float d = c ? r.delta(playerS_, c->s) * dir : 0;
        if (c && (d < -removeBehind || d > removeAhead)) {
            c->gameObject().setActive(false);
            pool_.push_back(active_[i]);
            active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(i));
            ++removed_;
            // The next car has moved into this index, so i must not advance.
            continue;
        }
        ++i;
    }
}

void TrafficManager::drive(float dt) {
    const TrafficRoad& r = *road;
    const float comfortable = 3.0f;
    for (auto& ref : active_) {
        // Followed without a test; this relies on fixedUpdate having pruned active_ first.
        TrafficCar& car = *ref;
        const TrafficLane& lane = r.lanes[static_cast<std::size_t>(car.lane)];
        const int dir = lane.direction;
        // The nearest thing ahead: a car in its lane (or the lane it leaves), or the player.
        float gapA = mathf::Infinity, gapB = mathf::Infinity;
        const TrafficCar* a = leaderIn(car.lane, car.s, dir, &car, gapA);
        const TrafficCar* b = car.changingLane() ? leaderIn(car.fromLane, car.s, dir, &car, gapB) : nullptr;
        float gap = mathf::Infinity, leaderSpeed = 0;
        if (a) {
            gap = gapA - (a->length + car.length) * 0.5f;
            leaderSpeed = a->speed;
        }
        if (b && gapB - (b->length + car.length) * 0.5f < gap) {
            gap = gapB - (b->length + car.length) * 0.5f;
            leaderSpeed = b->speed;
        }
        // Compares lateral positions and not lanes, so a player straddling a line is noticed from
        // both sides: with 3.5 m lanes, anything within 2.8 m.
        if (havePlayer_ && std::fabs(playerLateral_ - car.lateral) < r.laneWidth * 0.8f) {
            float d = r.delta(car.s, playerS_) * static_cast<float>(dir);
            float pg = d - (kPlayerLength + car.length) * 0.5f;
            if (d > 0 && pg < gap) {
                gap = pg;
                // A player coming the other way counts as standing still, since a leader's speed
                // must not be negative.
                leaderSpeed = std::max(0.0f, playerSpeed_ * static_cast<float>(dir));
            }
        }
        // Following: free acceleration towards the wish speed, and the braking that keeps a
        // safe gap (the intelligent-driver rule).
        float v = car.speed, v0 = std::max(car.wishSpeed, 0.1f);
        float accel = acceleration * (1 - std::pow(v / v0, 4.0f));
        if (gap < mathf::Infinity) {
            // The wanted gap grows with speed and with the closing rate. At 20 m/s behind a car
            // doing 10, with acceleration 3, the last term alone adds 33 m.
            float want = minGap + std::max(0.0f, v * timeGap + v * (v - leaderSpeed) / (2 * std::sqrt(acceleration * comfortable)));
            // Keeps the division finite when cars touch or overlap.
            float g = std::max(gap, 0.1f);
            accel -= acceleration * (want / g) * (want / g);
        }
        accel = mathf::clamp(accel, -maxBraking, acceleration);
        // Lights the brake lamps only for real braking; easing off gently does not count.
        car.braking = accel < -1.5f;
        v = std::max(0.0f, v + accel * dt);
        // Never into the car ahead, whatever the rule gave.
        if (gap < mathf::Infinity && gap - v * dt < 0.5f) v = std::min(v, std::max(0.0f, leaderSpeed));
        car.speed = v;
        car.s = r.wrap(car.s + static_cast<float>(dir) * v * dt);

        // Lane keeping and changes.
        if (car.changingLane()) {
            car.laneChange = std::min(1.0f, car.laneChange + dt / laneChangeSeconds);
            const float from = r.lanes[static_cast<std::size_t>(car.fromLane)].offset;
            car.lateral = mathf::lerpUnclamped(from, lane.offset, smoothstep01(car.laneChange));
            if (!car.changingLane()) car.fromLane = car.lane;
        } else {
            car.lateral = mathf::moveTowards(car.lateral, lane.offset, 0.8f * dt);
            car.laneChangeCooldown -= dt;
            // Held up means less than 70 m behind something doing under 92% of the wished speed:
            // for a wish of 25 m/s, below 23. The cooldown keeps a car from trying again in each
            // step.
            bool heldUp = a && gap < 70 && leaderSpeed < car.wishSpeed * 0.92f;
            if (heldUp && car.laneChangeCooldown <= 0) {
                car.laneChangeCooldown = 3 + 3 * random01();
                tryChangeLane(car, gap);
            }
        }
        place(car);
    }
}

void TrafficManager::tryChangeLane(TrafficCar& car, float currentGap) {
    const TrafficRoad& r = *road;
    const TrafficLane& here = r.lanes[static_cast<std::size_t>(car.lane)];
    int best = -1;
    // A change must win at least 25 m over the present gap, or cars would hop between lanes that
    // are about equal.
    float bestGap = currentGap + 25;
    for (std::size_t i = 0; i < r.lanes.size(); ++i) {
        const TrafficLane& l = r.lanes[i];
        if (static_cast<int>(i) == car.lane || l.direction != here.direction) continue;
        if (std::fabs(l.offset - here.offset) > r.laneWidth * 1.5f) continue;  // neighbours only
        // Room beside it: the length of both cars plus a margin before, more behind when fast.
        float before = car.length + 12 + car.speed * 0.6f;
        float after = car.length + 10 + car.speed * 0.8f;
        if (!laneHasRoom(static_cast<int>(i), car.s, before, after, &car)) continue;
        float g = mathf::Infinity;
        const TrafficCar* lead = leaderIn(static_cast<int>(i), car.s, here.direction, &car, g);
        // An empty lane counts as a million metres. As the test below is strict, the first of two
        // empty neighbours is taken.
        float free = lead ? g - (lead->length + car.length) * 0.5f : 1e6f;
        if (free > bestGap) {
            bestGap = free;
            best = static_cast<int>(i);
        }
    }
    if (best < 0) return;
    // Only records the change; drive carries it out over laneChangeSeconds, and until then the car
    // blocks both lanes.
    car.fromLane = car.lane;
    car.lane = best;
    car.laneChange = 0;
}

void TrafficManager::fixedUpdate() {
    TrafficRoad* r = road.get();
    if (!r || r->length() <= 0 || r->lanes.empty()) return;
    prune(active_);
    const float dt = Time::fixedDeltaTime();
    trackPlayer();
    drive(dt);
    // Without a player the cars keep driving, but none are removed or added, since both are
    // measured from the player.
    if (!havePlayer_) return;
    retire();
    spawnClock_ -= dt;
    if (spawnClock_ <= 0) {
        spawnClock_ = spawnInterval;
        trySpawn();
    }
}

}  // namespace engine
