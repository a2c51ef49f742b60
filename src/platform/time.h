// Time as the game sees it.
//
// deltaTime is the scaled frame time (0 while paused), capped at maximumDeltaTime of real
// time per frame; inside fixedUpdate it is the fixed step. Physics and fixedUpdate run in
// steps of fixedDeltaTime (0.02 s) of game time: as many as the accumulated game time
// allows, at most maxStepsPerFrame a frame (the rest is dropped, so a long hitch slows the
// game down instead of spiralling). At time scale 0 no step runs.
// The wall clock is the machine's local date and time; tests may pin it.
#pragma once

#include <chrono>
#include <cstdint>

namespace engine {

namespace detail {
/// The clock the engine advances; read through Time.
struct TimeState {
    double gameTime = 0, realTime = 0, fixedTime = 0;
    float deltaTime = 0, unscaledDeltaTime = 0, fixedDeltaTime = 0.02f, timeScale = 1.0f;
    std::int64_t frameCount = 0;
    bool inFixedStep = false;
};
inline TimeState timeState;
}  // namespace detail

class Time {
public:
    static float deltaTime() { return detail::timeState.deltaTime; }
    static float unscaledDeltaTime() { return detail::timeState.unscaledDeltaTime; }
    static float fixedDeltaTime() { return detail::timeState.fixedDeltaTime; }
    static void setFixedDeltaTime(float seconds);
    /// Game seconds since start (scaled).
    static double time() { return detail::timeState.gameTime; }
    /// Real seconds since start (not scaled; in the headless runner, the sum of frame times).
    static double realtimeSinceStartup() { return detail::timeState.realTime; }
    static double fixedTime() { return detail::timeState.fixedTime; }
    static float timeScale() { return detail::timeState.timeScale; }
    /// Negative values are treated as 0.
    static void setTimeScale(float scale);
    static std::int64_t frameCount() { return detail::timeState.frameCount; }
    static bool inFixedStep() { return detail::timeState.inFixedStep; }
    static constexpr float maximumDeltaTime = 1.0f / 3.0f;
    static constexpr int maxStepsPerFrame = 8;

    using WallClock = std::chrono::system_clock;
    static WallClock::time_point now();
    /// Pins the wall clock (tests); pass std::nullopt-like epoch 0 to release it.
    static void setWallClockOverride(WallClock::time_point t);
    static void clearWallClockOverride();
    /// Moves a pinned wall clock forward.
    static void advanceWallClock(std::chrono::milliseconds d);
};

}  // namespace engine
