// The engine API the game sees, and the frame loop.
//
// One frame, in order:
//   1. scenes     due scene loads advance or activate, due unloads happen
//   2. input      devices' raw state becomes this frame's edges; systems deliver UI events
//   3. physics    zero or more fixed steps: fixedUpdate, then each system's step (physics
//                 and its contact events, network traffic); then the systems hear how far
//                 game time is past the last step (physics shows interpolated bodies)
//   4. calls      due delayed and repeated calls (never in the frame they were scheduled)
//   5. update     pending starts, then update of every enabled component
//   6. sequences  waiting sequences resume, one at a time, in start order; tweens advance
//   7. late       pending starts, then lateUpdate
//   8. render     systems draw (nothing headless)
//   9. end        end-of-frame waits resume
//  10. destroy    objects and components marked for destruction go
// Everything runs on the one game thread.
#pragma once

#include <functional>
#include <string>

#include "platform/analytics.h"
#include "platform/audio.h"
#include "platform/event.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/paths.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "platform/sequence.h"
#include "platform/time.h"
#include "platform/tween.h"

namespace engine {

/// A device or service that runs inside the frame (physics, window, network).
class System {
public:
    virtual ~System() = default;
    /// Phase 2, after the input edges are computed.
    virtual void input() {}
    /// Phase 3, once per fixed step, before that step's fixedUpdate.
    virtual void beforeFixedStep() {}
    /// Phase 3, once per fixed step, after fixedUpdate.
    virtual void fixedStep(float /*dt*/) {}
    /// Phase 3, after the frame's fixed steps, also when none ran: `fraction` (0..1) is how
    /// far the game time is past the last step, in steps.
    virtual void afterFixedSteps(float /*fraction*/) {}
    /// Phase 8.
    virtual void render() {}
    /// Called by Engine::reset(), after every object is gone.
    virtual void reset() {}
};

/// Where each system runs within a frame phase: every phase calls the systems in this order.
/// Each system registers itself once, at its slot, when its package starts (the window and
/// user interface when the window opens; physics and vehicles at engine start, see
/// VehiclePackage::install, or on first use).
enum class SystemOrder {
    Network,        ///< the room service's client: its callbacks run before anything reads the frame's input
    UserInterface,  ///< delivers pointer and key events to the UI first, so the rest see its presses
    Physics,        ///< the physics world: steps bodies and delivers contacts
    Vehicles,       ///< the vehicle package: reads the input feed after the UI's pointer events
    Ads,            ///< the ad provider: times its cards and reports their results
    Window,         ///< the window: swaps the finished frame in the render phase, last
};

class Engine {
public:
    /// Adds a system at its slot (systems of one slot run in the order they were added). The
    /// engine does not own it. Adding one during a phase is safe: it runs from the next phase.
    static void addSystem(System* s, SystemOrder order);
    static void removeSystem(System* s);

    /// Runs one frame of `realSeconds` real time.
    static void frame(float realSeconds);
    /// Runs `count` frames of `realSeconds` each.
    static void runFrames(int count, float realSeconds = 1.0f / 60.0f);
    /// Runs frames until `pred` holds or `maxFrames` ran; returns whether it held.
    static bool runUntil(const std::function<bool()>& pred, int maxFrames, float realSeconds = 1.0f / 60.0f);

    /// Sends onApplicationPause(paused) to the live components.
    static void setApplicationPaused(bool paused);
    static void requestQuit();
    static bool quitRequested();

    /// Destroys every object and scene, forgets loaded assets, resets time, input, audio
    /// records and every process-wide instance registered with onReset. For tests.
    static void reset();
    /// Registers a function that resets a process-wide instance in reset().
    static void onReset(std::function<void()> fn);
};

}  // namespace engine
