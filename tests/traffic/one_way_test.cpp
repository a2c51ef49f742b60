// The one-way run's score: distance by speed, near misses, the crash that ends the run, the
// stored best that only rises and the money paid once.
#include <gtest/gtest.h>

#include "platform/prefs.h"
#include "state/PlayerModel.h"
#include "support/engine_fixture.h"
#include "traffic/OneWayScore.h"
#include "traffic/TrafficCarPosition.h"
#include "platform/physics.h"

namespace {

using testing_support::EngineTest;

// Feeds OneWayScore runs by hand and checks the points, then the stored best and the payout, and
// finally that TrafficCarPosition holds a car at road height. The rule tests need no engine; the
// last two use EngineTest for the preference store and the physics steps. A run goes through
// drive() and nearMiss(), is ended by crash() and is then paid by finish().
TEST(OneWayScoreRules, DistancePaysInProportionToSpeedAboveTheFloor) {
    struct Case { float metres, kmh; int points; };
    // Points are metres times speed over 100, from 50 km/h up: 500 m at 150 gives 750. Exactly 50
    // still pays, and a negative distance takes nothing away.
    const Case cases[] = {
        {1000, 100, 1000}, {1000, 200, 2000}, {500, 150, 750}, {1000, 50, 500},
        {1000, 49.9f, 0},  {0, 180, 0},       {-50, 180, 0},   {250, 320, 800},
    };
    for (const Case& c : cases) {
        OneWayScore s;
        s.drive(c.metres, c.kmh);
        EXPECT_EQ(s.score(), c.points) << c.metres << " m at " << c.kmh << " km/h";
    }
    // Many small steps add up like one long one (no rounding lost per step).
    OneWayScore steps;
    // 5000 steps make 3472 m, times 1.25 is 4340. One step earns about 0.87 points, so cutting to
    // whole points per step would leave the score at 0.
    for (int i = 0; i < 5000; ++i) steps.drive(0.6944f, 125);  // 100 s at 125 km/h, 0.02 s steps
    EXPECT_NEAR(steps.score(), 4340, 2);
}

TEST(OneWayScoreRules, ANearMissAtSpeedPaysABonus) {
    struct Case { float kmh, gap; int bonus; };
    // The bonus is 1.5 times the speed, so 160 km/h gives 240 whatever the gap. 100 km/h is fast
    // enough, while a gap of 1.25 m is already too wide.
    const Case cases[] = {
        {100, 0.5f, 150}, {200, 1.2f, 300}, {160, 0.05f, 240},  // close and fast
        {99.9f, 0.5f, 0},                                       // too slow
        {200, 1.25f, 0},                                        // too wide
        {150, 0, 0},     {150, -0.3f, 0},                       // a touch is no miss
    };
    for (const Case& c : cases) {
        OneWayScore s;
        EXPECT_EQ(s.nearMiss(c.kmh, c.gap), c.bonus) << c.kmh << " km/h, " << c.gap << " m";
        EXPECT_EQ(s.score(), c.bonus);
        EXPECT_EQ(s.nearMisses(), c.bonus > 0 ? 1 : 0);
    }
}

TEST(OneWayScoreRules, ACrashEndsTheRunAndNothingPaysAfterIt) {
    OneWayScore s;
    s.drive(1000, 100);
    EXPECT_FALSE(s.crash(5)) << "a touch below the crash speed";
    EXPECT_FALSE(s.ended());
    EXPECT_TRUE(s.crash(60));
    EXPECT_TRUE(s.ended());
    // Would add 2000 points if the run were still open.
    s.drive(1000, 200);
    EXPECT_EQ(s.nearMiss(200, 0.5f), 0);
    EXPECT_EQ(s.score(), 1000);
}

class OneWayBest : public EngineTest {};

TEST_F(OneWayBest, TheStoredBestOnlyRisesAndMoneyIsPaidOnce) {
    PlayerModel& profile = PlayerModel::instance();
    profile.setMoney(1000);
    struct Run { float metres, kmh; int bestAfter; bool newBest; };
    // The last run equals the best of 2000 and so is no new best. Every run is paid, even one
    // below the best: 123, 80, 200 and 200, with the tenth cut to whole money.
    const Run runs[] = {{1234, 100, 1234, true}, {800, 100, 1234, false}, {1000, 200, 2000, true}, {2000, 100, 2000, false}};
    int money = 1000;
    for (const Run& r : runs) {
        OneWayScore s;
        s.drive(r.metres, r.kmh);
        s.crash(100);
        int paid = s.finish();
        EXPECT_EQ(paid, s.score() / 10);
        EXPECT_EQ(s.finish(), 0) << "paid twice";
        money += paid;
        EXPECT_EQ(profile.money(), money);
        EXPECT_EQ(engine::Prefs::getInt("bestScoreOneWay", 0), r.bestAfter);
        EXPECT_EQ(s.isNewBest(), r.newBest);
        EXPECT_EQ(profile.highScore(), r.bestAfter) << "the profile's high score follows the best";
    }
}

class TrafficCarHeight : public EngineTest {};

TEST_F(TrafficCarHeight, ATrafficCarIsHeldOnTheRoadWhereverItIsPutOrPushed) {
    using namespace engine;
    struct Case { Vec3 put; bool kinematic; };
    // Starts above and below the road height of 0.16, so the hold has to work in both directions.
    for (Case c : {Case{{3, 1.4f, -7}, true}, Case{{-12, -0.5f, 40}, true}, Case{{0.5f, 2.0f, 1}, false}}) {
        GameObject& g = GameObject::create("TrafficCar");
        auto& body = g.addComponent<Rigidbody>();
        body.setIsKinematic(c.kinematic);
        g.addComponent<BoxCollider>().setSize({1.8f, 1.4f, 4.4f});
        g.addComponent<TrafficCarPosition>();
        g.transform().setPosition(c.put);
        for (int i = 0; i < 5; ++i) Engine::frame(0.02f);
        Vec3 p = g.transform().position();
        // A dynamic body falls for one step after each hold, from rest: 4 mm.
        EXPECT_NEAR(p.y, 0.16f, c.kinematic ? 1e-3f : 5e-3f);
        if (!c.kinematic) {
            // One step of gravity gives about -0.196 m/s. Without the hold resetting the fall,
            // five steps would reach about -0.98.
            EXPECT_NEAR(body.velocity().y, -9.81f * 0.02f, 0.02f) << "its fall builds up";
        }
        // The hold corrects height and leaves the place along and across the road alone.
        EXPECT_NEAR(p.x, c.put.x, 0.05f);
        EXPECT_NEAR(p.z, c.put.z, 0.05f);
        g.destroy();
        Engine::frame(0.02f);
    }
}

}  // namespace
