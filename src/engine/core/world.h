// The engine's private state: the object table, the object and component lists in
// creation order, the per-hook tick lists, scenes, time and the frame loop.
//
// Sections: object table | objects and components | activation | ticks | destruction |
//           scenes | time | systems
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace engine {

struct SceneLoad;

class World {
public:
    static World& get();
    World();
    ~World();
    void initPersistent();

    // ---- object table ----
    struct Slot {
        Object* ptr = nullptr;
        std::uint32_t generation = 1;
    };
    std::vector<Slot> slots{Slot{}};  // slot 0 is the empty handle
    std::vector<std::uint32_t> freeSlots;
    ObjectId registerObject(Object* o);
    void unregisterObject(ObjectId id);
    Object* resolve(ObjectId id) const {
        if (id.index == 0 || id.index >= slots.size()) return nullptr;
        const Slot& s = slots[id.index];
        return s.generation == id.generation ? s.ptr : nullptr;
    }

    // ---- objects and components ----
    std::vector<GameObject*> objects;        // creation order; nullptr holes until compaction
    std::vector<Component*> components;      // creation order; nullptr holes until compaction
    std::vector<Component*> updateList, fixedList, lateList;
    std::vector<Component*> pendingHookAdds; // joins the tick lists at the next flush
    std::vector<Component*> pendingStart;
    bool holes = false;

    GameObject& newObject(const std::string& name, Transform* parent);
    void attachComponent(GameObject& go, Component* c, unsigned hookMask);

    // ---- activation ----
    int buildDepth = 0;                      // >0 while a scene or template builds
    std::vector<Component*> pendingWake;
    void beginBuild() { ++buildDepth; }
    void endBuild();
    void refreshActive(GameObject& go, bool parentActive);
    void activateComponent(Component& c);
    void deactivateComponent(Component& c, bool objectDeactivated);
    void wake(Component& c);

    // ---- ticks ----
    void flushStarts();
    void mergeHookAdds();
    template <class Hook>
    void tick(std::vector<Component*>& list, Hook hook) {
        // Index loop: components added meanwhile wait in pendingHookAdds, destroyed ones
        // leave holes, so the list never shifts under us. enabledCalled_ stands for "enabled
        // and active in the hierarchy", kept in the component so the walk stays on it.
        for (size_t i = 0, n = list.size(); i < n; ++i) {
            Component* c = list[i];
            if (c && c->started_ && c->enabledCalled_) hook(c);
        }
    }

    // ---- destruction ----
    std::vector<ObjectId> doomed;
    std::vector<Object*> graveyard;           // dead, freed by compact()
    void markDoomed(Object& o);
    void destroyPending();
    void destroyObjectNow(GameObject& go);
    void destroyComponentNow(Component& c);
    void compact();

    // ---- scenes ----
    std::vector<std::unique_ptr<Scene>> scenes;   // loaded scenes in load order
    Scene* active = nullptr;
    Scene* building = nullptr;
    std::unique_ptr<Scene> persistent;            // objects kept across single loads
    std::vector<std::unique_ptr<SceneLoad>> loads;
    Scene& sceneForNewObjects();
    void runScenePhase();
    void unloadSceneNow(Scene& s);
    std::vector<GameObject*> rootsOf(const Scene* s) const;

    // ---- time ----
    detail::TimeState& clock = detail::timeState;
    double& gameTime = clock.gameTime;
    double& realTime = clock.realTime;
    double& fixedTime = clock.fixedTime;
    float& deltaTime = clock.deltaTime;
    float& unscaledDeltaTime = clock.unscaledDeltaTime;
    float& fixedDeltaTime = clock.fixedDeltaTime;
    float& timeScale = clock.timeScale;
    std::int64_t& frameCount = clock.frameCount;
    bool& inFixedStep = clock.inFixedStep;
    float accumulator = 0;
    bool wallPinned = false;
    Time::WallClock::time_point wallClock{};

    // ---- systems ----
    std::vector<std::pair<int, System*>> systems;
    std::vector<std::function<void()>> resetters;
    bool quit = false;

    void frame(float realSeconds);
    void reset();
};

// Implemented beside their subsystems.
void runDueInvokes();
void cancelInvokesOf(const Component& c);
void resumeSequences(bool endOfFrame);
void stopSequencesOf(const Component& c);
void resetSequences();
void advanceTweens(float dt);
void resetTweens();
void resetScenes();
void resetResources();
void resetAudioRecords();

}  // namespace engine
