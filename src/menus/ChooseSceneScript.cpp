/*
 * Lets the player browse the worlds for a free drive and starts the chosen one. Every selection
 * goes through selectScene, which writes the world to the profile and to GameManager, so startGame
 * needs no argument and uses what was stored last. The day or night mode lives in the profile, and
 * showPicture combines it with the current index to show one picture. Once starting is set, update
 * ignores all touches until the panel is enabled again.
 */
#include "menus/ChooseSceneScript.h"

#include "controls/Controls.h"
#include "controls/InputManager.h"
#include "loading/LoadingProgress.h"
#include "menus/MenuFeedback.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "services/AdsController.h"
#include "state/GameManager.h"
#include "state/PlayerModel.h"

using namespace engine;

void ChooseSceneScript::onEnable() {
    starting = false;
    PlayerModel& profile = PlayerModel::instance();
    // Any stored mode other than "Day" counts as night, here and in showPicture.
    bool day = profile.dayAndNightMode() == "Day";
    if (GameObject* g = dayChosen.get()) g->setActive(day);
    if (GameObject* g = nightChosen.get()) g->setActive(!day);
    int n = static_cast<int>(initScenes.size());
    int stored = profile.lastCoosedSceneIndex();
    // With no worlds in the list nothing is selected, and the stored index stays as it was.
    if (n > 0) selectScene(stored >= 0 && stored < n ? stored : 0);
}

void ChooseSceneScript::selectScene(int index) {
    int n = static_cast<int>(initScenes.size());
    if (n == 0) return;
    // The remainder of a negative number is negative in C++, hence the added n. With 4 worlds, -1
    // gives -1 + 4 = 3, the last one, and 4 gives 0, the first.
    currentSceneIndex = ((index % n) + n) % n;
    const InitScene& s = initScenes[static_cast<std::size_t>(currentSceneIndex)];
    PlayerModel& profile = PlayerModel::instance();
    profile.setLastCoosedSceneIndex(currentSceneIndex);
    if (Text* t = sceneName.get()) t->setText(s.sceneName);
    if (Text* t = infoAboutScene.get()) t->setText(s.infoAboutScene);
    showPicture();
    GameManager::Instance().choosedSceneName = s.sceneNameInPlayerSettings;
    profile.setSavedPositionSceneName(s.sceneNameInPlayerSettings);
}

// Visits every world's pictures rather than just the previous one's, so whatever was showing
// before is hidden. The mode is read from the profile, so setDayOrNight has to store it before
// calling this.
void ChooseSceneScript::showPicture() {
    bool day = PlayerModel::instance().dayAndNightMode() == "Day";
    for (std::size_t i = 0; i < initScenes.size(); ++i) {
        bool shown = static_cast<int>(i) == currentSceneIndex;
        if (GameObject* g = initScenes[i].sceneDaySprite.get()) g->setActive(shown && day);
        if (GameObject* g = initScenes[i].sceneNightSprite.get()) g->setActive(shown && !day);
    }
}

void ChooseSceneScript::setDayOrNight(const std::string& mode) {
    PlayerModel::instance().setDayAndNightMode(mode);
    bool day = mode == "Day";
    if (GameObject* g = dayChosen.get()) g->setActive(day);
    if (GameObject* g = nightChosen.get()) g->setActive(!day);
    showPicture();
}

void ChooseSceneScript::startGame() {
    if (starting) return;
    starting = true;
    GameManager& state = GameManager::Instance();
    // The name was set by selectScene, so the event reports the world shown in the panel.
    menus::trackEvent(AnalyticsEvents::select_world_ + state.choosedSceneName);
    state.isOnline = false;
    menus::click();
    state.gameType = Enums::GameType::Local;
    if (GameObject* l = loader.get()) l->setActive(true);
    asyncLoad = SceneManager::loadSceneAsync("game", LoadSceneMode::Single);
    startSequence(showLoadProgress(asyncLoad, loaderBar));
    AdsController::loadAndShowInterstitial(nullptr, "start_game", false);
}

void ChooseSceneScript::back() {
    menus::click();
    GameManager::Instance().blockRaycast = false;
    gameObject().setActive(false);
    if (onClosed) onClosed();
}

void ChooseSceneScript::update() {
    if (starting) return;
    if (InputManager::getSingleTouchBool(Controls::RightScene)) {
        menus::click();
        selectScene(currentSceneIndex + 1);
    }
    if (InputManager::getSingleTouchBool(Controls::LeftScene)) {
        menus::click();
        selectScene(currentSceneIndex - 1);
    }
    if (InputManager::getSingleTouchBool(Controls::Day)) {
        menus::click();
        setDayOrNight("Day");
    }
    if (InputManager::getSingleTouchBool(Controls::Night)) {
        menus::click();
        setDayOrNight("Night");
    }
    // Handled after the arrows and the mode, so a choice made in the same frame counts for the
    // drive. A start also wins over a back touched together with it.
    if (InputManager::getSingleTouchBool(Controls::StartGame)) startGame();
    else if (InputManager::getSingleTouchBool(Controls::BackScene)) back();
}
