/*
 * Chooses the world for the current game type and adds it to the running drive scene through a
 * chain of sequences. Waking starts the wait for the drive controller, the choice follows, and
 * LoadScene either begins the load or reports the name and heads for the garage. The chosen name
 * is kept in process-wide state, which the last step reads again to activate the world.
 */
#include "loading/AdditiveSceneManager.h"

#include "loading/LoadingProgress.h"
#include "platform/engine.h"
#include "platform/ui.h"


void AdditiveSceneManager::awake() {
    GameManager::Instance().additiveSceneManager = this;
    engine::Scene* own = gameObject().scene();
    mainSceneName = own ? own->name() : std::string();
    startSequence(loadWorldOnceTheDriveIsUp());
}

engine::Sequence AdditiveSceneManager::loadWorldOnceTheDriveIsUp() {
    while (!GameManager::Instance().gameScript) co_await engine::nextFrame();
    worldSceneName = chooseWorld();
    // Tested before LoadScene, which would otherwise report this world as missing and start the
    // way back to the garage.
    if (*worldSceneName == onlineRaceWorld && !engine::SceneManager::isRegistered(onlineRaceWorld)) {
        engine::Log::info("AdditiveSceneManager: the online race adds no world; its notice leads on");
        co_return;
    }
    LoadScene(worldSceneName);
}

std::string AdditiveSceneManager::chooseWorld() {
    GameManager& state = GameManager::Instance();
    if (state.gameType == Enums::GameType::Pursuit) {
        const std::vector<std::string>& worlds = pursuitWorlds;
        if (worlds.empty()) {
            engine::Log::error("AdditiveSceneManager: no pursuit level table (assets/PursuitLevelData.json); no pursuit world");
            return "";
        }
        const int difficulty = static_cast<int>(state.pursuitType());
        // The difficulty is checked against both ends before it is used as an index. With three
        // worlds, 0 to 2 pick their own and 3 falls through to the first.
        if (difficulty >= 0 && static_cast<std::size_t>(difficulty) < worlds.size())
            return worlds[static_cast<std::size_t>(difficulty)];
        engine::Log::error("AdditiveSceneManager: no pursuit world for difficulty " + std::to_string(difficulty) +
                           "; using " + worlds.front());
        return worlds.front();
    }
    std::string world = PlayerModel::instance().savedPositionSceneName();
    state.choosedSceneName = world;
    return world;
}

void AdditiveSceneManager::LoadScene(const std::string& sceneName) {
    if (!engine::SceneManager::isRegistered(sceneName)) {
        reportMissingWorld(sceneName);
        return;
    }
    auto op = engine::SceneManager::loadSceneAsync(sceneName, engine::LoadSceneMode::Additive);
    startSequence(finishLoad(op));
}

engine::Sequence AdditiveSceneManager::finishLoad(std::shared_ptr<engine::AsyncOperation> op) {
    co_await showLoadProgress(op, loaderSlider);
    // The scene is looked up by worldSceneName, not by the name given to LoadScene, so the two
    // must match. It becomes active before canStart is set, because the drive goes on as soon as
    // it sees that flag.
    engine::SceneManager::setActiveScene(engine::SceneManager::getSceneByName(*worldSceneName));
    canStart = true;
}

void AdditiveSceneManager::UnloadScene(const std::string& sceneName) {
    engine::Log::info("AdditiveSceneManager: unloading scene " + sceneName);
    engine::SceneManager::unloadSceneAsync(sceneName);
}

void AdditiveSceneManager::reportMissingWorld(const std::string& sceneName) {
    engine::Log::error("AdditiveSceneManager: the world '" + sceneName +
                       "' is no scene of the game; back to the garage");
    if (engine::Text* message = loaderMessage.get()) {
        message->setText(worldNotFoundMessage);
        message->gameObject().setActive(true);
    }
    startSequence(backToGarage());
}

engine::Sequence AdditiveSceneManager::backToGarage() {
    co_await engine::waitRealSeconds(backToGarageSeconds);
    // Set before the load is requested, so the flag is already in place when the garage wakes.
    GameManager::Instance().fromGameToGarage = true;
    engine::SceneManager::loadSceneAsync(garageScene, engine::LoadSceneMode::Single);
}
