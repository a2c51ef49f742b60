// The drive scene's world loader. When it wakes it registers with GameManager, waits for the
// drive controller (GameManager::gameScript), picks the world of the drive (the pursuit world of the difficulty for a
// pursuit, the stored world for every other game type) and adds it to the drive scene,
// showing the progress on the loading screen. When the world is loaded and active, canStart
// turns true once and the drive controller's start sequence carries on.
//
// A world name that names no scene of the game never loads: canStart stays false. One error
// line names the world, the loading screen shows worldNotFoundMessage instead of a bar that
// never moves, and after backToGarageSeconds (real time) the garage loads, so the message is
// never a dead end. No load of the missing world is asked for:
// the engine carries loads out one at a time, so a load that can never finish would also hold
// back every later load, the way back to the garage included.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/process_wide.h"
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
    static inline engine::ProcessWide<std::string> mainSceneName;
    /// The world scene being added.
    static inline engine::ProcessWide<std::string> worldSceneName;

    /// The loading screen's progress bar (value 0..1).
    engine::Ref<engine::Slider> loaderSlider;
    /// The loading screen's message line; shows worldNotFoundMessage when the world names no
    /// scene. Optional.
    engine::Ref<engine::Text> loaderMessage;
    /// False until the world scene is loaded and active.
    bool canStart = false;

    /// The world of each pursuit difficulty (indexed by the Enums::PursuitType value), from
    /// the pursuit's level table; the drive scene's builder fills it. While it is empty a
    /// pursuit has no world.
    static inline engine::ProcessWide<std::vector<std::string>> pursuitWorlds;

    static constexpr const char* worldNotFoundMessage = "World not found";
    /// Where a drive whose world cannot load goes back to, and how long the message shows first.
    static constexpr const char* garageScene = "Garage";
    static constexpr double backToGarageSeconds = 3.0;
    /// The stored world of the online race. Until the race has a world scene of its own there
    /// is nothing to add: the drive's online notice leads back to the garage, so this is no
    /// missing world (no error, no message, no early way back that would cut the notice short).
    static constexpr const char* onlineRaceWorld = "Online";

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
    /// GameManager's pursuit type in pursuitWorlds (a difficulty without one logs and gives
    /// the first world; choosedSceneName stays as it is); for every other type PlayerModel's savedPositionSceneName, which is also copied
    /// into GameManager::choosedSceneName.
    static std::string chooseWorld();

private:
    engine::Sequence loadWorldOnceTheDriveIsUp();
    engine::Sequence finishLoad(std::shared_ptr<engine::AsyncOperation> op);
    void reportMissingWorld(const std::string& sceneName);
    engine::Sequence backToGarage();
};
