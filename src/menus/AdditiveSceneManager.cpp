/*
 * Runs the world load as a chain: awake starts a sequence that polls each frame for the drive
 * controller, chooseWorld's result goes into worldSceneName, and LoadScene either reports that
 * name or hands the running load to finishLoad. bindDriveController supplies two functions: the
 * wait polls one, and chooseWorld calls the other for drives that are not pursuits. The two scene
 * names are static, so all loaders share them and an engine reset clears them, while canStart
 * belongs to one loader.
 */
#include "menus/AdditiveSceneManager.h"

#include "menus/LoadingProgress.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "pursuit/PursuitLevelData.h"

namespace {
/// The class-wide names go back to empty with every Engine::reset().
void resetNamesWithTheEngine() {
    // The initialiser of a function-local static runs once, so repeated calls from awake and
    // chooseWorld add a single reset handler instead of one per call.
    static const bool registered = [] {
        engine::Engine::onReset([] {
            AdditiveSceneManager::mainSceneName.clear();
            AdditiveSceneManager::worldSceneName.clear();
        });
        return true;
    }();
    (void)registered;
}
}  // namespace

void AdditiveSceneManager::awake() {
    resetNamesWithTheEngine();
    GameManager::Instance().additiveSceneManager = this;
    engine::Scene* own = gameObject().scene();
    mainSceneName = own ? own->name() : std::string();
    startSequence(loadWorldOnceTheDriveIsUp());
}

engine::Sequence AdditiveSceneManager::loadWorldOnceTheDriveIsUp() {
    while (!driveIsUp_ || !driveIsUp_()) co_await engine::nextFrame();
    worldSceneName = chooseWorld();
    LoadScene(worldSceneName);
}

std::string AdditiveSceneManager::chooseWorld() {
    // chooseWorld is static and can be called before a loader has woken, so it makes sure of the
    // reset handler itself.
    resetNamesWithTheEngine();
    GameManager& state = GameManager::Instance();
    if (state.gameType == Enums::GameType::Pursuit) {
        auto levels = engine::Resources::loadAsset<PursuitLevelData>(PursuitLevelData::resourcePath);
        if (!levels) {
            engine::Log::error("AdditiveSceneManager: no pursuit level table (assets/PursuitLevelData.json); no pursuit world");
            return "";
        }
        return levels->getSceneName(static_cast<int>(state.pursuitType()));
    }
    if (!savedWorld_)
        engine::fail("AdditiveSceneManager::chooseWorld: the drive controller's class is not bound. Call "
                     "AdditiveSceneManager::bindDriveController<GameScript>() once where GameScript is complete.");
    std::string world = savedWorld_();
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
    // The scene is looked up by worldSceneName, not by the name given to LoadScene, so that field
    // must already hold the loaded world. canStart comes last, so code that sees it true finds the
    // active scene already switched.
    engine::SceneManager::setActiveScene(engine::SceneManager::getSceneByName(worldSceneName));
    canStart = true;
}

void AdditiveSceneManager::UnloadScene(const std::string& sceneName) {
    engine::Log::info("AdditiveSceneManager: unloading scene " + sceneName);
    engine::SceneManager::unloadSceneAsync(sceneName);
}

void AdditiveSceneManager::reportMissingWorld(const std::string& sceneName) {
    engine::Log::error("AdditiveSceneManager: the world '" + sceneName +
                       "' is no scene of the game; the drive cannot start and stays on its loading screen");
    if (engine::Text* message = loaderMessage.get()) {
        message->setText(worldNotFoundMessage);
        message->gameObject().setActive(true);
    }
}
