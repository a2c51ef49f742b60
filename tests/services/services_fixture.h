// A headless engine with the local ad provider, fresh save data and the ads settings of a
// run without a player: an ad loads half a second after it is asked for.
#pragma once

#include <string>
#include <vector>

#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/settings.h"
#include "services/AdsController.h"
#include "services/StatisticsUtil.h"
#include "support/engine_fixture.h"

class ServicesTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Settings::clear();
        engine::Analytics::setEnabled(true);
        engine::AdSettings& s = engine::Ads::settings();
        s = engine::AdSettings{};
        s.seed = 7;
        engine::Ads::useLocalProvider();
        engine::Engine::reset();
        engine::Analytics::clearRecorded();
    }
    void TearDown() override {
        engine::Settings::clear();
        engine::Ads::settings() = engine::AdSettings{};
        EngineTest::TearDown();
    }

    /// Sets the fill, then makes the first ads controller and lets the ads load.
    static AdsController& controller(const std::string& fill = "always") {
        engine::AdFill f;
        EXPECT_TRUE(engine::AdFill::parse(fill, f)) << fill;
        engine::Ads::settings().fill = f;
        auto& c = engine::GameObject::create("AdsController").addComponent<AdsController>();
        frames(60);
        engine::Analytics::clearRecorded();
        return c;
    }
    /// The events sent since the last clear, without their prefix.
    static std::vector<std::string> events() {
        std::vector<std::string> out;
        std::string prefix = StatisticsUtil::eventName("");
        for (const std::string& e : engine::Analytics::recorded())
            out.push_back(e.rfind(prefix, 0) == 0 ? e.substr(prefix.size()) : "(unprefixed) " + e);
        return out;
    }
    static bool objectActive(const std::string& name) {
        engine::GameObject* g = engine::GameObject::find(name);
        return g && g->activeInHierarchy();
    }
    /// A press and release on a named control, as a finger makes it.
    static bool press(const std::string& name) {
        engine::GameObject* g = engine::GameObject::find(name);
        if (!g) return false;
        engine::Pointer::press(*g, 0);
        engine::Pointer::release(0);
        return true;
    }
    static void seconds(float s) { frames(static_cast<int>(s * 60.0f + 0.5f)); }
};
