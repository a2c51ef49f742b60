// The one-way traffic run, in a traffic world's scene: the player drives with the traffic;
// distance pays by speed, near misses at speed pay a bonus shown on screen, and a crash into
// traffic ends the run with a results card (score, best, money). It also brings the profile's
// day or night to the world's gameplay handler when the scene wakes.
//
// Decisions:
//  - Day or night reaches the handler here: the mode wakes before the handler starts and
//    sets it from PlayerModel::dayAndNightMode ("Night" is night, anything else day).
//  - The traffic gathers around the start position until the player's car is placed, and is
//    put on the road at once (prefill) while the loading screen is still up.
//  - A crash stops the car (the player's controls are taken away and it brakes to a stand);
//    the results card follows after resultsDelay seconds. The best score and the money are
//    settled once, when the card opens.
//  - Distance counts only forwards along the road; a touch of traffic slower than
//    OneWayRules::crashSpeedKmh is no crash.
#pragma once

#include <cstdint>
#include <map>

#include "platform/object.h"
#include "platform/sequence.h"
#include "traffic/OneWayScore.h"

namespace engine {
class TrafficManager;
class TrafficGameplayHandler;
class Text;
class CarController;
}  // namespace engine

class OneWayMode : public engine::Component {
public:
    /// The running mode, nullptr outside a traffic run.
    static OneWayMode* Instance();

    // ---- set in the scene ----
    engine::Ref<engine::TrafficManager> traffic;
    engine::Ref<engine::TrafficGameplayHandler> handler;
    engine::Ref<engine::Text> scoreText, multiplierText, bonusText, distanceText;
    /// Shown at the crash before the card.
    engine::Ref<engine::GameObject> crashBanner;
    engine::Ref<engine::GameObject> resultsCard;
    engine::Ref<engine::Text> resultScore, resultBest, resultMoney, resultDetail;
    /// Hidden while the card shows: the driving panel, and the score panel (the card says the score).
    engine::Ref<engine::GameObject> drivingPanel, scorePanel;

    float resultsDelay = 1.6f;          ///< seconds from the crash to the card
    float bonusShowSeconds = 1.4f;      ///< how long a near-miss bonus stays on screen
    float playerWidth = 1.9f, playerLength = 4.5f;  ///< metres, the player's car for near misses

    OneWayScore score;

    /// The player's car crashed into traffic at a closing speed of `kmh`.
    void onCrash(float kmh);
    /// The car the run follows (once placed).
    engine::CarController* car() const;
    bool resultsShown() const { return resultsShown_; }

    int executionOrder() const override { return -70; }
    void awake() override;
    void start() override;
    void onDestroy() override;
    void fixedUpdate() override;
    void update() override;

private:
    void adoptCar(engine::CarController& car);
    void trackNearMisses(float speedKmh);
    void showBonus(int bonus);
    engine::Sequence showResults();

    struct Pass {
        float minGap = 1e9f;
        float speedKmh = 0;
    };
    std::map<std::uint32_t, Pass> passes_;
    engine::Ref<engine::CarController> car_;
    float lastS_ = 0;
    bool tracking_ = false, resultsShown_ = false;
    float bonusClock_ = 0;
};

/// On the player's car: reports collisions with traffic cars to the running mode.
class TrafficCrashSensor : public engine::Component {
public:
    void onCollisionEnter(const engine::Collision& c) override;
};
