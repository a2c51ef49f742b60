// Scene registry, asynchronous loads and unloads, the active scene.
#include <algorithm>
#include <map>

#include "engine/core/world.h"

namespace engine {

// Keeps the named scene definitions and carries out queued scene loads and unloads, one queue
// entry at a time. Requests create an entry holding a shared AsyncOperation and append it to
// World's queue; runScenePhase works only on the front entry, so requests finish in the order they
// were made. A load runs its preparation steps one per call, waits for permission to activate,
// then builds the scene's objects and fires its events. World owns the loaded scenes, while the
// active and building scenes are plain pointers.
struct SceneLoad {
    std::string name;
    LoadSceneMode mode = LoadSceneMode::Single;
    bool unload = false;
    std::shared_ptr<AsyncOperation> op;
    int framesRun = 0;
    // Also the index of the next preparation step to run.
    size_t stepsDone = 0;
    bool reportedUnknown = false;
};

namespace {
struct Registry {
    std::map<std::string, SceneDef> defs;
    // Names in order of first registration; a scene's position here becomes its build index.
    std::vector<std::string> order;
};
Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

void completeOperation(AsyncOperation& op) {
    // Progress and the done flag are set before the event, so listeners see a finished operation.
    op.progress_ = 1.0f;
    op.done_ = true;
    op.completed.invoke();
}

Event<Scene&, LoadSceneMode> SceneManager::sceneLoaded;
Event<Scene&> SceneManager::sceneUnloaded;
Event<Scene&, Scene&> SceneManager::activeSceneChanged;

std::vector<GameObject*> Scene::rootObjects() const { return World::get().rootsOf(this); }

// Returns a fresh list, so a caller may destroy the objects while walking it. Null slots and
// objects with a parent are skipped.
std::vector<GameObject*> World::rootsOf(const Scene* s) const {
    std::vector<GameObject*> out;
    for (GameObject* g : objects)
        if (g && g->scene() == s && !g->transform().parent()) out.push_back(g);
    return out;
}

void SceneManager::registerScene(const std::string& name, SceneDef def) {
    auto& r = registry();
    // Registering a name again replaces its definition but keeps its position, so build indices
    // stay stable.
    if (!r.defs.count(name)) r.order.push_back(name);
    r.defs[name] = std::move(def);
}

void SceneManager::registerScene(const std::string& name, std::function<void()> build) {
    SceneDef d;
    d.build = std::move(build);
    registerScene(name, std::move(d));
}

bool SceneManager::isRegistered(const std::string& name) { return registry().defs.count(name) > 0; }
std::vector<std::string> SceneManager::registeredScenes() { return registry().order; }

std::shared_ptr<AsyncOperation> SceneManager::loadSceneAsync(const std::string& name, LoadSceneMode mode) {
    auto load = std::make_unique<SceneLoad>();
    load->name = name;
    load->mode = mode;
    load->op = std::make_shared<AsyncOperation>();
    // Taken before the entry is moved into the queue, which leaves load empty.
    auto op = load->op;
    World::get().loads.push_back(std::move(load));
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::unloadSceneAsync(const std::string& name) {
    auto load = std::make_unique<SceneLoad>();
    load->name = name;
    load->unload = true;
    load->op = std::make_shared<AsyncOperation>();
    auto op = load->op;
    World& w = World::get();
    Scene* s = getSceneByName(name);
    // A refused unload still completes its operation at once, so a caller waiting on it is not
    // stuck.
    if (!s || w.scenes.size() <= 1) {
        Log::info("unload of scene '" + name + "' ignored: " + (s ? "it is the only loaded scene" : "it is not loaded"));
        completeOperation(*op);
        return op;
    }
    w.loads.push_back(std::move(load));
    return op;
}

Scene* SceneManager::activeScene() { return World::get().active; }

bool SceneManager::setActiveScene(Scene* scene) {
    World& w = World::get();
    if (!scene || !scene->isLoaded()) return false;
    // The pointer must belong to a scene in the list; the persistent scene is held apart and
    // cannot become active.
    bool known = std::any_of(w.scenes.begin(), w.scenes.end(), [&](auto& s) { return s.get() == scene; });
    if (!known) return false;
    Scene* old = w.active;
    w.active = scene;
    if (old && old != scene) activeSceneChanged.invoke(*old, *scene);
    return true;
}

Scene* SceneManager::getSceneByName(const std::string& name) {
    for (auto& s : World::get().scenes)
        if (s->name() == name && s->isLoaded()) return s.get();
    return nullptr;
}

int SceneManager::sceneCount() { return static_cast<int>(World::get().scenes.size()); }

Scene* SceneManager::getSceneAt(int index) {
    auto& v = World::get().scenes;
    return index >= 0 && index < static_cast<int>(v.size()) ? v[static_cast<size_t>(index)].get() : nullptr;
}

// Destroys the scene's root objects, marks it unloaded and tells listeners while it is still in
// the list, then removes it. If it was active, the first remaining scene takes over, or null when
// none is left.
void World::unloadSceneNow(Scene& s) {
    for (GameObject* g : rootsOf(&s)) destroyObjectNow(*g);
    compact();
    s.loaded_ = false;
    SceneManager::sceneUnloaded.invoke(s);
    auto it = std::find_if(scenes.begin(), scenes.end(), [&](auto& p) { return p.get() == &s; });
    // Keeps the scene alive until this function returns, since erasing its slot would otherwise
    // destroy the object s refers to.
    std::unique_ptr<Scene> keep;
    if (it != scenes.end()) {
        keep = std::move(*it);
        scenes.erase(it);
    }
    if (active == &s) active = scenes.empty() ? nullptr : scenes.front().get();
}

void World::runScenePhase() {
    if (loads.empty()) return;
    SceneLoad& l = *loads.front();
    if (l.unload) {
        // The operation and name are copied out because erasing the entry destroys l.
        auto op = l.op;
        std::string name = l.name;
        loads.erase(loads.begin());
        // Checked again because scenes may have come or gone since the request was queued.
        if (Scene* s = SceneManager::getSceneByName(name); s && scenes.size() > 1) unloadSceneNow(*s);
        completeOperation(*op);
        return;
    }
    auto& reg = registry();
    auto it = reg.defs.find(l.name);
    if (it == reg.defs.end()) {
        // An unknown scene never finishes; later loads wait behind it, as the player's
        // loading screen does. Say so once.
        if (!l.reportedUnknown) {
            Log::error("scene '" + l.name + "' is not part of the game; its load will not finish");
            l.reportedUnknown = true;
        }
        return;
    }
    const SceneDef& def = it->second;
    size_t total = def.preparation.size();
    // At least one frame, which also keeps the division below from being by zero.
    int minFrames = std::max(def.minimumFrames, 1);
    bool prepared = l.stepsDone >= total && l.framesRun >= minFrames;
    if (!prepared) {
        if (l.stepsDone < total) def.preparation[l.stepsDone++]();
        ++l.framesRun;
        float a = total ? float(l.stepsDone) / float(total) : 1.0f;
        float b = float(std::min(l.framesRun, minFrames)) / float(minFrames);
        // The slower of steps and frames sets the progress. With 4 steps and 2 minimum frames, the
        // first call gives 0.9 * min(0.25, 0.5) = 0.225; the fourth reaches 0.9, and the fifth may
        // activate.
        l.op->progress_ = 0.9f * std::min(a, b);
        return;
    }
    l.op->progress_ = 0.9f;
    // Until activation is allowed the entry stays at the front, holding back the requests behind
    // it.
    if (!l.op->allowSceneActivation()) return;

    // Everything needed later is copied first, as the erase below destroys the entry.
    auto op = l.op;
    LoadSceneMode mode = l.mode;
    std::string name = l.name;
    auto build = def.build;
    loads.erase(loads.begin());

    if (mode == LoadSceneMode::Single) {
        // Walks a snapshot of the pointers because each unload erases from scenes.
        for (auto& s : std::vector<Scene*>([&] {
                 std::vector<Scene*> v;
                 for (auto& p : scenes) v.push_back(p.get());
                 return v;
             }()))
            unloadSceneNow(*s);
    }
    auto scene = std::make_unique<Scene>();
    scene->name_ = name;
    scene->loaded_ = true;
    scene->buildIndex_ = static_cast<int>(std::find(reg.order.begin(), reg.order.end(), name) - reg.order.begin());
    Scene* raw = scene.get();
    scenes.push_back(std::move(scene));
    // An additive load takes the active role only when no scene holds it.
    if (mode == LoadSceneMode::Single || !active) active = raw;

    // Saved and restored around the build, so an enclosing build gets its own scene back.
    Scene* outer = building;
    building = raw;
    beginBuild();
    if (build) build();
    building = outer;
    endBuild();

    // Runs after endBuild, so the operation's listeners hear of the scene once its build has
    // ended, and before sceneLoaded listeners do.
    completeOperation(*op);
    SceneManager::sceneLoaded.invoke(*raw, mode);
}

World::World() { initPersistent(); }
World::~World() = default;

void World::initPersistent() {
    persistent = std::make_unique<Scene>();
    persistent->name_ = "DontDestroyOnLoad";
    persistent->loaded_ = true;
}

// Drops scenes and queued requests without firing unload events or completing operations, and
// makes a new persistent scene. Registered definitions are kept.
void resetScenes() {
    World& w = World::get();
    w.scenes.clear();
    w.loads.clear();
    w.active = nullptr;
    w.building = nullptr;
    w.initPersistent();
}

}  // namespace engine
