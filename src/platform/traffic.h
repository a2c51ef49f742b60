// The traffic package: endless traffic on multi-lane roads around the player's car, a pool
// of traffic car models, and the gameplay handler that sets a traffic world to day or night.
//
// Sections:
//   TrafficRoad              a closed centre line with its lanes (a loop, so traffic never ends)
//   TrafficCarKind, models   the pool of car shapes and paints; buildTrafficCarModel
//   TrafficCar               one car of the traffic: lane, distance along the road, speed
//   TrafficManager           spawns, drives and removes the cars around the player
//   NightLights, TrafficGameplayHandler   day or night for the world and every lamp in it
//
// Units: metres, seconds of game time, speeds in km/h where a name says so, else m/s.
//
// How traffic behaves (tests/traffic checks it):
//  - Cars are spawned only where the main camera cannot see them: outside its view cone, or
//    farther than viewDistance (the world's fog hides the rest). Ahead of the player they
//    appear between spawnAheadMin and spawnAheadMax along the road; behind it between
//    spawnBehindMin and spawnBehindMax, and only in lanes faster than the player, so they can
//    catch up. There are never more than maxCars at once, and a spawn keeps minSpawnGap to
//    every car of its lane.
//  - Each car cruises at its lane's speed (times a small personal factor), keeps to the
//    middle of its lane, and brakes for the car ahead in its lane (the player's car counts
//    when it is in that lane) so that it keeps about timeGap seconds of distance. A car held
//    up below its wish speed moves to a neighbour lane of the same direction when that lane
//    has room before and behind; the move takes laneChangeSeconds.
//  - A car farther than removeBehind behind the player (or removeAhead ahead) goes back to
//    the pool; the pool reuses it for a later spawn (of the same kind when one is spare).
//  - Cars are kinematic bodies: they push the player's car (and feel nothing themselves); a
//    collision with them reaches the player's car as an ordinary collision event.
//  - Every car's origin is held carHeight above the road surface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/math.h"
#include "platform/object.h"

namespace engine {

class Rigidbody;

// ---- TrafficRoad ------------------------------------------------------------------------------

struct TrafficLane {
    float offset = 0;     ///< metres from the centre line, positive to the right of its direction
    float speedKmh = 90;  ///< the lane's cruising speed
    int direction = 1;    ///< +1 drives the way the points run, -1 the other way
};

/// A road traffic drives on. Its centre line is closed (the last point joins the first) and
/// flat at surfaceHeight. Call rebuild() after changing points.
class TrafficRoad : public Component {
public:
    std::vector<Vec3> points;  ///< world, in order; y is ignored (the road is at surfaceHeight)
    std::vector<TrafficLane> lanes;
    float surfaceHeight = 0;   ///< world y of the road surface
    float laneWidth = 3.6f;    ///< metres; a car is "in" a lane within half of it

    void awake() override { rebuild(); }
    void rebuild();
    /// Length of the loop, metres (0 with fewer than 2 points).
    float length() const { return length_; }
    /// The centre line at distance s (wrapped into the loop): position and unit forward.
    void frameAt(float s, Vec3& position, Vec3& forward) const;
    /// A point `lateral` metres right of the centre line at s, on the surface.
    Vec3 pointAt(float s, float lateral = 0) const;
    /// The nearest centre-line place to `world`: distance along the loop and signed offset
    /// (positive right). `hint` (a recent s, or negative for none) speeds the search up.
    void project(Vec3 world, float& s, float& lateral, float hint = -1) const;
    /// b - a along the loop, wrapped into [-length/2, length/2).
    float delta(float a, float b) const;
    float wrap(float s) const;
    /// The lane whose middle is nearest `lateral` among lanes of `direction` (0: any), -1 when
    /// farther than half a lane from every one.
    int laneAt(float lateral, int direction = 0) const;

    /// A loop of two straights joined by half circles ("a stadium"), centred on `center`, the
    /// straights along z: `straight` metres long, `radius` metres to the curves' centres,
    /// points every `step` metres. Runs up the right straight (+x side, towards +z) first.
    static std::vector<Vec3> stadiumLoop(Vec3 center, float straight, float radius, float step = 20);

private:
    std::vector<float> cumulative_;  ///< distance at each point
    float length_ = 0;
    int segmentAt(float s) const;
};

// ---- traffic car models -----------------------------------------------------------------------

enum class TrafficCarKind { Sedan, Hatchback, Suv, Van, Pickup, BoxTruck, Bus };
inline constexpr int trafficCarKindCount = 7;
const char* toString(TrafficCarKind kind);

/// Size of a kind's body, metres: width, height, length (length also sets following gaps).
Vec3 trafficCarSize(TrafficCarKind kind);

/// What buildTrafficCarModel made.
struct TrafficCarModel {
    GameObject* root = nullptr;
    /// The lamps that glow at night (head lamps, their beams on the road, tail lamps).
    std::vector<GameObject*> nightLamps;
    /// The tail lamps (brighter while braking).
    std::vector<GameObject*> brakeLamps;
};

/// Builds the look of a traffic car of `kind` and `paint` under `parent`: body, cabin and
/// windows, wheels, bumpers, head and tail lamps. The model's origin is carHeight (0.16 m)
/// above the road, where TrafficManager holds a car; it faces +z. No colliders.
TrafficCarModel buildTrafficCarModel(Transform& parent, TrafficCarKind kind, Color paint);

// ---- TrafficCar ---------------------------------------------------------------------------------

/// One car of the traffic, on the root of a spawned car (with its kinematic Rigidbody and
/// BoxCollider). The manager writes these fields every physics step.
class TrafficCar : public Component {
public:
    TrafficCarKind kind = TrafficCarKind::Sedan;
    int lane = 0;              ///< the lane it drives in (during a change: the lane it goes to)
    int fromLane = 0;          ///< the lane a change started in (== lane when not changing)
    float laneChange = 1;      ///< 0..1 progress of a lane change; 1 when none
    float s = 0;               ///< distance along the road, metres
    float lateral = 0;         ///< current offset from the centre line, metres
    float speed = 0;           ///< m/s along its direction
    float wishSpeed = 0;       ///< m/s it would like to drive
    float length = 4.4f;       ///< metres
    bool braking = false;      ///< it slows for the car ahead this step
    float laneChangeCooldown = 0;  ///< seconds before it thinks about changing lanes again
    std::vector<Ref<GameObject>> brakeLamps;

    bool changingLane() const { return laneChange < 1; }
    Rigidbody* body() const;

    void lateUpdate() override;

private:
    int lampState_ = 0;
};

// ---- TrafficManager -----------------------------------------------------------------------------

/// The traffic of a scene: put it on one object with `road` set. It spawns cars around the
/// player (see the rules at the top), drives them every physics step and returns them to
/// its pool. Deterministic for a given seed and player motion.
class TrafficManager : public Component {
public:
    Ref<TrafficRoad> road;
    /// The car traffic gathers around; empty: the active player vehicle.
    Ref<GameObject> player;

    int maxCars = 26;                 ///< the car budget
    float spawnAheadMin = 420, spawnAheadMax = 720;  ///< metres along the road ahead of the player
    float spawnBehindMin = 70, spawnBehindMax = 180; ///< metres behind
    float removeBehind = 240, removeAhead = 900;     ///< metres
    /// Metres beyond which the camera shows no car (the world's fog ends before it).
    float viewDistance = 400;
    float minSpawnGap = 30;           ///< metres to the nearest car of the lane at a spawn
    float timeGap = 1.4f;             ///< seconds of distance kept to the car ahead
    float minGap = 7;                 ///< metres bumper to bumper kept at a standstill
    float acceleration = 2.5f;        ///< m/s^2 when free
    float maxBraking = 9;             ///< m/s^2
    float laneChangeSeconds = 2.6f;
    /// Personal speed factor range around the lane speed.
    float speedSpreadMin = 0.88f, speedSpreadMax = 1.08f;
    float carHeight = 0.16f;          ///< metres of the car's origin over the road
    float spawnInterval = 0.25f;      ///< seconds between spawn attempts
    float prefillSpacing = 95;        ///< metres between cars of a lane, on average, by prefill()
    std::uint32_t seed = 12345;
    /// The kinds and paints the pool draws from (empty: every kind / a built-in palette).
    std::vector<TrafficCarKind> kinds;
    std::vector<Color> paints;
    int carLayer = 0;
    std::string carTag = "Traffic";

    /// Raised once for every newly built car (not for a reused one), so the game can add its
    /// components to it.
    Event<GameObject&> carCreated;

    /// Cars on the road now, in no particular order.
    const std::vector<Ref<TrafficCar>>& cars() const { return active_; }
    int activeCount() const { return static_cast<int>(active_.size()); }
    int pooledCount() const { return static_cast<int>(pool_.size()); }
    std::int64_t spawnedTotal() const { return spawned_; }
    std::int64_t removedTotal() const { return removed_; }
    /// Where the player is along the road (metres) and its offset; valid once a player exists.
    float playerS() const { return playerS_; }
    float playerLateral() const { return playerLateral_; }
    GameObject* playerObject() const;

    /// Whether the main camera could show a car of `radius` metres at `world`.
    bool visibleToCamera(Vec3 world, float radius = 3) const;

    /// Puts a car into `lane` at distance s now (tests and scripted scenes); nullptr when the
    /// lane does not exist or the budget is spent. A car from the pool may come in another
    /// kind than asked when none of that kind is spare (see its `kind`).
    TrafficCar* spawnAt(int lane, float s, TrafficCarKind kind, float speedKmh = -1);
    /// Fills the road around the player at once, in every lane from spawnBehindMax behind to
    /// spawnAheadMax ahead (not within 45 m of the player), whether the camera sees it or not:
    /// for the start of a drive, while its loading screen is still up.
    void prefill();
    /// Returns every car to the pool.
    void clear();
    /// +1 when the player faces the way the road's points run, -1 when it faces the other way.
    float playerDirection() const;

    int executionOrder() const override { return -40; }
    void awake() override;
    void onDisable() override;
    void fixedUpdate() override;

private:
    float random01();
    TrafficCarKind pickKind();
    void tryChangeLane(TrafficCar& car, float currentGap);
    void trackPlayer();
    void drive(float dt);
    void trySpawn();
    void retire();
    void place(TrafficCar& car);
    TrafficCar* obtain(TrafficCarKind kind);
    bool laneHasRoom(int lane, float s, float before, float after, const TrafficCar* except) const;
    /// Nearest car ahead in `lane` of a car at s (its direction), with its gap; nullptr none.
    const TrafficCar* leaderIn(int lane, float s, int direction, const TrafficCar* except, float& gap) const;

    std::vector<Ref<TrafficCar>> active_, pool_;
    std::uint32_t rng_ = 0;
    float playerS_ = 0, playerLateral_ = 0, playerSpeed_ = 0;
    bool havePlayer_ = false;
    Vec3 lastPlayerPos_{};
    float spawnClock_ = 0;
    std::int64_t spawned_ = 0, removed_ = 0;
    int built_ = 0;
};

// ---- day and night --------------------------------------------------------------------------------

enum class DayNight { Day, Night };
const char* toString(DayNight mode);

/// Objects that are shown only at night (street lamps' glow and light, car lamps): put it on
/// an object that stays active. It follows the scene's gameplay handler whenever it is
/// enabled and whenever the handler's mode changes; with no handler they stay off.
class NightLights : public Component {
public:
    std::vector<Ref<GameObject>> objects;
    bool lit() const { return lit_; }
    void apply(bool night);
    void onEnable() override;

private:
    bool lit_ = false;
};

/// The traffic world's gameplay handler. Its day-or-night setting sets the sky, sun, ambient
/// light and fog, and switches every NightLights of the scene. Set it before the scene's
/// first frame (or any time later with setMode).
class TrafficGameplayHandler : public Component {
public:
    float dayHour = 14.5f;    ///< time of day for Day, hours
    float nightHour = 22.5f;  ///< time of day for Night, hours
    /// Fog end by night, metres (the world keeps its own by day).
    float nightFogEnd = 330;

    DayNight mode() const { return mode_; }
    bool isNight() const { return mode_ == DayNight::Night; }
    /// Sets the mode and applies it at once when the handler has started.
    void setMode(DayNight m);
    /// "Night" (any case) is night; anything else is day.
    static DayNight parse(const std::string& text);
    Event<DayNight> modeChanged;

    /// The enabled handler of the loaded scenes, nullptr when none.
    static TrafficGameplayHandler* current();

    int executionOrder() const override { return -60; }
    void start() override;
    void onEnable() override;
    void onDisable() override;

private:
    void apply();
    DayNight mode_ = DayNight::Day;
    float dayFogEnd_ = -1, dayFogStart_ = -1, dayAmbient_ = 1;
};

}  // namespace engine
