// The AI driver on the test track: the waypoint loop, chasing, brake zones, barriers.
#include <string>
#include <vector>

#include "physics/vehicle_fixture.h"

using namespace engine;
using vehicle_testing::VehicleTest;

namespace {

// Puts computer-driven cars into a simulated world and judges them by where they go and how fast.
// The helpers bot and route build the car and its waypoints; the fixture's until and seconds then
// advance the simulation, so a changed setting shows its effect only after one of them has run. A
// negative result from until counts as running out of time. Some tests set the driver's sensor
// fields by hand, which isolates the reaction from the sensing.
class AITest : public VehicleTest {
protected:
    /// A computer-driven car on the track's loop (or on `route`).
    AIDriver& bot(Vec3 at, float yaw, WaypointsContainer* route, const std::string& name = "Bot", float maxspeed = 200) {
        // The aiDriver flag makes buildCar add the AIDriver that is fetched below. The route is
        // attached after the build, before the test next advances the simulation.
        CarSettings s;
        s.name = name;
        s.aiDriver = true;
        s.maxspeed = maxspeed;
        s.position = at;
        s.rotation = Quat::euler(0, yaw, 0);
        GameObject& g = buildCar(s);
        auto& ai = *g.getComponent<AIDriver>();
        ai.waypointsContainer = Ref<WaypointsContainer>(route);
        return ai;
    }
    // Relies on the driver and the controller sitting on the same object.
    static CarController& carOf(AIDriver& ai) { return *ai.gameObject().getComponent<CarController>(); }
    static float distance(Component& a, GameObject& b) {
        return Vec3::distance(a.transform().position(), b.transform().position());
    }
    /// A route object whose waypoints are new objects at `points`.
    WaypointsContainer& route(const std::vector<Vec3>& points) {
        GameObject& r = GameObject::create("Route");
        auto& wc = r.addComponent<WaypointsContainer>();
        for (Vec3 p : points) {
            // Each point becomes a child of the route object, created in driving order.
            GameObject& w = GameObject::create("Point", r.transform());
            w.transform().setPosition(p);
        }
        return wc;
    }
};

TEST_F(AITest, DrivesTheWholeWaypointLoopAndStaysOnIt) {
    AIDriver& ai = bot(test_track::loopStart(), test_track::loopHeading(), track.loop);
    CarController& c = carOf(ai);
    // The extremes start at their best values: 0 m off the loop and a roof pointing straight up,
    // which is 1.
    float worstOffLoop = 0, lowestRoof = 1, fastest = 0;
    // The condition also takes the measurements, so it samples the car each time until evaluates
    // it.
    float t = until([&] {
        Vec3 p = c.transform().position();
        // Outside the loop's rectangle (x -90..90, z -275..-185) by how much.
        float dx = std::max(std::fabs(p.x) - 90.0f, 0.0f);
        // The loop's centre is z = -230 with a half depth of 45. At z = -290 this gives 60 - 45 =
        // 15 m, which already fails the check below.
        float dz = std::max(std::fabs(p.z + 230.0f) - 45.0f, 0.0f);
        worstOffLoop = std::max(worstOffLoop, std::max(dx, dz));
        // The y part of the up vector is the cosine of the tilt, so staying above 0.9 means
        // leaning less than about 26 degrees.
        lowestRoof = std::min(lowestRoof, c.transform().up().y);
        fastest = std::max(fastest, c.speed());
        return ai.lap >= 2;
    }, 120);
    ASSERT_GE(t, 0) << "two laps; reached waypoint " << ai.currentWaypoint << " of lap " << ai.lap;
    EXPECT_EQ(ai.totalWaypointPassed, 2 * track.loop->count());
    EXPECT_LT(worstOffLoop, 15.0f) << "keeps to the route";
    EXPECT_GT(lowestRoof, 0.9f);
    EXPECT_GT(fastest, 90.0f) << "uses the straights";
    EXPECT_FALSE(ai.ignoreWaypointNow);
    EXPECT_TRUE(c.externalController) << "the AI drives from outside";
}

TEST_F(AITest, LimitSpeedHoldsTheMaximumSpeed) {
    AIDriver& ai = bot(test_track::loopStart(), test_track::loopHeading(), track.loop);
    ai.limitSpeed = true;
    ai.maximumSpeed = 50;
    CarController& c = carOf(ai);
    float fastest = 0;
    // The result is not used here; the lap check below catches a timeout.
    until([&] {
        fastest = std::max(fastest, c.speed());
        return ai.lap >= 1;
    }, 120);
    EXPECT_GE(ai.lap, 1);
    // The pair of bounds shows that the car holds about 50 km/h: 6 over is tolerated, and a
    // fastest speed of 42 or less would mean it never came near the limit.
    EXPECT_LT(fastest, 56.0f);
    EXPECT_GT(fastest, 42.0f);
}

/// Moves a kinematic box round a circle (or a line) at a set speed: a target that does not react.
class Mover : public Component {
public:
    // The circle's middle; not used when the radius is 0.
    Vec3 centre;
    float radius = 0, speed = 0;  // m, m/s; radius 0: straight along +z
    float angle = 0;
    void fixedUpdate() override {
        // Needs a Rigidbody on the same object, as the pointer is used without a check.
        Rigidbody* rb = gameObject().getComponent<Rigidbody>();
        float dt = Time::deltaTime();
        if (radius > 0) {
            // Arc length over radius gives the angle: 60 km/h is 16.7 m/s, which on 90 m is about
            // 0.19 radians per second.
            angle += speed / radius * dt;
            // At angle 0 this is the point radius metres before the centre along z, which is where
            // the test places the circling target, so there is no jump at the start.
            rb->movePosition(centre + Vec3{radius * std::sin(angle), 0, -radius * std::cos(angle)});
        } else {
            rb->movePosition(transform().position() + Vec3{0, 0, speed * dt});
        }
    }
};

TEST_F(AITest, PoliceCatchASlowerTarget) {
    struct Case {
        const char* name;
        float radius, kmh;
    };
    // A target circling at 60 km/h, and one fleeing in a straight line at 100 km/h.
    for (const Case& k : {Case{"circling", 90, 60}, Case{"fleeing", 0, 100}}) {
        // The second case needs a new world, or the first target and police car would still be in
        // it. The track is then built again.
        Engine::reset();
        track = test_track::build();
        GameObject& target = GameObject::create("Target");
        target.setTag("Player");
        Vec3 centre{0, 0.5f, 200};
        // The circling target starts at z = 110 and the fleeing one at z = 60, both straight ahead
        // of the police car at the origin.
        target.transform().setPosition(k.radius > 0 ? centre + Vec3{0, 0, -k.radius} : Vec3{0, 0.5f, 60});
        target.addComponent<BoxCollider>().setSize({1.8f, 1, 4.2f});
        // Kinematic, so a hit from the police car cannot push the target off its path.
        target.addComponent<Rigidbody>().setIsKinematic(true);
        auto& mover = target.addComponent<Mover>();
        mover.centre = centre;
        mover.radius = k.radius;
        // km/h to m/s: 100 becomes about 27.8.
        mover.speed = k.kmh / 3.6f;
        GameObject& routeObject = GameObject::create("WaypointsContainer");
        auto& wc = routeObject.addComponent<WaypointsContainer>();
        wc.target = Ref<GameObject>(target);
        AIDriver& police = bot({0, 0, 0}, 0, &wc, "Police");
        police.navigationMode = NavigationMode::ChaseTarget;
        police.gameObject().setTag("Police");
        // Measured between the objects' positions. The fleeing target has a 60 m lead, so closing
        // to 6 m within 40 s needs an average of about 1.4 m/s more than its 27.8.
        float t = until([&] { return distance(police, target) < 6.0f; }, 40);
        EXPECT_GE(t, 0) << k.name << ": caught";
        EXPECT_TRUE(police.ignoreWaypointNow) << k.name;
        EXPECT_EQ(police.currentTarget(), &target);
    }
}

TEST_F(AITest, ChasesTheNearestTaggedCarInItsZoneWithoutAContainerTarget) {
    CarSettings far, near;
    far.name = "FarPlayer";
    far.tag = "Player";
    // 300 m away, twice the detector radius set below; the other car is at 80 m.
    far.position = {300, 0, 0};
    near.name = "NearPlayer";
    near.tag = "Player";
    near.position = {0, 0, 80};
    GameObject& a = buildCar(far);
    GameObject& b = buildCar(near);
    // Neither car may be driven away, since the distances decide which one is the target.
    for (GameObject* g : {&a, &b}) g->getComponent<CarController>()->canControl = false;
    GameObject& routeObject = GameObject::create("WaypointsContainer");
    auto& wc = routeObject.addComponent<WaypointsContainer>();
    AIDriver& police = bot({0, 0, 0}, 0, &wc, "Police");
    police.navigationMode = NavigationMode::ChaseTarget;
    police.detectorRadius = 150;
    // Gives the detector time to fill targetsInZone before it is inspected.
    seconds(0.5f);
    ASSERT_EQ(police.targetsInZone.size(), 1u) << "only the car within 150 m";
    EXPECT_EQ(police.targetsInZone[0].get(), &b);
    EXPECT_EQ(police.currentTarget(), &b);
    EXPECT_GE(until([&] { return distance(police, b) < 6.0f; }, 20), 0);
}

TEST_F(AITest, BrakeZonesSlowTheDriverToTheirSpeed) {
    // Both waypoints lie beyond the zone, so reaching one is not what slows the car inside it.
    auto& r = route({{0, 0, 450}, {0, 0, 900}});
    GameObject& zoneObject = GameObject::create("BrakeZone");
    zoneObject.transform().setPosition({0, 1, 330});
    auto& box = zoneObject.addComponent<BoxCollider>();
    box.setIsTrigger(true);
    // 120 m long around z = 330, so the zone covers z from 270 to 390.
    box.setSize({20, 3, 120});
    zoneObject.addComponent<BrakeZone>();  // 50 km/h
    AIDriver& ai = bot(test_track::stripStart(), 0, &r);
    CarController& c = carOf(ai);
    // Still 70 m short of the zone.
    ASSERT_GE(until([&] { return c.transform().position().z > 200; }, 30), 0);
    EXPECT_GT(c.speed(), 90) << "fast before the zone";
    // 90 m into the zone, which leaves room for braking, with 30 m still to go.
    until([&] { return c.transform().position().z > 360; }, 10);
    EXPECT_LT(c.speed(), 56) << "slowed in the zone";
    EXPECT_GT(c.speed(), 40) << "to its speed, not to a halt";
    // 5 m past the end, followed by three seconds to pick up speed again.
    until([&] { return c.transform().position().z > 395; }, 10);
    seconds(3);
    EXPECT_GT(c.speed(), 80) << "and speeds up after it";
}

TEST_F(AITest, DisabledOrRemovedDriverLeavesTheCarStanding) {
    AIDriver& ai = bot(test_track::loopStart(), test_track::loopHeading(), track.loop);
    CarController& c = carOf(ai);
    seconds(4);
    // The car must be moving first, or the stop below would prove nothing.
    ASSERT_GT(c.speed(), 40);
    ai.setEnabled(false);
    EXPECT_GE(until([&] { return c.speed() < 0.5f; }, 10), 0);
    EXPECT_FLOAT_EQ(c.handbrakeInput, 1);
    // A standing car must also stay put: less than 5 cm in two seconds.
    Vec3 p = c.transform().position();
    seconds(2);
    EXPECT_LT(Vec3::distance(p, c.transform().position()), 0.05f);
    ai.setEnabled(true);
    seconds(3);
    EXPECT_GT(c.speed(), 20) << "drives again when enabled";
    // ai must not be used after this. c belongs to the car, which remains.
    ai.destroy();
    EXPECT_GE(until([&] { return c.speed() < 0.5f; }, 10), 0) << "a destroyed driver leaves it standing too";
}

TEST_F(AITest, BacksOutFromABarrierAndFindsItsWayAround) {
    // The wall stands between the car and its waypoint.
    auto& r = route({{120, 0, 160}, {120, 0, 400}});
    // Starts at z = 76, with the first waypoint at z = 160 behind the wall.
    AIDriver& ai = bot({120, 0, 76}, 0, &r);
    CarController& c = carOf(ai);
    ai.barrierCollision = true;  // as the barrier sensor reports it
    seconds(0.3f);
    EXPECT_EQ(c.direction, -1) << "backs out";
    // Taken while the car is already reversing; one second later it must be more than a metre
    // further back.
    float z = c.transform().position().z;
    seconds(1);
    EXPECT_LT(c.transform().position().z, z - 1);
    // Set by hand above, so it is cleared by hand to let the car go forward again.
    ai.barrierCollision = false;
    EXPECT_GE(until([&] { return ai.totalWaypointPassed >= 1; }, 40), 0) << "and gets round the wall to its waypoint";
}

TEST_F(AITest, ADriverDrivesTheSameWhateverElseTheGameMadeBefore) {
    // The run up to the wall: its rays see the wall, so the steps they are cast on shape the
    // line. Objects made before the car (by any other screen) must not change that.
    auto runUp = [this](int objectsBefore) {
        Engine::reset();
        VehiclePackage::install();
        track = test_track::build();
        // Made before the car, because objects created earlier are what might shift the steps on
        // which its rays are cast.
        for (int i = 0; i < objectsBefore; ++i) GameObject::create("Unrelated");
        auto& r = route({{120, 0, 160}, {120, 0, 400}});
        AIDriver& ai = bot(test_track::wallRunUp(), 0, &r);
        seconds(6);
        return ai.transform().position();
    };
    const Vec3 first = runUp(0);
    // Cars that never moved would also end in equal places, so the first run must cover more than
    // 20 m.
    ASSERT_GT(Vec3::distance(first, test_track::wallRunUp()), 20.0f) << "the car drove";
    for (int k = 1; k <= 4; ++k) {
        const Vec3 p = runUp(k);
        // Compared exactly, with no tolerance: a ray cast on a different step may move the car
        // only slightly.
        EXPECT_EQ(p.x, first.x) << k << " objects before";
        EXPECT_EQ(p.z, first.z) << k << " objects before";
    }
}

TEST_F(AITest, CollisionPointSteersAwayFromItsSide) {
    auto& r = route({{0, 0, 600}});
    AIDriver& ai = bot(test_track::stripStart(), 0, &r);
    CarController& c = carOf(ai);
    // Without smoothing the steering can answer within the 0.1 s allowed below.
    ai.smoothedSteer = false;
    seconds(1);
    ai.collisionPoint = "FrontLeftPoint";
    seconds(0.1f);
    EXPECT_GT(c.steerInput, 0.3f) << "a barrier on the left: steer right";
    // A side point instead of a front one, and on the right, so the sign of the steering must
    // flip.
    ai.collisionPoint = "RightSide";
    seconds(0.1f);
    EXPECT_LT(c.steerInput, -0.3f);
    ai.collisionPoint = "";
    seconds(0.5f);
    EXPECT_NEAR(c.steerInput, 0.0f, 0.2f);
}

}  // namespace
