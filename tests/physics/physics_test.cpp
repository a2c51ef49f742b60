// Rigid bodies, colliders, contact and trigger events, layers and ray casts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/physics.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

/// Writes every contact hook it receives as "<object>:<Hook>:<other object>".
class ContactLog : public Component {
public:
    // Keeps a pointer, not a copy, so the list must outlive every step in which the component can
    // still hear a contact. Several loggers may share one list, which then holds both sides of a
    // contact in order of delivery.
    explicit ContactLog(std::vector<std::string>* out) : out_(out) {}
    // Only an enter stores its impulse and collision; later stays and the exit leave them as they
    // are, so a test can look at the first hit long afterwards.
    void onCollisionEnter(const Collision& c) override { add("CollisionEnter", c.gameObject()); lastImpulse = c.impulse; lastCollision = c; }
    void onCollisionStay(const Collision& c) override { add("CollisionStay", c.gameObject()); }
    void onCollisionExit(const Collision& c) override { add("CollisionExit", c.gameObject()); }
    void onTriggerEnter(Collider& o) override { add("TriggerEnter", o.gameObject()); }
    void onTriggerStay(Collider& o) override { add("TriggerStay", o.gameObject()); }
    void onTriggerExit(Collider& o) override { add("TriggerExit", o.gameObject()); }
    Vec3 lastImpulse;
    Collision lastCollision;

private:
    // The receiver's name comes first and the other object's last, so the two sides of one contact
    // give two different entries.
    void add(const char* hook, GameObject& other) {
        out_->push_back(gameObject().name() + ":" + hook + ":" + other.name());
    }
    std::vector<std::string>* out_;
};

// Counts entries equal to the whole text; a comparison that holds adds 1.
// "Box:CollisionEnter:Ground" does not count "Ground:CollisionEnter:Box".
int count(const std::vector<std::string>& log, const std::string& entry) {
    int n = 0;
    for (auto& e : log) n += e == entry;
    return n;
}

class PhysicsTest : public testing_support::EngineTest {
protected:
    /// A 200 x 1 x 200 m static slab whose top is at y = 0.
    GameObject& ground(const std::string& name = "Ground") {
        GameObject& g = GameObject::create(name);
        // The slab is 1 m thick, so a centre at -0.5 puts its top at 0, and a cube at rest on it
        // has its origin at 0.5.
        g.transform().setPosition({0, -0.5f, 0});
        // Without a Rigidbody the collider is static: it carries other bodies but does not fall
        // itself.
        g.addComponent<BoxCollider>().setSize({200, 1, 200});
        return g;
    }
    /// A dynamic 1 m cube of `mass` kg at `pos`.
    GameObject& cube(const std::string& name, Vec3 pos, float mass = 1.0f) {
        GameObject& g = GameObject::create(name);
        g.transform().setPosition(pos);
        g.addComponent<BoxCollider>();
        g.addComponent<Rigidbody>().setMass(mass);
        return g;
    }
    // Turns seconds into frames of 0.02 s, one physics step each: 0.5 s is 25 frames. Rounding
    // keeps a product just under a whole number from losing a frame.
    static void seconds(float s) { frames(static_cast<int>(std::lround(s * 50)), 0.02f); }
};

// ---- bodies --------------------------------------------------------------------------------------

TEST_F(PhysicsTest, BodiesFallOnlyWhileTimeRunsAndRestOnTheGround) {
    ground();
    GameObject& box = cube("Box", {0, 5, 0});
    // Frames still run at time scale 0, so this shows that frames alone do not advance the
    // simulation.
    Time::setTimeScale(0);
    seconds(1);
    EXPECT_FLOAT_EQ(box.transform().position().y, 5.0f) << "no step may run at time scale 0";
    EXPECT_EQ(Physics::stepCount(), 0);
    Time::setTimeScale(1);
    seconds(0.5f);
    float y = box.transform().position().y;
    // Free fall over half a second is 0.5 x 9.81 x 0.25 = 1.23 m. The test asks for 80 percent of
    // that, y below about 4.02, to leave room for the stepwise integration.
    EXPECT_LT(y, 5.0f - 0.5f * 9.81f * 0.25f * 0.8f) << "falls under gravity";
    seconds(3);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.05f) << "rests on the slab";
    EXPECT_LT(box.getComponent<Rigidbody>()->velocity().length(), 0.05f);
}

// Drops one body of each collider shape side by side and compares their resting heights, which
// shows whether a shape's size and origin are taken as meant.
TEST_F(PhysicsTest, ShapesRestAtTheirHeight) {
    ground();
    struct Case {
        const char* name;
        float expectedY;  // of the object's origin, resting on y = 0
    };
    // The expected heights are half of each shape's height: the capsule's 2 m counts its round
    // ends, and the hull is 0.5 m high.
    std::vector<Case> cases = {{"sphere", 0.5f}, {"capsule", 1.0f}, {"hull", 0.25f}, {"box", 0.5f}};
    float x = -30;
    for (auto& c : cases) {
        GameObject& g = GameObject::create(c.name);
        g.transform().setPosition({x, 3, 0});
        // Places the bodies at x = -30, -10, 10 and 30, far enough apart not to touch.
        x += 20;
        std::string n = c.name;
        if (n == "sphere") g.addComponent<SphereCollider>().setRadius(0.5f);
        if (n == "capsule") {
            auto& cap = g.addComponent<CapsuleCollider>();
            cap.setRadius(0.4f);
            cap.setHeight(2.0f);
        }
        if (n == "hull") {
            auto& m = g.addComponent<MeshCollider>();
            // A 2 x 0.5 x 1 block given by its corners.
            std::vector<Vec3> v;
            // The three low bits of i choose the sign on each axis, which gives all eight corners.
            // For i = 5 (binary 101) the corner is (1, -0.25, 0.5).
            for (int i = 0; i < 8; ++i) v.push_back({i & 1 ? 1.0f : -1.0f, i & 2 ? 0.25f : -0.25f, i & 4 ? 0.5f : -0.5f});
            // No triangles are given: the convex shape comes from the points alone.
            m.setMesh(v, {});
            m.setConvex(true);
        }
        if (n == "box") g.addComponent<BoxCollider>();
        g.addComponent<Rigidbody>().setMass(5);
    }
    seconds(4);
    for (auto& c : cases) {
        // Looked up by name, since the references from the first loop are gone; the names in the
        // table must therefore be unique in the scene.
        GameObject* g = GameObject::find(c.name);
        ASSERT_TRUE(g);
        EXPECT_NEAR(g->transform().position().y, c.expectedY, 0.06f) << c.name;
    }
}

TEST_F(PhysicsTest, StaticTriangleMeshCarriesABody) {
    GameObject& floor = GameObject::create("MeshFloor");
    auto& mesh = floor.addComponent<MeshCollider>();
    // Both triangles are wound so that the cross product of their edges points up. They share the
    // diagonal from corner 0 to corner 2, and the box comes down right on that seam at the origin.
    mesh.setMesh({{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20}}, {0, 2, 1, 0, 3, 2});
    GameObject& box = cube("Box", {0, 2, 0});
    seconds(3);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.06f);
}

// Takes one body through impulse, spin, kinematic and back to dynamic. Each stage starts from
// where the last one left the body, so the order of the stages matters.
TEST_F(PhysicsTest, VelocityMassImpulseAndKinematicSwitch) {
    GameObject& g = cube("Box", {0, 10, 0}, 4.0f);
    auto& rb = *g.getComponent<Rigidbody>();
    // Without gravity the motion is the impulse's alone, so the distance after a second can be
    // compared with the speed.
    rb.setUseGravity(false);
    rb.addForce({8, 0, 0}, ForceMode::Impulse);  // 8 N s on 4 kg
    // Read before any step has run: an impulse changes the velocity at once, here by 8 / 4 = 2
    // m/s.
    EXPECT_NEAR(rb.velocity().x, 2.0f, 1e-4f);
    seconds(1);
    EXPECT_NEAR(g.transform().position().x, 2.0f, 0.05f);
    rb.setAngularVelocity({0, 1, 0});
    seconds(0.5f);
    // One radian a second for half a second is about 28.6 degrees; 20 leaves a margin.
    EXPECT_GT(g.transform().eulerAngles().y, 20.0f) << "a positive rate about y turns it towards right";

    rb.setIsKinematic(true);
    Vec3 held = g.transform().position();
    // Turned on while the body is kinematic, to show that it has no effect there, and left on for
    // the fall at the end.
    rb.setUseGravity(true);
    seconds(1);
    EXPECT_TRUE(g.transform().position() == held) << "a kinematic body ignores gravity and keeps its pose";
    g.transform().setPosition({5, 10, 0});
    seconds(0.1f);
    EXPECT_TRUE(g.transform().position() == (Vec3{5, 10, 0})) << "and follows its transform";
    rb.setIsKinematic(false);
    EXPECT_LT(rb.velocity().length(), 1e-4f) << "switching back starts from rest";
    // From rest, half a second of falling is about 1.2 m, which takes the body from 10 to below 9.
    seconds(0.5f);
    EXPECT_LT(g.transform().position().y, 9.0f) << "then falls";
}

// The body object has no collider of its own, so the default centre has to come from the child's
// box 2 m to the side.
TEST_F(PhysicsTest, CentreOfMassDefaultsToTheCollidersAndCanBeMoved) {
    GameObject& g = GameObject::create("Body");
    g.transform().setPosition({0, 10, 0});
    GameObject& child = GameObject::create("Offset", g.transform());
    child.transform().setLocalPosition({2, 0, 0});
    child.addComponent<BoxCollider>();
    auto& rb = g.addComponent<Rigidbody>();
    rb.setUseGravity(false);
    // No step has run yet; this brings the new objects' places into the physics before the centre
    // is read.
    Physics::syncTransforms();
    EXPECT_TRUE(rb.centerOfMass() == (Vec3{2, 0, 0}));
    EXPECT_TRUE(rb.worldCenterOfMass() == (Vec3{2, 10, 0}));
    // Given in the body's own space: the object at (0, 10, 0) plus (0, -1, 0) gives the world
    // centre (0, 9, 0).
    rb.setCenterOfMass({0, -1, 0});
    EXPECT_TRUE(rb.worldCenterOfMass() == (Vec3{0, 9, 0}));
    EXPECT_TRUE(g.transform().position() == (Vec3{0, 10, 0})) << "moving the centre of mass does not move the object";
    // A push through the centre of mass moves without turning.
    rb.addForceAtPosition({0, 0, 10}, rb.worldCenterOfMass(), ForceMode::Impulse);
    seconds(0.5f);
    EXPECT_LT(rb.angularVelocity().length(), 1e-4f);
    EXPECT_GT(g.transform().position().z, 1.0f);
}

// A kinematic body driven by movePosition must shove a dynamic one along instead of passing
// through it or being held up by it.
TEST_F(PhysicsTest, KinematicMovePushesDynamicBodies) {
    ground();
    GameObject& pusher = GameObject::create("Pusher");
    pusher.transform().setPosition({-3, 0.5f, 0});
    pusher.addComponent<BoxCollider>();
    auto& rb = pusher.addComponent<Rigidbody>();
    rb.setIsKinematic(true);
    GameObject& box = cube("Box", {0, 0.5f, 0});
    seconds(0.5f);
    for (int i = 0; i < 100; ++i) {
        // The move is asked for step by step, with one frame after each. A hundred moves of 0.04 m
        // take the pusher from -3 to 1, closing the 2 m gap between the two cubes on the way.
        rb.movePosition(pusher.transform().position() + Vec3{0.04f, 0, 0});  // 2 m/s
        frames(1, 0.02f);
    }
    EXPECT_NEAR(pusher.transform().position().x, 1.0f, 0.01f);
    EXPECT_GT(box.transform().position().x, 1.4f) << "pushed ahead of the pusher";
}

// ---- collision events ------------------------------------------------------------------------

TEST_F(PhysicsTest, CollisionEnterStayExitReachBothSidesWithTheImpulse) {
    std::vector<std::string> log;
    // Floor and box each carry a logger writing to the same list, which is how one landing can be
    // checked from both sides.
    GameObject& floor = ground();
    floor.setTag("Terrain");
    floor.setLayer(12);
    floor.addComponent<ContactLog>(&log);
    GameObject& box = cube("Box", {0, 3, 0}, 2.0f);
    auto& boxLog = box.addComponent<ContactLog>(&log);
    // Stops in the first frame that has the entry, so the checks see the landing itself; the limit
    // of 200 frames, 4 s, ends the wait if it never comes.
    ASSERT_TRUE(Engine::runUntil([&] { return count(log, "Box:CollisionEnter:Ground") == 1; }, 200, 0.02f));
    EXPECT_EQ(count(log, "Ground:CollisionEnter:Box"), 1) << "both bodies of a collision get it";
    // Falling about 2.5 m: about 7 m/s stopped on 2 kg, so the first impulse is about 14 N s upwards.
    EXPECT_GT(boxLog.lastImpulse.y, 8.0f);
    EXPECT_LT(boxLog.lastImpulse.y, 20.0f);
    EXPECT_EQ(boxLog.lastCollision.gameObject().tag(), "Terrain");
    EXPECT_EQ(boxLog.lastCollision.gameObject().layer(), floor.layer());
    EXPECT_FALSE(boxLog.lastCollision.rigidbody) << "the slab is static";
    EXPECT_FALSE(boxLog.lastCollision.contacts.empty());
    EXPECT_GT(boxLog.lastCollision.contacts[0].normal.y, 0.9f) << "contact normals point towards the receiver";
    // These 25 steps at rest must bring a stay nearly each time; at least 10 are asked for, so the
    // exact count does not matter.
    seconds(0.5f);
    EXPECT_GE(count(log, "Box:CollisionStay:Ground"), 10);
    // At 8 m/s upwards the box is in the air for about 1.6 s, so after 0.3 s it has left the floor
    // and cannot have landed again. One exit is the whole story.
    box.getComponent<Rigidbody>()->setVelocity({0, 8, 0});
    seconds(0.3f);
    EXPECT_EQ(count(log, "Box:CollisionExit:Ground"), 1);
    EXPECT_EQ(count(log, "Ground:CollisionExit:Box"), 1);
}

// Throws the same 10 kg box at a wall at rising speeds and adds up the impulses. They have to
// follow mass times speed and grow from one throw to the next.
TEST_F(PhysicsTest, ImpulseGrowsWithTheSpeedOfTheHit) {
    // Table of head-on hits into a heavy static wall: the impulse is about mass x speed.
    GameObject& wall = GameObject::create("Wall");
    wall.transform().setPosition({0, 0, 10});
    wall.addComponent<BoxCollider>().setSize({20, 20, 1});
    float lastImpulse = 0;
    for (float speed : {5.0f, 10.0f, 20.0f}) {
        std::vector<std::string> log;
        GameObject& box = cube("Box", {0, 0, 0}, 10.0f);
        auto& rb = *box.getComponent<Rigidbody>();
        // Keeps the flight straight and level, so the whole speed meets the wall head on.
        rb.setUseGravity(false);
        rb.setVelocity({0, 0, speed});
        float total = 0;
        // Stopping can take more than one step, so the impulse of the stays is added to that of
        // the enter.
        struct Sum : Component {
            float* total;
            explicit Sum(float* t) : total(t) {}
            void onCollisionEnter(const Collision& c) override { *total += c.impulse.length(); }
            void onCollisionStay(const Collision& c) override { *total += c.impulse.length(); }
        };
        box.addComponent<Sum>(&total);
        // The faces are 9 m apart, so the slowest box arrives after 1.8 s, just inside this time.
        seconds(2.0f);
        // At 5 m/s the momentum is 50, so the sum must lie between 40 and 110. A dead stop gives
        // about 50 and a full bounce about 100, and both are accepted.
        EXPECT_GT(total, 10.0f * speed * 0.8f) << speed;
        EXPECT_LT(total, 10.0f * speed * 2.2f) << speed;
        EXPECT_GT(total, lastImpulse);
        lastImpulse = total;
        // The box holds a pointer to this pass's total and stands in the way of the next throw, so
        // it has to be gone before the pass ends; the extra frame completes the destruction.
        box.destroy();
        frames(1, 0.02f);
    }
}

// The car's object has the Rigidbody and its child has the collider. A contact of that collider
// must be reported on both objects, once each.
TEST_F(PhysicsTest, EventsGoToTheBodyObjectAndTheColliderObject) {
    std::vector<std::string> log;
    ground();
    GameObject& car = GameObject::create("Car");
    car.transform().setPosition({0, 2, 0});
    car.addComponent<Rigidbody>();
    car.addComponent<ContactLog>(&log);
    GameObject& body = GameObject::create("CarBody", car.transform());
    body.addComponent<BoxCollider>();
    body.addComponent<ContactLog>(&log);
    seconds(1.5f);
    EXPECT_EQ(count(log, "Car:CollisionEnter:Ground"), 1);
    EXPECT_EQ(count(log, "CarBody:CollisionEnter:Ground"), 1);
}

// ---- triggers --------------------------------------------------------------------------------------

TEST_F(PhysicsTest, TriggerEnterStayExitWithTheOtherObject) {
    std::vector<std::string> log;
    ground();
    GameObject& zone = GameObject::create("Coin");
    zone.transform().setPosition({0, 1, 0});
    auto& zc = zone.addComponent<BoxCollider>();
    zc.setIsTrigger(true);
    zc.setSize({2, 2, 2});
    zone.addComponent<ContactLog>(&log);
    // A static trigger never reports static colliders (the slab it overlaps).
    seconds(0.2f);
    EXPECT_TRUE(log.empty());

    GameObject& car = cube("Player", {-6, 0.5f, 0}, 1.0f);
    car.setTag("Player");
    car.addComponent<ContactLog>(&log);
    auto& rb = *car.getComponent<Rigidbody>();
    // At 0.08 m a frame the 12 m take about 150 frames; the cap of 200 ends the loop if something
    // blocks the car.
    for (int i = 0; i < 200 && car.transform().position().x < 6; ++i) {
        // The sideways speed is set anew before each step so that friction cannot slow the car,
        // while the vertical speed is passed on so that gravity keeps working.
        rb.setVelocity({4, rb.velocity().y, 0});
        frames(1, 0.02f);
    }
    EXPECT_EQ(count(log, "Coin:TriggerEnter:Player"), 1);
    EXPECT_EQ(count(log, "Player:TriggerEnter:Coin"), 1) << "both sides hear of a trigger";
    // Zone and car overlap along 2 + 1 = 3 m of travel, about 37 steps at 0.08 m, so 10 stays is a
    // low bar.
    EXPECT_GE(count(log, "Coin:TriggerStay:Player"), 10);
    EXPECT_EQ(count(log, "Coin:TriggerExit:Player"), 1);
    EXPECT_EQ(count(log, "Player:TriggerExit:Coin"), 1);
    EXPECT_EQ(count(log, "Player:CollisionEnter:Coin"), 0) << "a trigger never blocks";
}

// A trigger on a child object must travel with the car, report what it meets on the way and say
// nothing about the car that carries it.
TEST_F(PhysicsTest, TriggerOnABodyFollowsItAndIgnoresItsOwnBody) {
    std::vector<std::string> log;
    ground();
    GameObject& car = cube("Car", {0, 0.5f, 0});
    GameObject& front = GameObject::create("Front", car.transform());
    front.transform().setLocalPosition({0, 0, 1});
    auto& t = front.addComponent<BoxCollider>();
    t.setIsTrigger(true);
    // The trigger spans 0.75 to 1.25 m ahead of the car's centre, clear of the cube's front at
    // 0.5, and 0.25 to 0.75 m above the ground.
    t.setSize({1, 0.5f, 0.5f});
    front.addComponent<ContactLog>(&log);
    GameObject& post = GameObject::create("barrier");
    post.transform().setPosition({0, 0.5f, 8});
    post.addComponent<BoxCollider>().setSize({4, 1, 0.2f});
    auto& rb = *car.getComponent<Rigidbody>();
    seconds(0.3f);
    // Checked before the drive, with time enough for the trigger to have reported its own car.
    EXPECT_EQ(count(log, "Front:TriggerEnter:Car"), 0);
    // The trigger reaches the barrier after about 6.65 m and is through it after 7.35 m, just
    // before the car's front hits at 7.4 m. At 0.06 m a step that is 11 or 12 steps of overlap, in
    // a single pass.
    for (int i = 0; i < 150; ++i) {
        rb.setVelocity({0, rb.velocity().y, 3});
        frames(1, 0.02f);
    }
    EXPECT_EQ(count(log, "Front:TriggerEnter:barrier"), 1) << "the trigger on the car met the barrier";
    EXPECT_GE(count(log, "Front:TriggerStay:barrier"), 5);
}

// Changes one trigger after another on a shared body (layer, removal, local move, body move) and
// checks that the others keep their contacts. The stages build on each other, and the log is
// cleared before the frames of a stage so that old entries do not count.
TEST_F(PhysicsTest, TriggersOnABodyEachReportTheirOwnOverlapsThroughChanges) {
    // A body held in the air with three triggers round it, two on one layer and one on
    // another, each over a post of its own.
    std::vector<std::string> log;
    GameObject& car = cube("Car", {0, 5, 0});
    // Kinematic, so the car stays at its height and the posts stay inside their triggers without
    // anything having to carry it.
    car.getComponent<Rigidbody>()->setIsKinematic(true);
    struct Zone {
        const char* name;
        Vec3 at;
        int layer;
    };
    const Zone zones[] = {{"Left", {-2, 0, 0}, 0}, {"Right", {2, 0, 0}, 0}, {"Front", {0, 0, 2}, 9}};
    for (const Zone& z : zones) {
        GameObject& g = GameObject::create(z.name, car.transform());
        g.setLayer(z.layer);
        g.transform().setLocalPosition(z.at);
        g.addComponent<BoxCollider>().setIsTrigger(true);
        g.addComponent<ContactLog>(&log);
        GameObject& post = GameObject::create(std::string("Post") + z.name);
        // The post is placed at the trigger's world position but is not a child of the car, so it
        // stays behind when the car moves.
        post.transform().setPosition(Vec3{0, 5, 0} + z.at);
        post.addComponent<BoxCollider>().setSize({0.5f, 0.5f, 0.5f});
    }
    // Picks the entries received by one trigger. The colon in the prefix makes the name match as a
    // whole, and the order of delivery is kept.
    auto entries = [&](const std::string& zone) {
        std::vector<std::string> out;
        for (auto& e : log)
            if (e.rfind(zone + ":", 0) == 0) out.push_back(e);
        return out;
    };
    frames(3, 0.02f);
    for (const Zone& z : zones) {
        std::string post = std::string("Post") + z.name;
        EXPECT_EQ(count(log, std::string(z.name) + ":TriggerEnter:" + post), 1) << z.name;
        for (auto& e : entries(z.name)) EXPECT_NE(e.find(post), std::string::npos) << "only its own post: " << e;
    }

    // A ray meets a trigger on the body as that trigger, unless it passes through triggers.
    RaycastHit hit;
    // The trigger's top is at 5.5 and the post's at 5.25, so a ray from above meets the trigger
    // first and finds the post once triggers are ignored.
    ASSERT_TRUE(Physics::raycast({-2, 9, 0}, Vec3::down(), hit, 10));
    EXPECT_EQ(hit.gameObject()->name(), "Left");
    ASSERT_TRUE(Physics::raycast({-2, 9, 0}, Vec3::down(), hit, 10, Physics::DefaultRaycastLayers, QueryTriggers::Ignore));
    EXPECT_EQ(hit.gameObject()->name(), "PostLeft");

    // The front trigger's layer stops meeting the posts' layer: it leaves its post, the others
    // stay where they are.
    Physics::ignoreLayerCollision(9, 0);
    log.clear();
    // Two frames are two steps, which is why the triggers that nobody touched must show exactly
    // two stays below.
    frames(2, 0.02f);
    EXPECT_EQ(count(log, "Front:TriggerExit:PostFront"), 1);
    EXPECT_EQ(count(log, "Left:TriggerStay:PostLeft"), 2);
    EXPECT_EQ(count(log, "Right:TriggerStay:PostRight"), 2);
    EXPECT_EQ(count(log, "Left:TriggerEnter:PostLeft") + count(log, "Left:TriggerExit:PostLeft"), 0);

    // One trigger goes: the one left over keeps its post without a new enter.
    GameObject::find("Right")->getComponent<BoxCollider>()->destroy();
    log.clear();
    frames(2, 0.02f);
    // Empty also means no exit: a destroyed trigger ends its contact without a word.
    EXPECT_EQ(entries("Right"), std::vector<std::string>{});
    EXPECT_EQ(count(log, "Left:TriggerStay:PostLeft"), 2);
    EXPECT_EQ(count(log, "Left:TriggerEnter:PostLeft"), 0);

    // A trigger moved on its body leaves its post, and meets it again when it comes back.
    Transform& left = GameObject::find("Left")->transform();
    // Just the trigger's local place changes while the body stays put, so the physics has to
    // notice a move inside the body.
    left.setLocalPosition({-2, 0, 6});
    log.clear();
    frames(2, 0.02f);
    EXPECT_EQ(count(log, "Left:TriggerExit:PostLeft"), 1);
    left.setLocalPosition({-2, 0, 0});
    log.clear();
    frames(2, 0.02f);
    EXPECT_EQ(count(log, "Left:TriggerEnter:PostLeft"), 1);

    // The triggers follow the body.
    car.transform().setPosition({0, 5, 10});
    log.clear();
    frames(2, 0.02f);
    EXPECT_EQ(count(log, "Left:TriggerExit:PostLeft"), 1);
    // A ray at the new place confirms that the trigger came along, and did not merely lose its
    // post.
    ASSERT_TRUE(Physics::raycast({-2, 9, 10}, Vec3::down(), hit, 10));
    EXPECT_EQ(hit.gameObject()->name(), "Left");
}

// ---- safety of handlers -----------------------------------------------------------------------------

// Components that each override some of the contact handlers, to show every handler reaches
// the components whose classes (or base classes) define it.
class HearsCollisionEnter : public Component {
public:
    explicit HearsCollisionEnter(std::vector<std::string>* out) : out_(out) {}
    void onCollisionEnter(const Collision& c) override { out_->push_back("enter-only:CollisionEnter:" + c.gameObject().name()); }

private:
    std::vector<std::string>* out_;
};
class HearsTriggerStay : public Component {
public:
    // Holds the shared log by pointer, so the list has to outlive the component's last contact.
    explicit HearsTriggerStay(std::vector<std::string>* out) : out_(out) {}
    void onTriggerStay(Collider& o) override { out_->push_back(label + ":TriggerStay:" + o.gameObject().name()); }
    // Used as the prefix of the entries, so a derived class that shares this handler can still be
    // told apart in the log.
    std::string label = "stay-only";

private:
    std::vector<std::string>* out_;
};
/// Overrides nothing itself: its handler is its base class's.
class InheritsTriggerStay : public HearsTriggerStay {
public:
    // The label is changed in the constructor's body, after the base class has given it its
    // default.
    explicit InheritsTriggerStay(std::vector<std::string>* out) : HearsTriggerStay(out) { label = "inherited"; }
    void update() override {}
};
class HearsCollisionExit : public Component {
public:
    explicit HearsCollisionExit(std::vector<std::string>* out) : out_(out) {}
    void onCollisionExit(const Collision& c) override { out_->push_back("exit-only:CollisionExit:" + c.gameObject().name()); }

private:
    std::vector<std::string>* out_;
};
/// On its first collision adds a full listener to its own object.
class AddsAListener : public Component {
public:
    explicit AddsAListener(std::vector<std::string>* out) : out_(out) {}
    void onCollisionEnter(const Collision&) override {
        // The guard keeps later collisions from adding another listener. The component is added
        // while a collision is being delivered, so the delivery has to cope with a list of
        // components that grows under it.
        if (!added) added = &gameObject().addComponent<ContactLog>(out_);
    }
    // Stays null until the first collision, which lets the test tell that the box has landed.
    ContactLog* added = nullptr;

private:
    std::vector<std::string>* out_;
};

// One box carries a component for each kind of handler and goes through landing, resting and being
// lifted away. The log is then held against a table of how often each entry may occur.
TEST_F(PhysicsTest, EachContactHandlerReachesTheComponentsThatDefineIt) {
    std::vector<std::string> log;
    ground();
    GameObject& zone = GameObject::create("Zone");
    zone.transform().setPosition({0, 0.5f, 0});
    auto& zc = zone.addComponent<BoxCollider>();
    zc.setIsTrigger(true);
    zc.setSize({4, 1, 4});
    // The box starts half inside the zone, whose top is at 1, and falls half a metre to the ground
    // without leaving it; trigger stays therefore run from the start.
    GameObject& box = cube("Box", {0, 1.0f, 0});
    box.addComponent<HearsCollisionEnter>(&log);
    box.addComponent<InheritsTriggerStay>(&log);
    box.addComponent<HearsCollisionExit>(&log);
    auto& adder = box.addComponent<AddsAListener>(&log);
    // A child object without a collider of its own is neither side of the contacts.
    GameObject& child = GameObject::create("BoxChild", box.transform());
    // A trigger handler on the child would write "stay-only", a prefix that the last loop does not
    // accept.
    child.addComponent<HearsTriggerStay>(&log);
    seconds(1.0f);
    ASSERT_NE(adder.added, nullptr) << "the box landed";
    // One move ends both the contact with the ground and the overlap with the zone, so both exits
    // come from the same lift.
    box.transform().setPosition({0, 30, 0});  // lifted off the ground and out of the zone
    seconds(0.1f);

    // Bounds instead of exact counts: stays depend on how many steps the fall takes, while enters
    // and exits have least equal to most.
    struct Expect {
        const char* entry;
        int least, most;
    };
    const Expect table[] = {
        {"enter-only:CollisionEnter:Ground", 1, 1},
        {"inherited:TriggerStay:Zone", 10, 1000},
        {"exit-only:CollisionExit:Ground", 1, 1},
        // Added while the entry was being delivered: it hears the contact from the next step.
        {"Box:CollisionEnter:Ground", 0, 0},
        {"Box:CollisionStay:Ground", 10, 1000},
        {"Box:CollisionExit:Ground", 1, 1},
        {"Box:TriggerExit:Zone", 1, 1},
    };
    for (const Expect& e : table) {
        int n = count(log, e.entry);
        EXPECT_GE(n, e.least) << e.entry;
        EXPECT_LE(n, e.most) << e.entry;
    }
    // Nothing else reaches the single-handler components, and the child hears nothing.
    for (const std::string& entry : log) {
        // rfind with position 0 asks whether the entry begins with the text. Accepted are the
        // three single-handler labels and the box's late listener.
        bool fromSingle = entry.rfind("enter-only:", 0) == 0 || entry.rfind("exit-only:", 0) == 0 ||
                          entry.rfind("inherited:", 0) == 0 || entry.rfind("Box:", 0) == 0;
        EXPECT_TRUE(fromSingle) << entry;
    }
}

/// Counts trigger entries (into a counter that outlives it); destroys its own object on the
/// first, as a coin does.
class DestroyOnEnter : public Component {
public:
    // The counter belongs to the test, because the component is gone by the time the count is
    // read.
    explicit DestroyOnEnter(int* entered) : entered_(entered) {}
    void onTriggerEnter(Collider&) override {
        ++*entered_;
        // Called from inside the object's own handler. The object lives until the end of the
        // frame, so the handler can finish.
        gameObject().destroy();
    }

private:
    int* entered_;
};

/// Destroys every object tagged "Coin" when it touches the first one (a magnet pickup).
class Magnet : public Component {
public:
    void onTriggerEnter(Collider& other) override {
        ++entered;
        // Also dooms the coin being reported, and coins whose own entries from the same step are
        // still waiting to be delivered.
        for (GameObject* g : GameObject::findGameObjectsWithTag("Coin")) g->destroy();
        (void)other;
    }
    int entered = 0;
};

// Checks that one handler may destroy objects which other events of the same step are about: those
// events are dropped on both sides, and no exits follow later.
TEST_F(PhysicsTest, HandlersMayDestroyAndDoomedObjectsHearNothingMore) {
    ground();
    // The player comes first, so each of its pairs is delivered to the player's side first.
    GameObject& player = cube("Player", {0, 0.5f, 0});
    auto& magnet = player.addComponent<Magnet>();
    // Three coins overlapping the player at once: all their entries arise in the same step.
    std::vector<Ref<GameObject>> coins;
    int coinEntries = 0;
    for (int i = 0; i < 3; ++i) {
        GameObject& c = GameObject::create("Coin" + std::to_string(i));
        c.setTag("Coin");
        c.transform().setPosition({0.3f * i, 0.5f, 0});
        c.addComponent<SphereCollider>().setIsTrigger(true);
        c.addComponent<DestroyOnEnter>(&coinEntries);
        // A Ref turns false when its object is destroyed, which makes the check after the frame
        // possible; a plain pointer could not tell.
        coins.emplace_back(c);
    }
    frames(1, 0.02f);
    // The magnet hears the first coin and dooms all three; the rest of the step's entries,
    // on either side, are about doomed objects and are dropped.
    EXPECT_EQ(magnet.entered, 1);
    EXPECT_EQ(coinEntries, 0);
    for (auto& c : coins) EXPECT_FALSE(c) << "all went at the end of the frame";
    std::vector<std::string> log;
    // Added after the coins are gone, so the log would show an exit that came late.
    player.addComponent<ContactLog>(&log);
    seconds(0.5f);
    for (auto& e : log) EXPECT_EQ(e.find("Trigger"), std::string::npos) << e << ": no exit for destroyed triggers";
}

/// A coin that destroys itself hears its entry; the player does not hear about a doomed coin.
TEST_F(PhysicsTest, ATriggerThatDestroysItselfIsNotReportedToTheOther) {
    ground();
    // Created before the player, so the coin's side of the pair is delivered first. That is the
    // reverse of the order in the test above and the reason the outcome is reversed too.
    GameObject& coin = GameObject::create("Coin");
    coin.transform().setPosition({0, 0.5f, 0});
    coin.addComponent<SphereCollider>().setIsTrigger(true);
    int coinEntries = 0;
    coin.addComponent<DestroyOnEnter>(&coinEntries);
    GameObject& player = cube("Player", {0, 0.5f, 0});
    auto& magnet = player.addComponent<Magnet>();
    frames(1, 0.02f);
    EXPECT_EQ(coinEntries, 1);
    EXPECT_EQ(magnet.entered, 0);
}

// Switches the trigger off in two ways, by collider and by whole object. Neither may send an exit,
// and each return counts as a fresh enter, so the count goes 1, 2, 3 while the player does not
// move.
TEST_F(PhysicsTest, DisablingAColliderEndsItsContactsSilentlyAndReenablingEntersAgain) {
    std::vector<std::string> log;
    ground();
    GameObject& player = cube("Player", {0, 0.5f, 0});
    player.addComponent<ContactLog>(&log);
    GameObject& spot = GameObject::create("StartPosition");
    spot.transform().setPosition({0, 0.5f, 0});
    auto& trigger = spot.addComponent<BoxCollider>();
    trigger.setIsTrigger(true);
    trigger.setSize({4, 2, 4});
    spot.addComponent<ContactLog>(&log);
    // Lets the first contact begin; without it there would be nothing for the switching off to
    // end.
    seconds(0.2f);
    ASSERT_EQ(count(log, "StartPosition:TriggerEnter:Player"), 1);
    trigger.setEnabled(false);
    seconds(0.2f);
    EXPECT_EQ(count(log, "StartPosition:TriggerExit:Player"), 0);
    EXPECT_EQ(count(log, "Player:TriggerExit:StartPosition"), 0);
    trigger.setEnabled(true);
    seconds(0.2f);
    EXPECT_EQ(count(log, "StartPosition:TriggerEnter:Player"), 2);
    spot.setActive(false);
    seconds(0.1f);
    spot.setActive(true);
    seconds(0.1f);
    EXPECT_EQ(count(log, "StartPosition:TriggerEnter:Player"), 3);
    EXPECT_EQ(count(log, "StartPosition:TriggerExit:Player"), 0);
}

// ---- layers and rays -------------------------------------------------------------------------------

TEST_F(PhysicsTest, IgnoredLayersPassThroughEachOther) {
    Layers::setName(8, "Ghost");
    GameObject& floor = ground();
    floor.setLayer(9);
    GameObject& box = cube("Box", {0, 2, 0});
    box.setLayer(8);
    Physics::ignoreLayerCollision(8, 9);
    // Asked with the layers in the other order, since the setting belongs to the pair and not to
    // one side of it.
    EXPECT_TRUE(Physics::getIgnoreLayerCollision(9, 8));
    seconds(1.5f);
    // In 1.5 s a free fall covers about 11 m, so the box is far below the slab if nothing stopped
    // it.
    EXPECT_LT(box.transform().position().y, -2.0f);
    Physics::ignoreLayerCollision(8, 9, false);
    box.transform().setPosition({0, 2, 0});
    // Clears the speed gathered while falling, about 14.7 m/s, so the second drop starts from rest
    // like the first.
    box.getComponent<Rigidbody>()->setVelocity({});
    seconds(2);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.05f);
}

// Three targets lie in line along z, with near faces at 1.5 (a trigger), 4.5 and 49.5 m. Mask,
// reach and trigger setting decide which is the first to count.
TEST_F(PhysicsTest, RaycastHonoursLayerMaskDistanceAndTriggers) {
    GameObject& near = GameObject::create("Near");
    near.transform().setPosition({0, 0, 5});
    near.setLayer(11);
    near.addComponent<BoxCollider>();
    GameObject& far = GameObject::create("Far");
    far.transform().setPosition({0, 0, 50});
    far.setLayer(9);
    far.addComponent<BoxCollider>();
    GameObject& sensor = GameObject::create("Sensor");
    sensor.transform().setPosition({0, 0, 2});
    sensor.addComponent<SphereCollider>().setIsTrigger(true);

    struct Case {
        // One bit per layer: 1 << 9 lets through layer 9 alone, so the nearer objects on other
        // layers do not block the ray.
        int mask;
        float distance;
        QueryTriggers triggers;
        const char* expected;  // nullptr: no hit
        float hitDistance;
    };
    // The two misses fall just short: a reach of 40 against a face at 49.5, and 4 against 4.5.
    std::vector<Case> cases = {
        {Physics::AllLayers, 200, QueryTriggers::Collide, "Sensor", 1.5f},
        {Physics::AllLayers, 200, QueryTriggers::Ignore, "Near", 4.5f},
        {1 << 9, 200, QueryTriggers::Ignore, "Far", 49.5f},
        {1 << 9, 40, QueryTriggers::Ignore, nullptr, 0},
        {1 << 11, 4, QueryTriggers::Ignore, nullptr, 0},
        {1 << 11, 200, QueryTriggers::Collide, "Near", 4.5f},
    };
    for (auto& c : cases) {
        RaycastHit hit;
        // The direction is three units long on purpose: distances must still come out in metres,
        // 4.5 and not a third of it.
        bool got = Physics::raycast({0, 0, 0}, {0, 0, 3}, hit, c.distance, c.mask, c.triggers);
        std::string label = std::to_string(c.mask) + "/" + std::to_string(c.distance);
        // An expected miss ends the case here, because the hit holds nothing to compare.
        if (!c.expected) {
            EXPECT_FALSE(got) << label;
            continue;
        }
        ASSERT_TRUE(got) << label;
        EXPECT_EQ(hit.gameObject()->name(), c.expected) << label;
        EXPECT_NEAR(hit.distance, c.hitDistance, 0.02f) << label;
        EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f) << label;
    }
    // Without a mask or trigger limit all three are reported, and the checks on the first and last
    // rely on the order from near to far.
    auto all = Physics::raycastAll({0, 0, 0}, {0, 0, 1}, 200, Physics::AllLayers);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].gameObject()->name(), "Sensor");
    EXPECT_EQ(all[2].gameObject()->name(), "Far");
    EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 0}, 200)) << "a zero direction hits nothing";
}

TEST_F(PhysicsTest, RaycastFindsABodyWhereItsHierarchyPutItSinceTheLastQuery) {
    // Queries between steps skip bodies whose hierarchy did not change; every kind of change
    // must still be seen by the next ray: the body's own pose, its parent's pose, its parent.
    GameObject& holder = GameObject::create("Holder");
    GameObject& other = GameObject::create("OtherHolder");
    other.transform().setPosition({0, 0, 30});
    GameObject& box = cube("Box", {0, 0, 10});
    box.getComponent<Rigidbody>()->setIsKinematic(true);
    // The holder is at the origin and not turned, so the new parent does not move the box.
    box.transform().setParent(&holder.transform());
    frames(1, 0.02f);
    // Gives -1 for a miss, so one number tells both whether the ray hit and how far away.
    auto distanceAlongZ = [] {
        RaycastHit hit;
        return Physics::raycast({0, 0, 0}, {0, 0, 1}, hit, 200) ? hit.distance : -1.0f;
    };
    // The box's centre is at 10 and its near face half a metre closer.
    EXPECT_NEAR(distanceAlongZ(), 9.5f, 0.02f);
    EXPECT_NEAR(distanceAlongZ(), 9.5f, 0.02f) << "an unchanged body is where it was";
    box.transform().setLocalPosition({0, 0, 20});
    EXPECT_NEAR(distanceAlongZ(), 19.5f, 0.02f) << "the body moved itself";
    // The parent's 5 and the box's own 20 add up to 25, so the face is at 24.5.
    holder.transform().setPosition({0, 0, 5});
    EXPECT_NEAR(distanceAlongZ(), 24.5f, 0.02f) << "its parent moved it";
    // A quarter turn about the vertical swings the box's offset from the z axis to the x axis,
    // away from the ray.
    holder.transform().setRotation(Quat::angleAxis(90, Vec3::up()));
    EXPECT_LT(distanceAlongZ(), 0) << "its parent turned it off the ray";
    // With false the box keeps its local place instead of its world place: 20 under a parent at 30
    // gives 50, with the face at 49.5.
    box.transform().setParent(&other.transform(), false);
    EXPECT_NEAR(distanceAlongZ(), 49.5f, 0.02f) << "it moved to another parent";
}

// Two colliders of one body lie one behind the other on different layers. The mask must be tested
// against each collider's own layer, not against the body's.
TEST_F(PhysicsTest, RaycastSeesEachColliderOfABodyWithItsOwnLayer) {
    GameObject& car = GameObject::create("Car");
    car.addComponent<Rigidbody>().setUseGravity(false);
    GameObject& a = GameObject::create("Marker", car.transform());
    a.transform().setLocalPosition({0, 0, 5});
    a.setLayer(9);
    a.addComponent<BoxCollider>();
    GameObject& b = GameObject::create("Hull", car.transform());
    b.transform().setLocalPosition({0, 0, 10});
    b.addComponent<BoxCollider>();
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit, 200, 1 << 9));
    EXPECT_EQ(hit.gameObject()->name(), "Marker");
    EXPECT_EQ(hit.rigidbody(), car.getComponent<Rigidbody>());
    // Layer 0 leaves out the marker, which is nearer, so the ray goes through it to the hull of
    // the same body.
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit, 200, 1 << 0));
    EXPECT_EQ(hit.gameObject()->name(), "Hull");
    // A hit's transform is that of the body, while its gameObject is the one with the collider.
    EXPECT_EQ(hit.transform(), &car.transform());
    // A ray cast right after a move sees the body where it was put.
    car.transform().setPosition({100, 0, 0});
    EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 200));
    EXPECT_TRUE(Physics::raycast({100, 0, 0}, {0, 0, 1}, 200));
}

// ---- determinism --------------------------------------------------------------------------------

std::uint64_t pileRunHash() {
    // Empties the engine, so a run inherits nothing from the one before it or from the test around
    // it.
    Engine::reset();
    GameObject& g = GameObject::create("Ground");
    g.transform().setPosition({0, -0.5f, 0});
    g.addComponent<BoxCollider>().setSize({100, 1, 100});
    std::vector<GameObject*> boxes;
    for (int i = 0; i < 20; ++i) {
        GameObject& b = GameObject::create("B" + std::to_string(i));
        // Stacks the boxes with a stagger that repeats, so they topple against each other. Box 4
        // starts at (0.3, 5.0, 0).
        b.transform().setPosition({0.3f * (i % 3), 0.6f + 1.1f * i, 0.2f * (i % 2)});
        b.transform().setEulerAngles({5.0f * i, 7.0f * i, 0});
        b.addComponent<BoxCollider>();
        // Masses run from 1 to 4 and repeat, so the contacts in the pile are uneven.
        b.addComponent<Rigidbody>().setMass(1 + i % 4);
        boxes.push_back(&b);
    }
    // Five seconds in frames of a sixtieth, which do not match the 0.02 s step: the way steps are
    // spread over frames is part of what must repeat.
    Engine::runFrames(300, 1.0f / 60.0f);
    std::uint64_t h = 1469598103934665603ull;
    for (GameObject* b : boxes) {
        Vec3 p = b->transform().position();
        Quat q = b->transform().rotation();
        for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) {
            std::uint32_t bits;
            // Takes the float's raw bits, so the smallest difference counts, even that between 0
            // and -0, which compare as equal numbers.
            std::memcpy(&bits, &f, 4);
            // Each value is mixed into the result so far, so the order counts too: two boxes that
            // swapped places would give another hash.
            h = (h ^ bits) * 1099511628211ull;
        }
    }
    return h;
}

// Both runs happen in one process, one after the other, so a leftover from the first that reached
// the second would show as a different hash.
TEST_F(PhysicsTest, SameSceneSameRunBitForBit) {
    std::uint64_t first = pileRunHash();
    std::uint64_t second = pileRunHash();
    EXPECT_EQ(first, second);
}

}  // namespace
