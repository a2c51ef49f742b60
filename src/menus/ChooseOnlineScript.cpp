/*
 * Runs the online entry panel, where both ways of paying, money through startRace and a rewarded
 * video through offerVideo, end in begin, which loads the game scene. While no race is loading,
 * update refreshes the offer each frame, so the buttons follow the player's money and video
 * readiness. Once sceneIsloaded is set, the buttons and update do nothing more.
 */
#include "menus/ChooseOnlineScript.h"

#include "controls/Controls.h"
#include "controls/InputManager.h"
#include "menus/MenuFeedback.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "services/AdsController.h"
#include "state/GameManager.h"
#include "state/PlayerModel.h"

using namespace engine;

bool ChooseOnlineScript::showsVideoOffer() const { return PlayerModel::instance().money() < entryFee; }

void ChooseOnlineScript::onEnable() {
    // The money test comes first, so a player who can pay never triggers isRewardedReady here.
    videoReady_ = showsVideoOffer() && isRewardedReady && isRewardedReady();
    refreshOffer();
}

void ChooseOnlineScript::start() {
    // Guards the listeners against a second start, which would otherwise run each press twice.
    if (!bound_) {
        bound_ = true;
        if (Button* b = payMoney.get()) b->onClick.addListener(*this, [this] { startRace(); });
        if (Button* b = watchAdd.get()) b->onClick.addListener(*this, [this] { offerVideo(); });
    }
    refreshOffer();
}

void ChooseOnlineScript::refreshOffer() {
    bool video = showsVideoOffer() && !isPayed;
    if (!video) isPayed = false;
    if (Text* t = situationText.get()) {
        t->setText(video ? "You Dont Have Enough Money, Watch Ad" : "Yout Will Bet");
    }
    if (Button* b = payMoney.get()) b->gameObject().setActive(!video);
    if (Button* b = watchAdd.get()) {
        b->gameObject().setActive(video);
        b->setInteractable(videoReady_);
    }
}

void ChooseOnlineScript::startRace() {
    if (sceneIsloaded) return;
    // A video entry skips spendMoney; otherwise a refused payment leaves the panel open with
    // nothing loaded.
    if (!isPayed && !PlayerModel::instance().spendMoney(entryFee)) return;
    // Records the money really taken: 500 for a paid entry, 0 after a video.
    GameManager::Instance().onlineEntryFeePaid = isPayed ? 0 : entryFee;
    begin();
}

void ChooseOnlineScript::begin() {
    sceneIsloaded = true;
    if (GameObject* l = loader.get()) l->setActive(true);
    PlayerModel::instance().setSavedPositionSceneName("Online");
    GameManager& state = GameManager::Instance();
    state.gameType = Enums::GameType::Online;
    SceneManager::loadSceneAsync("game", LoadSceneMode::Single);
    AdsController::loadAndShowInterstitial(nullptr, "unknown", false);
    state.blockRaycast = false;
    gameObject().setActive(false);
}

void ChooseOnlineScript::offerVideo() {
    if (isPayed || sceneIsloaded || !isRewardedReady || !showRewarded || !isRewardedReady()) return;
    // The panel can be gone when the video closes, so the callback resolves a Ref instead of using
    // this.
    Ref<ChooseOnlineScript> self(this);
    showRewarded(
        [self](const std::string& outcome) {
            ChooseOnlineScript* s = self.get();
            if (!s || outcome != "Finished") return;
            s->isPayed = true;
            GameManager::Instance().onlineEntryFeePaid = 0;
            s->begin();
        },
        "unknown");
}

void ChooseOnlineScript::update() {
    if (sceneIsloaded) return;
    if (rewardedLoaded && showsVideoOffer()) videoReady_ = rewardedLoaded();
    refreshOffer();
    if (InputManager::getSingleTouchBool(Controls::BackOnline)) {
        menus::click();
        GameManager::Instance().blockRaycast = false;
        gameObject().setActive(false);
        if (onClosed) onClosed();
    }
}
