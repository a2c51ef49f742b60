// The physics test world for cars: a reset engine with the test track, and helpers that
// build cars and drive them in physics steps.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "physics/test_track.h"
#include "platform/vehicle.h"
#include "support/engine_fixture.h"

namespace vehicle_testing {

class VehicleTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::VehiclePackage::install();  // as the game does at start
        track = test_track::build();
    }

    /// A car from buildCar, at `at` facing `yawDeg`, driven through its fields (outside
    /// control) unless `player` is set.
    engine::CarController& car(engine::Vec3 at, float yawDeg = 0, engine::CarSettings s = {}, bool player = false) {
        s.position = at;
        s.rotation = engine::Quat::euler(0, yawDeg, 0);
        if (player) s.tag = "Player";
        engine::GameObject& g = engine::buildCar(s);
        auto& c = *g.getComponent<engine::CarController>();
        c.externalController = !player;
        c.canControl = player;
        return c;
    }

    /// Runs physics steps (one per frame of 0.02 s).
    static void seconds(float s) { engine::Engine::runFrames(static_cast<int>(std::lround(s * 50)), 0.02f); }
    /// Steps until `pred` holds, at most `maxSeconds`; returns the seconds it took, or -1.
    static float until(const std::function<bool()>& pred, float maxSeconds) {
        int n = static_cast<int>(maxSeconds * 50);
        for (int i = 0; i <= n; ++i) {
            if (pred()) return i * 0.02f;
            engine::Engine::frame(0.02f);
        }
        return -1;
    }
    /// Full gas until `kmh` (or `maxSeconds`); then the gas is let off.
    static void speedUpTo(engine::CarController& c, float kmh, float maxSeconds = 30) {
        c.gasInput = 1;
        ASSERT_GE(until([&] { return c.speed() >= kmh; }, maxSeconds), 0) << "did not reach " << kmh << " km/h";
        c.gasInput = 0;
    }
    static float headingDeg(const engine::CarController& c) {
        engine::Vec3 f = c.transform().forward();
        return std::atan2(f.x, f.z) * engine::mathf::Rad2Deg;
    }

    test_track::Track track;
};

}  // namespace vehicle_testing
