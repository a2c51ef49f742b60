// Sequences: C++20 coroutines owned by a component, for anything that waits.
//
//   Sequence GameScript::startGame() {
//       co_await waitSeconds(1);          // game time: stands still at time scale 0
//       co_await waitRealSeconds(3);      // real time: not slowed by the time scale
//       co_await nextFrame();
//       co_await waitUntil([this] { return canStart; });
//       co_await endOfFrame();            // after rendering, before destruction
//       co_await otherSequence();         // runs it, continues when it has finished
//   }
//   startSequence(startGame());
//
// A sequence runs at once, inside startSequence, up to its first wait. Waiting sequences are
// resumed once per frame, after the every-frame calls, one at a time in the order they were
// started; a condition is checked right before its sequence would resume, so when several
// wait on the same flag, the first to resume sees it first. No wait ends in the frame it began
// (endOfFrame ends in the same frame when awaited before the end-of-frame phase).
// Stopping a sequence, deactivating its component's object or destroying the component
// destroys the coroutine frame (its locals are destroyed; it never resumes).
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/time.h"

namespace engine {

class Component;

namespace detail {
struct SequenceTask;
enum class WaitKind { None, Frames, GameTime, RealTime, Until, EndOfFrame, Child };
struct WaitState {
    WaitKind kind = WaitKind::None;
    std::int64_t startFrame = 0;
    double until = 0;                 ///< game or real time at which the wait ends
    std::function<bool()> predicate;
    std::uint64_t child = 0;          ///< task id of an awaited child sequence
};
}  // namespace detail

class Sequence {
public:
    struct promise_type {
        detail::WaitState wait;
        detail::SequenceTask* task = nullptr;
        Sequence get_return_object() { return Sequence{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : h_(h) {}
    Sequence(Sequence&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Sequence& operator=(Sequence&& o) noexcept;
    Sequence(const Sequence&) = delete;
    ~Sequence();

    /// Releases the coroutine to the scheduler.
    Handle release() { auto h = h_; h_ = {}; return h; }
    bool valid() const { return static_cast<bool>(h_); }

    // Awaiting a sequence from another one runs it as a child of the same component.
    bool await_ready() const noexcept { return !h_; }
    bool await_suspend(Handle parent);
    void await_resume() const noexcept {}

private:
    Handle h_{};
};

/// Names a running sequence; empty when the start was refused or it has finished.
class SequenceHandle {
public:
    SequenceHandle() = default;
    explicit SequenceHandle(std::uint64_t id) : id_(id) {}
    std::uint64_t id() const { return id_; }
    /// True while the sequence has not finished or been stopped.
    bool running() const;
    explicit operator bool() const { return running(); }
private:
    std::uint64_t id_ = 0;
};

namespace detail {
struct WaitAwaiter {
    WaitState state;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) { h.promise().wait = std::move(state); }
    void await_resume() const noexcept {}
};
inline std::int64_t currentFrame() { return timeState.frameCount; }
inline double currentGameTime() { return timeState.gameTime; }
inline double currentRealTime() { return timeState.realTime; }
}  // namespace detail

/// Waits `seconds` of game time.
inline detail::WaitAwaiter waitSeconds(double seconds) {
    detail::WaitState w;
    w.kind = detail::WaitKind::GameTime;
    w.startFrame = detail::currentFrame();
    w.until = detail::currentGameTime() + seconds;
    return {std::move(w)};
}
/// Waits `seconds` of real time.
inline detail::WaitAwaiter waitRealSeconds(double seconds) {
    detail::WaitState w;
    w.kind = detail::WaitKind::RealTime;
    w.startFrame = detail::currentFrame();
    w.until = detail::currentRealTime() + seconds;
    return {std::move(w)};
}
/// Waits until the sequence phase of the next frame.
inline detail::WaitAwaiter nextFrame() {
    detail::WaitState w;
    w.kind = detail::WaitKind::Frames;
    w.startFrame = detail::currentFrame();
    return {std::move(w)};
}
/// Waits until the end of this frame (after rendering, before destruction).
inline detail::WaitAwaiter endOfFrame() {
    detail::WaitState w;
    w.kind = detail::WaitKind::EndOfFrame;
    w.startFrame = detail::currentFrame();
    return {std::move(w)};
}
/// Waits until `pred` returns true, checked once per frame (first in the next frame).
inline detail::WaitAwaiter waitUntil(std::function<bool()> pred) {
    detail::WaitState w;
    w.kind = detail::WaitKind::Until;
    w.startFrame = detail::currentFrame();
    w.predicate = std::move(pred);
    return {std::move(w)};
}

}  // namespace engine
