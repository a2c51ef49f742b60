// The drive scene's world loader. When it wakes it registers with GameManager, waits for the
// drive controller, picks the world of the drive (the pursuit world of the difficulty for a
// pursuit, the stored world for every other game type) and adds it to the drive scene,
// showing the progress on the loading screen. When the world is loaded and active, canStart
// turns true once and the drive controller's start sequence carries on.
//
// A world name that names no scene of the game never loads: canStart stays false and the drive
// stays on its loading screen. One error line names the world, and the loading screen shows
// worldNotFoundMessage instead of a bar that never moves. No load is asked for such a name:
// the engine carries loads out one at a time, so a load that can never finish would also hold
// back every later load, the way back to the garage included.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/object.h"
#include "platform/scene.h"
#include "platform/sequence.h"
#include "state/GameManager.h"
#include "state/PlayerModel.h"

namespace engine {
class Slider;
class Text;
}  // namespace engine

class AdditiveSceneManager : public engine::Component {
public:
    /// Name of the drive scene itself, taken when the loader wakes.
    static inline std::string mainSceneName;
    /// The world scene being added.
    static inline std::string worldSceneName;

    /// The loading screen's progress bar (value 0..1).
    engine::Ref<engine::Slider> loaderSlider;
    /// The loading screen's message line; shows worldNotFoundMessage when the world names no
    /// scene. Optional.
    engine::Ref<engine::Text> loaderMessage;
    /// False until the world scene is loaded and active.
    bool canStart = false;

    static constexpr const char* worldNotFoundMessage = "World not found";

    /// Registers as GameManager::additiveSceneManager, stores mainSceneName and starts the
    /// world load (it first waits for the drive controller).
    void awake() override;

    /// Adds `sceneName` additively, showing the progress on loaderSlider; when it is done,
    /// makes the scene named worldSceneName active and sets canStart. A name that is no scene
    /// of the game is reported (see above) and nothing is loaded.
    void LoadScene(const std::string& sceneName);
    /// Writes a log line and starts an asynchronous unload of `sceneName`.
    void UnloadScene(const std::string& sceneName);

    /// The world a drive of the current game type adds: for a pursuit, the world of
    /// GameManager's pursuit type in the "PursuitLevelData" asset (choosedSceneName stays as
    /// it is); for every other type PlayerModel's savedPositionSceneName, which is also copied
    /// into GameManager::choosedSceneName. The stored world needs the drive controller's class
    /// (its default world); see bindDriveController.
    static std::string chooseWorld();

    /// Tells the loader the drive controller's class: how to see that the drive controller
    /// has woken (GameManager::gameScript) and the stored world with that controller's default
    /// world as its fallback. A template so that this header needs only the declaration of
    /// the drive controller; the drive module calls it once, where the class is complete.
    /// Until it has been called the loader waits for the drive controller for ever.
    template <class Drive = GameScript>
    static void bindDriveController() {
        driveIsUp_ = [] { return GameManager::Instance().gameScript.get() != nullptr; };
        savedWorld_ = [] { return PlayerModel::instance().savedPositionSceneName<Drive>(); };
    }
    /// Whether bindDriveController has been called.
    static bool driveControllerBound() { return static_cast<bool>(driveIsUp_); }

private:
    static inline std::function<bool()> driveIsUp_;
    static inline std::function<std::string()> savedWorld_;

    engine::Sequence loadWorldOnceTheDriveIsUp();
    engine::Sequence finishLoad(std::shared_ptr<engine::AsyncOperation> op);
    void reportMissingWorld(const std::string& sceneName);
};
