// The direction arrow: where it turns to, frame by frame.
#include <gtest/gtest.h>

#include "hud/WaypointerScript.h"
#include "platform/engine.h"
#include "support/engine_fixture.h"

namespace {

using namespace engine;
using Vantori::WayPointerDataScript;
using Vantori::WaypointerScript;

class WaypointerTest : public testing_support::EngineTest {
protected:
    WaypointerScript& makeArrow(Vec3 at) {
        GameObject& g = GameObject::create("Waypointer");
        g.setActive(false);  // wakes once its arrow is set, as a scene builds it
        g.transform().setPosition(at);
        GameObject& arrow = GameObject::create("Waypointer_Arrow", g.transform());
        auto& w = g.addComponent<WaypointerScript>();
        // The arrow has to be set before the object is activated below, because waking already
        // hides it.
        w.arrow = Ref<GameObject>(arrow);
        g.setActive(true);
        frames(1);
        return w;
    }
    // Degrees between the way t faces and the straight line from t to the target; 0 means it
    // points exactly there.
    static float angleTo(const Transform& t, Vec3 target) {
        return Vec3::angle(t.rotation() * Vec3::forward(), target - t.position());
    }
};

TEST_F(WaypointerTest, WakesHiddenAndRegistersWithTheSharedData) {
    WaypointerScript& w = makeArrow({});
    auto data = WayPointerDataScript::instance();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->waypointer.get(), &w);
    EXPECT_FALSE(w.shown());
    ASSERT_TRUE(w.arrow);
    EXPECT_FALSE(w.arrow->activeSelf());
}

TEST_F(WaypointerTest, TurnsHalfTheRemainingAngleEachFrameTowardsTheTarget) {
    struct Case {
        const char* name;
        Vec3 target;
        // Upper limits in degrees. To the right is a turn of 90: half is 45, within the 46 allowed
        // after one frame, and eight halvings leave 90 / 256 = 0.35, within 0.6. A step taken by
        // the show itself only brings the arrow closer. The target behind is 0.5 off the axis,
        // since for an exactly opposite one the side to turn to would be undefined.
        float maxAngleAfter1, maxAngleAfter8;
    };
    // From facing +z at the origin.
    const Case cases[] = {
        {"ahead", {0, 0, 50}, 0.01f, 0.01f},
        {"to the right", {50, 0, 0}, 46.0f, 0.6f},
        {"behind", {0.5f, 0, -50}, 120.0f, 2.0f},
        {"straight up", {0, 80, 0}, 46.0f, 0.6f},
        {"straight down", {0, -80, 0}, 46.0f, 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case needs a new arrow facing +z; one left turned by the case before would start
        // from another angle.
        Engine::reset();
        WaypointerScript& w = makeArrow({});
        Transform& t = w.transform();
        WayPointerDataScript::instance()->showWayPointer(c.target);
        EXPECT_TRUE(w.shown());
        frames(1);
        EXPECT_LE(angleTo(t, c.target), c.maxAngleAfter1);
        frames(7);
        EXPECT_LE(angleTo(t, c.target), c.maxAngleAfter8);
    }
}

TEST_F(WaypointerTest, AZeroDirectionKeepsTheTurnItHas) {
    Quat turned = Quat::euler(0, 30, 0);
    // From and target are equal, so there is no direction to turn to. The comparison is exact: the
    // rotation must come back unchanged, not merely close.
    EXPECT_TRUE(WaypointerScript::turnStep(turned, {1, 2, 3}, {1, 2, 3}) == turned);
    WaypointerScript& w = makeArrow({0, 5, 0});
    w.transform().setRotation(turned);
    WayPointerDataScript::instance()->showWayPointer({0, 5, 0});
    frames(5);
    EXPECT_TRUE(w.transform().rotation() == turned);
}

TEST_F(WaypointerTest, HideStopsTurningAndTheNextShowGoesOnFromThere) {
    WaypointerScript& w = makeArrow({});
    auto data = WayPointerDataScript::instance();
    data->showWayPointer({100, 0, 0});
    frames(1);
    Quat halfway = w.transform().rotation();
    data->hideWayPointer();
    EXPECT_FALSE(w.shown());
    // Written straight into the data, without a show, so that there is a new target to turn to; a
    // hidden arrow must stay as it was.
    data->target = {-100, 0, 0};
    frames(5);
    EXPECT_TRUE(w.transform().rotation() == halfway);
    // Two shows turn it no faster than one: a step at the show, one in the frame.
    w.show();
    w.show();
    frames(1);
    Quat expected = WaypointerScript::turnStep(WaypointerScript::turnStep(halfway, {}, {-100, 0, 0}), {}, {-100, 0, 0});
    EXPECT_NEAR(Quat::angle(w.transform().rotation(), expected), 0.0f, 0.5f);
}

}  // namespace
