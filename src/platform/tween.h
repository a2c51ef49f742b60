// Tweens: scale or move an object over a time, in game time (they freeze with the pause and
// stay in step with game-time waits of the same length). A tween ends with its object: when
// the object is destroyed the tween stops and its completion callback does not run.
#pragma once

#include <functional>
#include <memory>

#include "platform/object.h"

namespace engine {

class Tween {
public:
    struct State;
    Tween() = default;
    explicit Tween(std::shared_ptr<State> s) : s_(std::move(s)) {}
    /// Runs `fn` once when the tween has reached its end.
    Tween& onComplete(std::function<void()> fn);
    void kill();
    bool active() const;

    static Tween scale(GameObject& go, float uniformScale, float seconds);
    static Tween scale(GameObject& go, Vec3 scale, float seconds);
    static Tween scaleX(GameObject& go, float x, float seconds);
    static Tween moveLocal(GameObject& go, Vec3 localPosition, float seconds);
    static Tween moveLocalX(GameObject& go, float x, float seconds);
    static Tween move(GameObject& go, Vec3 worldPosition, float seconds);
    /// Stops every tween running on `go`.
    static void killAll(GameObject& go);
    static int runningCount();

private:
    std::shared_ptr<State> s_;
};

}  // namespace engine
