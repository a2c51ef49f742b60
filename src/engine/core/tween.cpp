// Tweens in game time, advanced after the sequences of each frame.
#include <algorithm>

#include "engine/core/world.h"

namespace engine {

// Shared by the tween list and the Tween handle, so kill() and onComplete() on the handle reach
// the entry being advanced.
struct Tween::State {
    ObjectId target;
    enum class Kind { Scale, LocalPosition, Position } kind = Kind::Scale;
    unsigned axes = 7;  ///< bit 0 x, bit 1 y, bit 2 z: the components the tween drives
    // `from` stays unset until the first advanceTweens pass reads it from the object.
    Vec3 from, to;
    float duration = 0, elapsed = 0;
    bool started = false, done = false;
    std::function<void()> onComplete;
};

namespace {
std::vector<std::shared_ptr<Tween::State>>& tweens() {
    static std::vector<std::shared_ptr<Tween::State>> v;
    return v;
}

Vec3 read(GameObject& g, Tween::State::Kind k) {
    switch (k) {
        case Tween::State::Kind::Scale: return g.transform().localScale();
        case Tween::State::Kind::LocalPosition: return g.transform().localPosition();
        case Tween::State::Kind::Position: return g.transform().position();
    }
    return {};
}

void write(GameObject& g, Tween::State::Kind k, Vec3 v) {
    switch (k) {
        case Tween::State::Kind::Scale: g.transform().setLocalScale(v); break;
        case Tween::State::Kind::LocalPosition: g.transform().setLocalPosition(v); break;
        case Tween::State::Kind::Position: g.transform().setPosition(v); break;
    }
}

Tween make(GameObject& g, Tween::State::Kind k, Vec3 to, unsigned axes, float seconds) {
    auto s = std::make_shared<Tween::State>();
    s->target = g.id();
    s->kind = k;
    s->to = to;
    s->axes = axes;
    // A negative time becomes 0, which completes in the first pass.
    s->duration = std::max(0.0f, seconds);
    tweens().push_back(s);
    return Tween(s);
}
}  // namespace

Tween& Tween::onComplete(std::function<void()> fn) {
    // Replaces any earlier callback; a handle without state ignores the call.
    if (s_) s_->onComplete = std::move(fn);
    return *this;
}
void Tween::kill() {
    // Leaves the object at its current value and skips onComplete. The entry is erased by the next
    // advanceTweens.
    if (s_) s_->done = true;
}
bool Tween::active() const { return s_ && !s_->done; }

Tween Tween::scale(GameObject& g, float u, float s) { return make(g, State::Kind::Scale, {u, u, u}, 7, s); }
Tween Tween::scale(GameObject& g, Vec3 v, float s) { return make(g, State::Kind::Scale, v, 7, s); }
// The zeros for y and z are never written, because mask 1 drives x alone.
Tween Tween::scaleX(GameObject& g, float x, float s) { return make(g, State::Kind::Scale, {x, 0, 0}, 1, s); }
Tween Tween::moveLocal(GameObject& g, Vec3 p, float s) { return make(g, State::Kind::LocalPosition, p, 7, s); }
Tween Tween::moveLocalX(GameObject& g, float x, float s) { return make(g, State::Kind::LocalPosition, {x, 0, 0}, 1, s); }
Tween Tween::move(GameObject& g, Vec3 p, float s) { return make(g, State::Kind::Position, p, 7, s); }

void Tween::killAll(GameObject& g) {
    for (auto& t : tweens())
        if (t->target == g.id()) t->done = true;
}

int Tween::runningCount() {
    return static_cast<int>(std::count_if(tweens().begin(), tweens().end(), [](auto& t) { return !t->done; }));
}

void advanceTweens(float dt) {
    World& w = World::get();
    // Works on a copy because callbacks may add tweens, which wait for the next call. The states
    // are shared, so a kill made during the pass still counts.
    auto list = tweens();
    for (auto& t : list) {
        if (t->done) continue;
        // The cast holds because make() only stores ids of GameObjects.
        auto* g = static_cast<GameObject*>(w.resolve(t->target));
        if (!g) {
            t->done = true;
            continue;
        }
        if (!t->started) {
            // The start value is taken in the first frame, so a tween made right after a
            // "set scale to 0" grows from 0.
            t->started = true;
            t->from = read(*g, t->kind);
        } else {
            // The first pass adds no time. With duration 1 and dt 0.25 the passes see k = 0, 0.25,
            // 0.5, 0.75 and 1, ending on the fifth.
            t->elapsed += dt;
        }
        // Zero duration goes straight to the end and avoids a division by zero.
        float k = t->duration <= 0 ? 1.0f : mathf::clamp01(t->elapsed / t->duration);
        // Read afresh each pass so that axes outside the mask keep what other code wrote to them.
        Vec3 cur = read(*g, t->kind);
        Vec3 v = Vec3::lerpUnclamped(t->from, t->to, k);
        for (int a = 0; a < 3; ++a)
            if (t->axes & (1u << a)) cur[a] = v[a];
        write(*g, t->kind, cur);
        if (k >= 1.0f) {
            // Set before the callback, so runningCount() inside it leaves this tween out.
            t->done = true;
            if (t->onComplete) {
                // Moved out so that captured objects are released after the call, even while a
                // handle still holds the state.
                auto fn = std::move(t->onComplete);
                fn();
            }
        }
    }
    auto& v = tweens();
    v.erase(std::remove_if(v.begin(), v.end(), [](auto& t) { return t->done; }), v.end());
}

void resetTweens() { tweens().clear(); }

}  // namespace engine
