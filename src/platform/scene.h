// Scenes: builders registered by name, loaded over frames.
//
// A load runs in the scene phase at the start of each frame. It first works through the
// scene's preparation steps, one per frame, with progress rising to 0.9; there it stops while
// activation is held back. Activation (the next frame) unloads every other scene when the mode
// is Single (objects marked dontDestroyOnLoad survive), builds the scene's objects, wakes them
// all, makes the scene active for a Single load, sets progress to 1 and isDone, then raises
// sceneLoaded. Loads are carried out one at a time in the order asked for.
// A name that no registered scene has never finishes loading (an error line says so).
// New objects are created in the active scene (or in the scene being built).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/event.h"

namespace engine {

enum class LoadSceneMode { Single, Additive };

class Scene {
public:
    const std::string& name() const { return name_; }
    bool isLoaded() const { return loaded_; }
    /// Root objects in creation order (including inactive ones).
    std::vector<GameObject*> rootObjects() const;
    int buildIndex() const { return buildIndex_; }

private:
    friend class World;
    friend class SceneManager;
    std::string name_;
    bool loaded_ = false;
    int buildIndex_ = -1;
};

class AsyncOperation;
void completeOperation(AsyncOperation& op);

class AsyncOperation {
public:
    /// 0..0.9 while loading, 0.9 while activation is held back, 1 when done.
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool allowSceneActivation() const { return allowActivation_; }
    void setAllowSceneActivation(bool allow) { allowActivation_ = allow; }
    /// Raised once when the operation is done.
    Event<> completed;

private:
    friend class SceneManager;
    friend class World;
    friend void completeOperation(AsyncOperation& op);
    float progress_ = 0;
    bool done_ = false;
    bool allowActivation_ = true;
};

struct SceneDef {
    /// Creates the scene's objects. Runs at activation.
    std::function<void()> build;
    /// Work to do before activation, one step per frame (meshes, data); progress follows it.
    std::vector<std::function<void()>> preparation;
    /// Frames a load takes at least before activation, so a loading screen can show.
    int minimumFrames = 2;
};

class SceneManager {
public:
    static void registerScene(const std::string& name, SceneDef def);
    static void registerScene(const std::string& name, std::function<void()> build);
    static bool isRegistered(const std::string& name);
    static std::vector<std::string> registeredScenes();

    static std::shared_ptr<AsyncOperation> loadSceneAsync(const std::string& name,
                                                          LoadSceneMode mode = LoadSceneMode::Single);
    /// Unloads a loaded scene in the next scene phase. Unloading a scene that is not loaded,
    /// or the only loaded scene, does nothing (the operation is done at once).
    static std::shared_ptr<AsyncOperation> unloadSceneAsync(const std::string& name);

    static Scene* activeScene();
    /// Returns false (and changes nothing) for a scene that is not loaded.
    static bool setActiveScene(Scene* scene);
    static Scene* getSceneByName(const std::string& name);
    static int sceneCount();
    static Scene* getSceneAt(int index);

    static Event<Scene&, LoadSceneMode> sceneLoaded;
    static Event<Scene&> sceneUnloaded;
    static Event<Scene&, Scene&> activeSceneChanged;
};

}  // namespace engine
