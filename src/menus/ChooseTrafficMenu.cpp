/*
 * Runs the traffic world panel, from opening it in the garage to loading the chosen world. Opening
 * marks the drive as traffic and blocks the garage's touches, and onBack gives those touches back.
 * Once a valid world is chosen, loading_ stops further choices, mode changes and backing out.
 */
#include "menus/ChooseTrafficMenu.h"

#include "controls/Controls.h"
#include "controls/InputManager.h"
#include "loading/LoadingProgress.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "services/AdsController.h"
#include "state/GameManager.h"
#include "state/PlayerModel.h"
#include "menus/MenuFeedback.h"
#include "state/SoundEffects.h"

using namespace engine;

namespace {
using menus::click;
using menus::setActive;
}  // namespace

std::string ChooseTrafficMenu::highScoreText() {
    return "High Score : <b><color=#F5B83D>" + std::to_string(PlayerModel::instance().highScore()) + "</color></b>";
}

void ChooseTrafficMenu::awake() { showHighScore(); }

void ChooseTrafficMenu::onEnable() {
    setActive(hiddenWhileOpen, false);
    showHighScore();
    showDayOrNight();
    if (Button* b = backButton.get()) b->setInteractable(true);
}

void ChooseTrafficMenu::showHighScore() {
    if (Text* t = highScore.get()) t->setText(highScoreText());
}

// Anything but "Day" lights the night highlight, so exactly one of the two is meant to show.
void ChooseTrafficMenu::showDayOrNight() {
    bool day = PlayerModel::instance().dayAndNightMode() == "Day";
    setActive(dayChosen, day);
    setActive(nightChosen, !day);
}

void ChooseTrafficMenu::open() {
    GameManager& state = GameManager::Instance();
    GameManager::isTraffic = true;
    state.gameType = Enums::GameType::Traffic;
    state.blockRaycast = true;
    setActive(hiddenWhileOpen, false);
    // Comes last, so the flags are already set when activation runs onEnable.
    gameObject().setActive(true);
}

void ChooseTrafficMenu::update() {
    if (loading_) return;
    if (InputManager::getSingleTouchBool(Controls::Day)) chooseDayOrNight("Day");
    if (InputManager::getSingleTouchBool(Controls::Night)) chooseDayOrNight("Night");
}

void ChooseTrafficMenu::chooseDayOrNight(const std::string& mode) {
    click();
    PlayerModel::instance().setDayAndNightMode(mode);
    showDayOrNight();
}

void ChooseTrafficMenu::onChooseTrafficScene(const std::string& sceneName) {
    if (loading_) return;
    // Checked before any state changes, so an unknown name is logged and the panel stays usable.
    if (!SceneManager::isRegistered(sceneName)) {
        Log::error("ChooseTrafficMenu: the traffic world '" + sceneName + "' is no scene of the game");
        return;
    }
    loading_ = true;
    GameManager& state = GameManager::Instance();
    state.gameType = Enums::GameType::Traffic;
    GameManager::isTraffic = true;
    // Greys out the button to match onBack, which refuses while loading_ is set.
    if (Button* b = backButton.get()) b->setInteractable(false);
    click();
    setActive(loader, true);
    startSequence(loadWorld(sceneName));
    AdsController::loadAndShowInterstitial([] {}, "unknown", false);
}

// Takes the name by value because a coroutine keeps its own copy of such a parameter; a reference
// could dangle if the body ran after the caller returned.
Sequence ChooseTrafficMenu::loadWorld(std::string sceneName) {
    auto op = SceneManager::loadSceneAsync(sceneName, LoadSceneMode::Single);
    co_await showLoadProgress(op, loaderBar);
}

// Leaves gameType and isTraffic as open() set them.
void ChooseTrafficMenu::onBack() {
    if (loading_) return;
    click();
    GameManager::Instance().blockRaycast = false;
    setActive(hiddenWhileOpen, true);
    gameObject().setActive(false);
}
