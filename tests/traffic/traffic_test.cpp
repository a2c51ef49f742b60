// The traffic package: the road's geometry, spawning out of sight within the budget, lanes
// kept without pile-ups over a long run, following and overtaking, the pool, collisions with
// the player's car, day and night.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "traffic/traffic_fixture.h"

namespace {

using namespace engine;
using traffic_testing::TrafficTest;

// ---- road --------------------------------------------------------------------------------------

TEST_F(TrafficTest, TheLoopMeasuresAndProjectsBothWays) {
    // Two 2400 m straights and two half circles of 300 m (a polyline a little shorter).
    const float expected = 2 * 2400 + 2 * mathf::PI * 300;
    // Two straights give 4800 m and the two half circles 1885 m, so about 6685 m is expected. The
    // half per cent of slack (33 m) covers the chords of the polyline cutting inside the true
    // arcs.
    EXPECT_NEAR(road->length(), expected, expected * 0.005f);

    struct Case { float s, lateral; };
    // The places include the seam at 0 and 5 m before the end, with offsets on both sides of the
    // centre line.
    const Case cases[] = {{0, 0}, {10, 1.8f}, {1200, -5.4f}, {2450, 3.0f}, {3100, -1.8f}, {6000, 5.4f}, {road->length() - 5, 0.5f}};
    for (const Case& c : cases) {
        // Start values that no case expects, so a project that left its outputs untouched would
        // fail.
        float s = -1, lat = 99;
        road->project(road->pointAt(c.s, c.lateral), s, lat);
        // Compared through delta because the loop has a seam: for s = 0 an answer just short of
        // the full length is centimetres off, while plain subtraction would call it a whole lap.
        EXPECT_NEAR(road->delta(c.s, s), 0, 0.6f) << "s " << c.s;
        EXPECT_NEAR(lat, c.lateral, 0.05f) << "s " << c.s;
        // With a hint that is far off, the search still finds the place.
        road->project(road->pointAt(c.s, c.lateral), s, lat, road->wrap(c.s + 2000));
        EXPECT_NEAR(road->delta(c.s, s), 0, 0.6f) << "s " << c.s << " with a wrong hint";
    }
    // delta wraps round the loop.
    EXPECT_NEAR(road->delta(road->length() - 10, 15), 25, 1e-3f);
    // The sign follows the order of the arguments: positive when the second place is ahead of the
    // first, negative when it is behind.
    EXPECT_NEAR(road->delta(15, road->length() - 10), -25, 1e-3f);
    // Lanes count from the negative side, so 1.0 falls in lane 2 and -5.0 in lane 0. An offset of
    // 9.0 lies beyond lane 3, whose middle is at 5.4, and gives -1.
    EXPECT_EQ(road->laneAt(1.0f), 2);
    EXPECT_EQ(road->laneAt(-5.0f), 0);
    EXPECT_EQ(road->laneAt(9.0f), -1);
}

// ---- spawning -------------------------------------------------------------------------------------

/// Whether the test's camera shows a point (worked out here, not by the manager): in front,
/// on the screen, and nearer than the manager's view distance.
bool cameraShows(const Camera& cam, Vec3 p, float viewDistance) {
    Vec3 sp = cam.worldToScreenPoint(p);
    // Depth must be tested before the screen rectangle, since a point behind the camera can still
    // project to coordinates inside it.
    if (sp.z <= 0) return false;
    if (Vec3::distance(p, cam.transform().position()) > viewDistance) return false;
    Rect r = cam.pixelRect();
    return sp.x >= r.x && sp.x <= r.x + r.width && sp.y >= r.y && sp.y <= r.y + r.height;
}

// Watches the set of live cars step by step and treats each index that was not there one step
// earlier as a new arrival, whose position is then tested against the camera.
TEST_F(TrafficTest, CarsAppearOnlyOutOfSightAndStayWithinTheBudget) {
    // A fast, a slow and a standing player: at a standstill the road has to fill by the movement
    // of the traffic alone.
    struct Case { float kmh; int budget; };
    for (Case c : {Case{150, 26}, Case{60, 12}, Case{0, 8}}) {
        SCOPED_TRACE("player at " + std::to_string(c.kmh) + " km/h, budget " + std::to_string(c.budget));
        manager->clear();
        manager->maxCars = c.budget;
        std::set<std::uint32_t> known;
        // Cars already present before the first step are not arrivals, so they are left out of the
        // visibility check.
        for (auto& ref : manager->cars()) known.insert(ref.id().index);
        int appeared = 0, maxSeen = 0;
        for (int i = 0; i < 50 * 90; ++i) {
            step(c.kmh);
            std::set<std::uint32_t> now;
            for (auto& ref : manager->cars()) {
                TrafficCar* car = ref.get();
                ASSERT_TRUE(car);
                now.insert(ref.id().index);
                if (!known.count(ref.id().index)) {
                    ++appeared;
                    Vec3 p = car->transform().position();
                    // The car's middle and both of its ends are out of sight.
                    Vec3 f = car->transform().forward() * (car->length * 0.5f);
                    // Testing both ends matters for long vehicles: a bus can have its middle off
                    // the screen while its nose already shows. The points are lifted 0.8 m to body
                    // height.
                    for (Vec3 q : {p, p + f, p - f})
                        EXPECT_FALSE(cameraShows(*camera, q + Vec3{0, 0.8f, 0}, manager->viewDistance))
                            << "a car appeared in view at step " << i;
                }
                // Positive means ahead of the player. The two limits below add 5 m of slack to the
                // manager's own removal distances.
                float d = road->delta(playerS, car->s);
                EXPECT_GT(d, -manager->removeBehind - 5) << "a car far behind was kept";
                EXPECT_LT(d, manager->removeAhead + 5);
            }
            // Replaced rather than merged, so a car that leaves and later returns under the same
            // index is checked as an arrival again.
            known = now;
            ASSERT_LE(manager->activeCount(), c.budget);
            maxSeen = std::max(maxSeen, manager->activeCount());
        }
        // Both lower bounds keep the test from passing on an empty road. The second uses
        // whole-number division: budgets of 26, 12 and 8 ask for at least 17, 8 and 5 cars at
        // once.
        EXPECT_GE(appeared, c.budget) << "the traffic stayed thin";
        EXPECT_GE(maxSeen, c.budget * 2 / 3) << "the road never filled up to the budget";
    }
}

// Prefill places cars at once instead of waiting for the spawn timer, so the check runs without a
// single step.
TEST_F(TrafficTest, PrefillFillsTheRoadAroundThePlayerButNotOnIt) {
    manager->maxCars = 30;
    manager->prefill();
    EXPECT_GE(manager->activeCount(), 20);
    EXPECT_LE(manager->activeCount(), 30);
    int ahead = 0, behind = 0;
    for (auto& ref : manager->cars()) {
        float d = road->delta(playerS, ref->s);
        EXPECT_GT(std::fabs(d), 40.0f) << "a car was put on top of the player";
        (d > 0 ? ahead : behind)++;
    }
    // The split is deliberately uneven: more cars lie ahead of the player, but the road behind
    // must not be empty.
    EXPECT_GT(ahead, behind);
    EXPECT_GT(behind, 0);
}

// ---- driving -------------------------------------------------------------------------------------------

TEST_F(TrafficTest, ALongRunKeepsLanesHeightAndGapsWithoutAPileUp) {
    manager->maxCars = 30;
    manager->prefill();
    int changes = 0;
    // Last lane seen for each car index, used to count lane changes from one step to the next.
    std::map<std::uint32_t, int> laneOf;
    double speedSum = 0, wishSum = 0;
    const int steps = 50 * 240;  // four minutes of game time
    for (int i = 0; i < steps; ++i) {
        step(105);
        const auto& cars = manager->cars();
        for (auto& ref : cars) {
            TrafficCar& c = *ref;
            const TrafficLane& lane = road->lanes[static_cast<std::size_t>(c.lane)];
            // A car in the middle of a change lies between two lanes, so only settled cars are
            // held to the 0.35 m.
            if (!c.changingLane()) {
                EXPECT_NEAR(c.lateral, lane.offset, 0.35f) << "off its lane's middle";
            }
            EXPECT_NEAR(c.transform().position().y, road->surfaceHeight + 0.16f, 1e-3f);
            auto it = laneOf.find(ref.id().index);
            if (it != laneOf.end() && it->second != c.lane) ++changes;
            laneOf[ref.id().index] = c.lane;
            speedSum += c.speed;
            wishSum += c.wishSpeed;
        }
        // No two cars of a lane overlap.
        for (std::size_t a = 0; a < cars.size(); ++a)
            for (std::size_t b = a + 1; b < cars.size(); ++b) {
                const TrafficCar& x = *cars[a];
                const TrafficCar& y = *cars[b];
                // Chosen by sideways distance and not by lane number, so a car that is changing
                // lanes is measured against its neighbours in both lanes. More than 2.2 m apart
                // they pass side by side.
                if (std::fabs(x.lateral - y.lateral) > 2.2f) continue;
                // The bumper gap is the distance between the middles less half of each length:
                // cars of 4 m and 12 m whose middles are 10 m apart leave 2 m.
                float gap = std::fabs(road->delta(x.s, y.s)) - (x.length + y.length) * 0.5f;
                ASSERT_GT(gap, 0.0f) << "cars overlap at step " << i;
            }
    }
    EXPECT_GT(changes, 3) << "nobody ever changed lanes";
    // Average speed against average wished speed over all cars and steps. Cars that wish for 100
    // and manage 80 give 0.8 and pass; a standing queue would pull the ratio down.
    EXPECT_GT(speedSum / wishSum, 0.75) << "the traffic jammed";
}

TEST_F(TrafficTest, ACarBrakesForTheSlowCarAheadOrOvertakesIt) {
    struct Case { bool neighbourBlocked; };
    for (Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.neighbourBlocked ? "neighbour lane blocked" : "neighbour lane free");
        manager->clear();
        // An interval this long keeps the manager from adding cars that could block or free a lane
        // by chance.
        manager->spawnInterval = 1e9f;  // only the cars of the case
        // The player stands in lane 3, out of the way; lane 0 only has lane 1 beside it.
        putPlayer(3000, 5.4f);
        for (int i = 0; i < 3; ++i) step(0);
        // The truck starts 120 m ahead of the sedan. At 70 km/h of difference that closes in about
        // 6 s, well within the 30 s run.
        TrafficCar* slow = manager->spawnAt(0, playerS + 200, TrafficCarKind::BoxTruck, 40);
        TrafficCar* fast = manager->spawnAt(0, playerS + 80, TrafficCarKind::Sedan, 110);
        ASSERT_TRUE(slow && fast);
        // Sixteen cars from 40 m to 400 m ahead, 24 m apart. They drive at the truck's speed, so
        // the column stays beside it and no gap opens.
        if (c.neighbourBlocked)
            // A slow column in lane 1, alongside the fast car all the way.
            for (float s = 40; s < 420; s += 24) manager->spawnAt(1, playerS + s, TrafficCarKind::Hatchback, 40);
        float minGap = 1e9f;
        for (int i = 0; i < 50 * 30; ++i) {
            engine::Engine::frame(0.02f);
            // The gap to the truck only means something while the sedan is still settled in the
            // truck's lane; during and after an overtake it shrinks through zero harmlessly.
            if (fast->lane == 0 && !fast->changingLane()) {
                float gap = road->delta(fast->s, slow->s) - (fast->length + slow->length) * 0.5f;
                // Readings below -20 m mean the truck is already well behind. A real overlap gives
                // a small negative gap and still counts.
                if (gap > -20) minGap = std::min(minGap, gap);
            }
        }
        if (c.neighbourBlocked) {
            EXPECT_EQ(fast->lane, 0);
            EXPECT_NEAR(fast->speed * 3.6f, 40, 4) << "it did not settle behind the truck";
            EXPECT_GT(minGap, manager->minGap * 0.8f);
        } else {
            EXPECT_EQ(fast->lane, 1) << "it stayed behind instead of overtaking";
            EXPECT_GT(road->delta(slow->s, fast->s), 0) << "it did not get past";
            EXPECT_GT(minGap, 3.0f);
        }
    }
}

TEST_F(TrafficTest, TrafficStopsBehindAStandingPlayerAndLeavesTheBudgetForNewCars) {
    manager->spawnInterval = 1e9f;
    // From 150 m back at 110 km/h the car needs about 5 s to arrive, which leaves most of the 20 s
    // to stop and settle.
    TrafficCar* car = manager->spawnAt(2, playerS - 150, TrafficCarKind::Suv, 110);
    ASSERT_TRUE(car);
    for (int i = 0; i < 50 * 20; ++i) step(0);
    // Gap between bumpers, with 4.6 m standing for the length of the player's car.
    float gap = road->delta(car->s, playerS) - (car->length + 4.6f) * 0.5f;
    EXPECT_LT(car->speed, 0.5f);
    EXPECT_GT(gap, 2.0f) << "it ran into the player";
    EXPECT_LT(gap, 15.0f);
}

// ---- the pool and collisions ----------------------------------------------------------------------------

TEST_F(TrafficTest, RemovedCarsAreReused) {
    // Counts the cars that are really constructed, as opposed to those taken back from the pool.
    int built = 0;
    manager->carCreated.subscribe([&](GameObject& g) {
        ++built;
        EXPECT_EQ(g.tag(), "Traffic");
    });
    manager->maxCars = 12;
    // 400 s at 160 km/h cover almost 18 km, more than two and a half laps, so cars keep being
    // removed and spawned.
    for (int i = 0; i < 50 * 400; ++i) step(160);
    EXPECT_GT(manager->spawnedTotal(), 80);
    EXPECT_GT(manager->removedTotal(), 60);
    EXPECT_LE(built, manager->maxCars + trafficCarKindCount) << "the pool did not reuse cars";
}

// Counts contacts with traffic cars only, so touching the road or anything else neither ends the
// wait for the crash nor passes as one.
class Recorder : public Component {
public:
    int hits = 0;
    std::string what;
    void onCollisionEnter(const Collision& c) override {
        if (!c.gameObject().getComponent<TrafficCar>()) return;
        ++hits;
        what = c.gameObject().name();
    }
};

TEST_F(TrafficTest, APlayersCarHitsTrafficPhysically) {
    manager->spawnInterval = 1e9f;
    TrafficCar* car = manager->spawnAt(1, 100, TrafficCarKind::Van, 60);
    ASSERT_TRUE(car);
    engine::Engine::frame(0.02f);
    // A dynamic car body rams it from behind at 120 km/h.
    GameObject& ram = GameObject::create("Rammer");
    auto& body = ram.addComponent<Rigidbody>();
    body.setMass(1400);
    ram.addComponent<BoxCollider>().setSize({1.8f, 1.2f, 4.4f});
    auto& rec = ram.addComponent<Recorder>();
    // Starts 20 m behind the middle of the van and in its lane, raised so that the box, 0.6 m in
    // half height, does not begin inside the road.
    Vec3 at = road->pointAt(car->s - 20, road->lanes[1].offset) + Vec3{0, 0.8f, 0};
    Vec3 pos, fwd;
    road->frameAt(car->s, pos, fwd);
    ram.transform().setPositionAndRotation(at, Quat::lookRotation(fwd));
    // 33.3 m/s against the van's 16.7 closes the gap in about a second; the loop below allows two.
    body.setVelocity(fwd * (120 / 3.6f));
    for (int i = 0; i < 100 && !rec.hits; ++i) engine::Engine::frame(0.02f);
    ASSERT_GT(rec.hits, 0) << "no collision reached the player's car";
    EXPECT_EQ(rec.what, car->gameObject().name());
    for (int i = 0; i < 5; ++i) engine::Engine::frame(0.02f);
    // A few frames after the contact the rammer must be below 19.7 m/s, close to the van's pace.
    // Passing through would leave it near 33.
    EXPECT_LT(Vec3::dot(body.velocity(), fwd), 60 / 3.6f + 3) << "the car drove through the traffic";
}

// ---- day and night -----------------------------------------------------------------------------------------

TEST_F(TrafficTest, DayOrNightReachesTheSkyTheStreetLampsAndEveryCar) {
    struct Case { DayNight atStart, later; };
    // Both orders are run, so each mode is tested once as the starting state and once as the
    // result of a switch.
    for (Case c : {Case{DayNight::Night, DayNight::Day}, Case{DayNight::Day, DayNight::Night}}) {
        SCOPED_TRACE(std::string(toString(c.atStart)) + " then " + toString(c.later));
        GameObject& sunObj = GameObject::create("Sun");
        sunObj.addComponent<Light>().type = LightType::Directional;
        GameObject& lamp = GameObject::create("StreetLamp");
        GameObject& glow = GameObject::create("Glow", lamp.transform());
        lamp.addComponent<NightLights>().objects.push_back(Ref<GameObject>(glow));

        GameObject& h = GameObject::create("Gameplay");
        auto& handler = h.addComponent<TrafficGameplayHandler>();
        handler.setMode(c.atStart);
        manager->clear();
        manager->spawnInterval = 1e9f;
        // Spawned after the mode was set, so the car has to take it from the current handler and
        // not from a change event.
        TrafficCar* before = manager->spawnAt(1, 300, TrafficCarKind::Sedan);
        engine::Engine::frame(0.02f);
        ASSERT_EQ(TrafficGameplayHandler::current(), &handler);

        auto check = [&](DayNight m, TrafficCar* car) {
            bool night = m == DayNight::Night;
            EXPECT_EQ(glow.activeSelf(), night);
            auto* lights = car->gameObject().getComponent<NightLights>();
            ASSERT_TRUE(lights);
            // Without this an empty list would let the loop below pass without checking a lamp.
            EXPECT_FALSE(lights->objects.empty());
            for (auto& o : lights->objects) EXPECT_EQ(o->activeSelf(), night);
            if (night) {
                EXPECT_GT(RenderSettings::environment().stars, 0.5f);
                EXPECT_LT(RenderSettings::sun()->intensity, 0.3f);
                EXPECT_LT(RenderSettings::environment().fogEndDistance, 400.0f);
            } else {
                EXPECT_LT(RenderSettings::environment().stars, 0.1f);
                EXPECT_GT(RenderSettings::sun()->intensity, 0.8f);
                // The day's own fog and ambient light come back after a night.
                EXPECT_FLOAT_EQ(RenderSettings::environment().fogEndDistance, 700.0f);
                EXPECT_FLOAT_EQ(RenderSettings::environment().ambientIntensity, 1.0f);
            }
        };
        check(c.atStart, before);
        // Starts at the old mode, so it can only equal the new one if the event was raised.
        DayNight heard = c.atStart;
        handler.modeChanged.subscribe([&](DayNight m) { heard = m; });
        handler.setMode(c.later);
        EXPECT_EQ(heard, c.later);
        // No frame runs between the switch and this check: lamps, cars and sky must change within
        // setMode itself.
        check(c.later, before);
        // A car that comes later follows the mode too.
        TrafficCar* after = manager->spawnAt(2, 320, TrafficCarKind::Bus);
        ASSERT_TRUE(after);
        check(c.later, after);
        sunObj.destroy();
        lamp.destroy();
        h.destroy();
        // Destroyed objects go at the end of a frame, so one is run before the next round builds
        // its own sun and handler, and before current() is expected to be null.
        engine::Engine::frame(0.02f);
    }
    EXPECT_EQ(TrafficGameplayHandler::current(), nullptr);
    EXPECT_EQ(TrafficGameplayHandler::parse("Night"), DayNight::Night);
    EXPECT_EQ(TrafficGameplayHandler::parse("night"), DayNight::Night);
    EXPECT_EQ(TrafficGameplayHandler::parse("Day"), DayNight::Day);
    EXPECT_EQ(TrafficGameplayHandler::parse(""), DayNight::Day);
}

}  // namespace
