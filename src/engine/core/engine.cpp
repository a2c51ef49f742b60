// The frame loop and the object lifecycle.
//
// Sections: object table | creation | activation | ticks | destruction | frame | Time | Engine
#include <algorithm>

#include "engine/core/world.h"

namespace engine {

// Built on the first call, so code that runs during static initialization can already use it.
World& World::get() {
    static World w;
    return w;
}

// ---- object table ---------------------------------------------------------------------------

ObjectId World::registerObject(Object* o) {
    // Freed slots are reused before the table grows. The slot keeps the generation that
    // unregisterObject raised, so the new id differs from every id the slot gave out before.
    std::uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots.size());
        slots.push_back(Slot{});
    }
    slots[index].ptr = o;
    return ObjectId{index, slots[index].generation};
}

void World::unregisterObject(ObjectId id) {
    // Index 0 is never released, and an id whose generation is out of date is ignored, so
    // unregistering twice cannot put a slot on the free list twice.
    if (id.index == 0 || id.index >= slots.size()) return;
    Slot& s = slots[id.index];
    if (s.generation != id.generation) return;
    s.ptr = nullptr;
    ++s.generation;  // every handle to the old occupant now reads as empty
    freeSlots.push_back(id.index);
}

// ---- creation ----------------------------------------------------------------------------------

Scene& World::sceneForNewObjects() {
    // A scene being built takes precedence over the active one, so objects made while it loads
    // belong to it.
    if (building) return *building;
    if (active) return *active;
    // No scene loaded yet: objects made before the first load live in an untitled scene.
    auto s = std::make_unique<Scene>();
    s->name_ = "Untitled";
    s->loaded_ = true;
    // Must be read before the move below, which leaves s empty.
    active = s.get();
    scenes.push_back(std::move(s));
    return *active;
}

// A child takes its scene and active state from its parent; a root goes to the current scene and
// starts active. The object is added to both the world's list and the parent's children.
GameObject& World::newObject(const std::string& name, Transform* parent) {
    auto* g = new GameObject(name);
    objects.push_back(g);
    if (parent) {
        g->transform_.parent_ = parent;
        parent->children_.push_back(&g->transform_);
        g->transform_.touch();
        g->scene_ = parent->gameObject().scene_;
        g->activeInHierarchy_ = parent->gameObject().activeInHierarchy_;
    } else {
        g->scene_ = &sceneForNewObjects();
        g->activeInHierarchy_ = true;
    }
    return *g;
}

void World::attachComponent(GameObject& go, Component* c, unsigned hookMask) {
    c->owner_ = &go;
    // The low byte holds the tick hooks and the next one the contact hooks: a mask of 0x0305
    // splits into 0x05 and 0x03.
    c->hookMask_ = static_cast<std::uint8_t>(hookMask & 0xff);
    c->contactHooks_ = static_cast<std::uint8_t>(hookMask >> 8);
    go.components_.push_back(c);
    components.push_back(c);
    // The tick lists are not touched here, since a tick may be walking them; mergeHookAdds() moves
    // the component over before the next tick.
    if (c->hookMask_) pendingHookAdds.push_back(c);
    if (go.activeInHierarchy_) activateComponent(*c);
}

// ---- activation -----------------------------------------------------------------------------

void World::endBuild() {
    // Builds can nest, and only the outermost end wakes the queued components, so awake() finds
    // the whole hierarchy in place.
    if (--buildDepth > 0) return;
    auto batch = std::move(pendingWake);
    pendingWake.clear();
    // The sort is stable, so components of equal execution order wake in the order they were
    // queued.
    std::stable_sort(batch.begin(), batch.end(), [](Component* a, Component* b) {
        return a->executionOrder() < b->executionOrder();
    });
    // Ids are taken because a hook may destroy a component later in the batch; resolve() then
    // yields null and it is skipped.
    std::vector<ObjectId> ids;
    ids.reserve(batch.size());
    for (Component* c : batch) {
        if (!c) continue;
        c->queuedWake_ = false;
        ids.push_back(c->id());
    }
    for (ObjectId id : ids)
        if (auto* c = static_cast<Component*>(resolve(id))) wake(*c);
}

// Recomputes the active state down the tree. Hooks may destroy or move anything, so both loops
// walk copied ids and look each one up again before use.
void World::refreshActive(GameObject& go, bool parentActive) {
    bool now = parentActive && go.activeSelf_;
    if (now != go.activeInHierarchy_) {
        go.activeInHierarchy_ = now;
        ObjectId self = go.id();
        auto comps = go.components_;
        std::vector<ObjectId> ids;
        for (Component* c : comps) ids.push_back(c->id());
        for (ObjectId id : ids) {
            auto* c = static_cast<Component*>(resolve(id));
            if (!c || !resolve(self)) continue;
            if (go.activeInHierarchy_ != now) break;  // a hook flipped it back
            if (now) activateComponent(*c);
            else deactivateComponent(*c, true);
        }
        if (!resolve(self)) return;
    }
    auto kids = go.transform_.children_;
    std::vector<ObjectId> ids;
    for (Transform* t : kids) ids.push_back(t->gameObject().id());
    for (ObjectId id : ids)
        if (auto* k = static_cast<GameObject*>(resolve(id)))
            if (k->transform_.parent_ == &go.transform_) refreshActive(*k, go.activeInHierarchy_);
}

void World::activateComponent(Component& c) {
    // During a build the first wake is queued, once per component, for endBuild(). A component
    // that has already awoken is handled right away.
    if (buildDepth > 0 && !c.awoken_) {
        if (!c.queuedWake_) {
            c.queuedWake_ = true;
            pendingWake.push_back(&c);
        }
        return;
    }
    wake(c);
}

// Brings a component as far as it can go: awake() once in its life, onEnable() if it is enabled,
// then a place in the start queue. After each hook the id is checked again, as the hook may have
// destroyed the component.
void World::wake(Component& c) {
    if (!c.owner_ || !c.owner_->activeInHierarchy_) return;
    ObjectId id = c.id();
    if (!c.awoken_) {
        c.awoken_ = true;
        c.awake();
        if (!resolve(id)) return;
    }
    if (c.enabled_ && !c.enabledCalled_ && c.owner_->activeInHierarchy_) {
        // Set before the hook, so that a disable from inside onEnable() finds it set and still
        // sends the matching onDisable().
        c.enabledCalled_ = true;
        c.onEnable();
        if (!resolve(id)) return;
    }
    // Queued even while disabled; flushStarts() holds it back until the component is enabled on an
    // active object.
    if (!c.started_ && !c.queuedStart_) {
        c.queuedStart_ = true;
        pendingStart.push_back(&c);
    }
}

void World::deactivateComponent(Component& c, bool objectDeactivated) {
    // The flag pairs the hooks: onDisable() runs just once for each onEnable(), and not at all if
    // that never ran.
    if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.onDisable();
    }
    // Switching off the component alone leaves its sequences running; they stop when its object is
    // deactivated.
    if (objectDeactivated) stopSequencesOf(c);
}

// ---- ticks ------------------------------------------------------------------------------------

void World::mergeHookAdds() {
    if (pendingHookAdds.empty()) return;
    auto adds = std::move(pendingHookAdds);
    pendingHookAdds.clear();
    auto insert = [](std::vector<Component*>& list, Component* c) {
        int order = c->executionOrder();
        // Most components share order 0 and arrive in creation order: search from the back.
        auto it = list.end();
        while (it != list.begin()) {
            Component* p = *(it - 1);
            if (!p || p->executionOrder() <= order) break;
            --it;
        }
        // Goes behind entries of the same order: adding order 0 to a list with orders 0, 0, 5
        // places it third, ahead of the 5.
        list.insert(it, c);
    };
    for (Component* c : adds) {
        if (c->dead_ || c->isDoomed()) continue;
        if (c->hookMask_ & detail::HookUpdate) insert(updateList, c);
        if (c->hookMask_ & detail::HookFixedUpdate) insert(fixedList, c);
        if (c->hookMask_ & detail::HookLateUpdate) insert(lateList, c);
    }
}

// Runs before each tick pass, so start() comes before a component's first update. Hook lists are
// merged again at the end for components that the starts created.
void World::flushStarts() {
    mergeHookAdds();
    // A start may create components whose start is due too; a bound keeps a runaway chain
    // from hanging the frame.
    for (int round = 0; round < 16 && !pendingStart.empty(); ++round) {
        auto batch = std::move(pendingStart);
        pendingStart.clear();
        std::vector<Component*> keep;
        for (Component* c : batch) {
            // A dead component can still be read here, because its memory is not freed until
            // compact() has cleaned this queue.
            if (!c || c->dead_) continue;
            if (c->started_) {
                c->queuedStart_ = false;
                continue;
            }
            if (!(c->awoken_ && c->enabled_ && c->owner_ && c->owner_->activeInHierarchy_)) {
                keep.push_back(c);
                continue;
            }
            // Set before the call, so a start() that leads back here cannot start the component a
            // second time.
            c->started_ = true;
            c->queuedStart_ = false;
            c->start();
        }
        // Components still waiting for their first enable, ahead of any added meanwhile.
        keep.insert(keep.end(), pendingStart.begin(), pendingStart.end());
        pendingStart = std::move(keep);
        // Another round is worth running only if something queued could start now; otherwise
        // components waiting to be enabled would use up all the rounds.
        bool progress = false;
        for (Component* c : pendingStart)
            if (c && !c->dead_ && !c->started_ && c->awoken_ && c->enabled_ && c->owner_->activeInHierarchy_) progress = true;
        if (!progress) break;
    }
    mergeHookAdds();
}

// ---- destruction ---------------------------------------------------------------------------------

void World::markDoomed(Object& o) {
    // The flag keeps an object from being queued twice. Destruction itself waits for
    // destroyPending(), so the object stays usable for the rest of the frame.
    if (o.doomed_) return;
    o.doomed_ = true;
    doomed.push_back(o.id());
}

namespace {
// Lists a parent ahead of its descendants; destroyObjectNow() relies on this order, walking it
// forwards for hooks and backwards for freeing.
void collectSubtree(GameObject& g, std::vector<GameObject*>& out) {
    out.push_back(&g);
    for (Transform* t : g.transform().children()) collectSubtree(t->gameObject(), out);
}
}  // namespace

// Works in three passes over the whole subtree, so every onDisable() has run before the first
// onDestroy(), and no object is detached until both are done.
void World::destroyObjectNow(GameObject& root) {
    std::vector<GameObject*> subtree;
    collectSubtree(root, subtree);
    std::vector<ObjectId> ids;
    for (GameObject* g : subtree) {
        g->doomed_ = true;
        ids.push_back(g->id());
    }
    // Disable first (children after parents), then destroy hooks, then free.
    for (ObjectId id : ids) {
        auto* g = static_cast<GameObject*>(resolve(id));
        if (!g) continue;
        bool wasActive = g->activeInHierarchy_;
        // Cleared before the hooks run, so wake() refuses any component that a hook tries to
        // enable on this object.
        g->activeInHierarchy_ = false;
        if (wasActive) {
            auto comps = g->components_;
            for (Component* c : comps)
                if (resolve(c->id())) deactivateComponent(*c, true);
        }
    }
    for (ObjectId id : ids) {
        auto* g = static_cast<GameObject*>(resolve(id));
        if (!g) continue;
        auto comps = g->components_;
        for (Component* c : comps)
            if (resolve(c->id())) destroyComponentNow(*c);
    }
    // Free children before parents so no one points at freed memory.
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        auto* g = static_cast<GameObject*>(resolve(*it));
        if (!g) continue;
        Tween::killAll(*g);
        if (Transform* p = g->transform_.parent_) {
            auto& sib = p->children_;
            sib.erase(std::remove(sib.begin(), sib.end(), &g->transform_), sib.end());
        }
        // Listed descendants have already unlinked themselves in this reverse pass, so any child
        // still here was attached by a hook. It becomes a root instead of keeping a pointer to a
        // freed parent.
        for (Transform* c : g->transform_.children_) {
            c->parent_ = nullptr;
            c->touch();
        }
        g->transform_.children_.clear();
        g->transform_.parent_ = nullptr;
        g->transform_.touch();
        g->dead_ = true;
        unregisterObject(g->id());
        // Deletion is left to compact(), since the world's lists still hold this pointer.
        graveyard.push_back(g);
        holes = true;
    }
}

void World::destroyComponentNow(Component& c) {
    ObjectId id = c.id();
    c.doomed_ = true;
    if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.onDisable();
    }
    stopSequencesOf(c);
    cancelInvokesOf(c);
    // A component that never awoke gets no onDestroy(), so the two hooks come as a pair.
    if (c.awoken_ && resolve(id)) c.onDestroy();
    // The hook may have destroyed the component itself; going on would put it in the graveyard
    // twice and delete it twice.
    if (!resolve(id)) return;
    stopSequencesOf(c);  // in case onDestroy started one
    cancelInvokesOf(c);
    if (c.owner_) {
        auto& list = c.owner_->components_;
        list.erase(std::remove(list.begin(), list.end(), &c), list.end());
    }
    // The lists drop it at compaction, before it is freed; ticks skip it until then.
    c.dead_ = true;
    c.started_ = false;
    c.enabledCalled_ = false;
    unregisterObject(id);
    graveyard.push_back(&c);
    holes = true;
}

void World::destroyPending() {
    // Destroy hooks may doom further objects, so batches repeat until none are left. The bound of
    // 64 stops hooks that keep creating and dooming; what remains waits for the next call.
    for (int round = 0; round < 64 && !doomed.empty(); ++round) {
        auto batch = std::move(doomed);
        doomed.clear();
        for (ObjectId id : batch) {
            Object* o = resolve(id);
            if (!o) continue;
            if (auto* g = dynamic_cast<GameObject*>(o)) destroyObjectNow(*g);
            else if (auto* c = dynamic_cast<Component*>(o)) destroyComponentNow(*c);
        }
    }
    compact();
}

void World::compact() {
    if (!holes) return;
    holes = false;
    auto gone = [](const Object* o) { return o == nullptr || o->dead_; };
    // Reads dead_ through each pointer, so every list must be cleaned before the graveyard below
    // is deleted. A new list of object pointers in World needs a line here as well.
    auto clean = [&](auto& v) { v.erase(std::remove_if(v.begin(), v.end(), gone), v.end()); };
    clean(objects);
    clean(components);
    clean(updateList);
    clean(fixedList);
    clean(lateList);
    clean(pendingHookAdds);
    clean(pendingStart);
    clean(pendingWake);
    for (Object* o : graveyard) {
        if (auto* g = dynamic_cast<GameObject*>(o)) delete g;
        else delete static_cast<Component*>(o);
    }
    graveyard.clear();
}

// ---- frame ---------------------------------------------------------------------------------------

void World::frame(float realSeconds) {
    if (realSeconds < 0) realSeconds = 0;
    // Counted at the start: a wait begun between frames ends in the very next one.
    ++frameCount;
    unscaledDeltaTime = realSeconds;
    realTime += realSeconds;
    // Long frames are capped before scaling, while unscaledDeltaTime and realTime keep the full
    // value. Below the cap, 0.05 seconds at a time scale of 0.5 gives 0.025.
    deltaTime = std::min(realSeconds, Time::maximumDeltaTime) * timeScale;
    gameTime += deltaTime;

    // 1. scenes
    runScenePhase();

    // 2. input
    Input::beginFrame();
    for (auto& [order, s] : std::vector(systems)) s->input();  // a system may add another

    // 3. physics steps
    accumulator += deltaTime;
    int steps = 0;
    float frameDelta = deltaTime;
    // Leftover time carries over: at a step of 0.02, a frame of 0.05 runs two steps and keeps
    // about 0.01. A time scale of 0 runs none.
    while (accumulator >= fixedDeltaTime && timeScale > 0) {
        if (steps == Time::maxStepsPerFrame) {
            accumulator = 0;  // drop what one frame cannot catch up
            break;
        }
        inFixedStep = true;
        // Code that reads deltaTime within a step gets the step length; the frame's own value is
        // put back after each step.
        deltaTime = fixedDeltaTime;
        for (auto& [order, s] : std::vector(systems)) s->beforeFixedStep();
        flushStarts();
        tick(fixedList, [](Component* c) { c->fixedUpdate(); });
        for (auto& [order, s] : std::vector(systems)) s->fixedStep(fixedDeltaTime);
        fixedTime += fixedDeltaTime;
        accumulator -= fixedDeltaTime;
        ++steps;
        inFixedStep = false;
        deltaTime = frameDelta;
    }
    // How far the frame lies between two steps: 0.01 left over at a step of 0.02 gives 0.5. The
    // clamp keeps it within 0 and 1.
    float fraction = fixedDeltaTime > 0 ? std::clamp(accumulator / fixedDeltaTime, 0.0f, 1.0f) : 0.0f;
    for (auto& [order, s] : std::vector(systems)) s->afterFixedSteps(fraction);

    // 4. delayed and repeated calls
    runDueInvokes();

    // 5. update
    flushStarts();
    tick(updateList, [](Component* c) { c->update(); });

    // 6. sequences and tweens
    resumeSequences(false);
    // Runs after update and ahead of late update, so lateUpdate() sees the values that tweens set
    // this frame.
    advanceTweens(deltaTime);

    // 7. late update
    flushStarts();
    tick(lateList, [](Component* c) { c->lateUpdate(); });
    Audio::updateVoices();  // playing voices follow their sources and the listener

    // 8. render
    for (auto& [order, s] : std::vector(systems)) s->render();

    // 9. end of frame
    resumeSequences(true);

    // 10. destruction
    destroyPending();
}

void World::reset() {
    // Destroy everything, including persistent objects, through the normal hooks.
    for (GameObject* g : std::vector<GameObject*>(objects))
        if (g && resolve(g->id()) && !g->transform_.parent_) markDoomed(*g);
    // Only roots were marked above; their children go with them, so each tree is taken down once
    // and in order.
    destroyPending();
    // Objects left (should be none) are freed without hooks.
    for (GameObject* g : objects)
        if (g && !g->dead_) delete g;
    objects.clear();
    components.clear();
    updateList.clear();
    fixedList.clear();
    lateList.clear();
    pendingHookAdds.clear();
    pendingStart.clear();
    pendingWake.clear();
    doomed.clear();
    buildDepth = 0;
    resetSequences();
    resetTweens();
    resetScenes();
    gameTime = realTime = fixedTime = 0;
    deltaTime = unscaledDeltaTime = 0;
    fixedDeltaTime = 0.02f;
    timeScale = 1;
    accumulator = 0;
    frameCount = 0;
    inFixedStep = false;
    wallPinned = false;
    quit = false;
}

// ---- Time ---------------------------------------------------------------------------------------

void Time::setFixedDeltaTime(float s) { World::get().fixedDeltaTime = std::max(s, 0.0005f); }
// Negative values and NaN both fail the comparison and become 0, which stops game time.
void Time::setTimeScale(float s) { World::get().timeScale = s > 0 ? s : 0.0f; }
Time::WallClock::time_point Time::now() {
    World& w = World::get();
    return w.wallPinned ? w.wallClock : WallClock::now();
}
void Time::setWallClockOverride(WallClock::time_point t) {
    World& w = World::get();
    w.wallPinned = true;
    w.wallClock = t;
}
void Time::clearWallClockOverride() { World::get().wallPinned = false; }
void Time::advanceWallClock(std::chrono::milliseconds d) {
    World& w = World::get();
    // The first advance pins the clock at the current real time and moves it from there. From then
    // on it stands still between calls until the override is cleared.
    if (!w.wallPinned) {
        w.wallPinned = true;
        w.wallClock = WallClock::now();
    }
    w.wallClock += d;
}


// ---- Engine --------------------------------------------------------------------------------------

void Engine::addSystem(System* s, SystemOrder slot) {
    auto& v = World::get().systems;
    const int order = static_cast<int>(slot);
    // Removing first means a system added again moves to its new slot and is not called twice. It
    // must come before the search, as erasing invalidates iterators.
    removeSystem(s);
    // Finds the first entry of a higher order, so systems in the same slot run in the order they
    // were added.
    auto it = std::upper_bound(v.begin(), v.end(), order, [](int o, const auto& p) { return o < p.first; });
    v.insert(it, {order, s});
}

void Engine::removeSystem(System* s) {
    auto& v = World::get().systems;
    v.erase(std::remove_if(v.begin(), v.end(), [s](const auto& p) { return p.second == s; }), v.end());
}

void Engine::frame(float realSeconds) { World::get().frame(realSeconds); }

void Engine::runFrames(int count, float realSeconds) {
    for (int i = 0; i < count; ++i) World::get().frame(realSeconds);
}

// The condition is tested before each frame and once more after the last, so a condition already
// true runs no frame, and one met by the final frame still counts.
bool Engine::runUntil(const std::function<bool()>& pred, int maxFrames, float realSeconds) {
    for (int i = 0; i < maxFrames; ++i) {
        if (pred()) return true;
        World::get().frame(realSeconds);
    }
    return pred();
}

void Engine::setApplicationPaused(bool paused) {
    World& w = World::get();
    // Ids are collected first because a callback may create or destroy components, which would
    // upset a walk over the live list.
    std::vector<ObjectId> ids;
    for (Component* c : w.components)
        if (c && c->hasAwoken() && !c->isDoomed()) ids.push_back(c->id());
    for (ObjectId id : ids)
        if (auto* c = static_cast<Component*>(w.resolve(id))) c->onApplicationPause(paused);
}

void Engine::requestQuit() { World::get().quit = true; }
bool Engine::quitRequested() { return World::get().quit; }

void Engine::reset() {
    World& w = World::get();
    // The world goes first, so destroy hooks run while resources, input and audio are still in
    // place; what those hooks leave behind is cleared by the calls after it.
    w.reset();
    resetResources();
    Input::reset();
    Pointer::reset();
    resetAudioRecords();
    Analytics::clearRecorded();
    for (auto& [order, s] : w.systems) s->reset();
    // By index: a reset may touch an instance for the first time, which registers its own.
    for (size_t i = 0; i < w.resetters.size(); ++i) {
        // Copied before the call, because a resetter that registers another can reallocate the
        // vector and move the function while it runs.
        auto fn = w.resetters[i];
        fn();
    }
}

// Resetters are kept after they run, so one registration covers every later Engine::reset().
void Engine::onReset(std::function<void()> fn) { World::get().resetters.push_back(std::move(fn)); }

}  // namespace engine
