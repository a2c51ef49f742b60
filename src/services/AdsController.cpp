#include "services/AdsController.h"

#include <vector>

#include "platform/engine.h"
#include "services/NativeFunctions.h"
#include "services/ServiceSettings.h"
#include "services/StatisticsUtil.h"
#include "state/SoundEffects.h"

using namespace engine;
namespace ev = AnalyticsEvents;

/// Where a follow-up may still go: its requester (when one was named) is alive and the scene
/// it was asked in has not been unloaded.
struct AdsController::Guard {
    ObjectId requester{};
    bool hasRequester = false;
    const Scene* scene = nullptr;
    bool sceneLeft = false;
    bool open() const { return !sceneLeft && (!hasRequester || detail::resolve(requester) != nullptr); }
};

namespace {

engine::ProcessWide<Ref<AdsController>> theInstance;
/// Guards of follow-ups not yet run, marked when their scene unloads.
engine::ProcessWide<std::vector<std::weak_ptr<void>>> openGuards;

/// Listens to scene unloads, once per run of the program.
void hookEngine();

}  // namespace

std::shared_ptr<AdsController::Guard> AdsController::guardFor(const Component* requester) {
    hookEngine();
    auto g = std::make_shared<Guard>();
    if (requester) {
        g->requester = requester->id();
        g->hasRequester = true;
        if (requester->isAttached()) g->scene = requester->gameObject().scene();
    }
    if (!g->scene) g->scene = SceneManager::activeScene();
    auto& open = openGuards.get();
    std::erase_if(open, [](const std::weak_ptr<void>& w) { return w.expired(); });
    open.push_back(std::static_pointer_cast<void>(g));
    return g;
}

namespace {
void hookEngine() {
    // The subscription lasts as long as the program; the guards it marks are reset with the rest.
    static bool hooked = false;
    if (hooked) return;
    hooked = true;
    SceneManager::sceneUnloaded.subscribe([](Scene& s) {
        for (auto& w : openGuards.get())
            if (auto p = w.lock()) {
                auto* g = static_cast<AdsController::Guard*>(p.get());
                if (g->scene == &s) g->sceneLeft = true;
            }
    });
}
}  // namespace

AdsController* AdsController::instance() { return theInstance->get(); }

// ---- set-up ----------------------------------------------------------------------------------

void AdsController::awake() {
    hookEngine();
    appKey = ServiceSettings::appKey();
    if (!firstObject) {
        gameObject().destroy();
        return;
    }
    firstObject = false;
    theInstance = Ref<AdsController>(this);
    if (!gameObject().transform().parent()) gameObject().dontDestroyOnLoad();
    applyStoredSwitch();
    gameId = ServiceSettings::gameId();
    AdProvider& ads = Ads::provider();
    ads.setListener(this);
    ads.initialize(gameId, false);
}

void AdsController::onDestroy() {
    if (theInstance->get() != this) return;
    if (Ads::provider().listener() == this) Ads::provider().setListener(nullptr);
    theInstance->reset();
    firstObject = true;  // the next scene's copy takes over
}

// ---- the switch --------------------------------------------------------------------------------

void AdsController::turnAdsOff() { adsOn = false; }
bool AdsController::adsTurnedOn() { return adsOn; }

void AdsController::turnAdsOffForGood() {
    turnAdsOff();
    adsOnKey.set("false");
}

void AdsController::applyStoredSwitch() {
    if (adsOnKey.get() == "false") turnAdsOff();
}

// ---- interstitials -------------------------------------------------------------------------------

void AdsController::loadAndShowInterstitial(std::function<void()> callback, const std::string& gamePlacement,
                                            bool /*showAlways*/) {
    showInterstitial(guardFor(nullptr), std::move(callback), gamePlacement);
}

void AdsController::loadAndShowInterstitial(const Component& requester, std::function<void()> callback,
                                            const std::string& gamePlacement, bool /*showAlways*/) {
    showInterstitial(guardFor(&requester), std::move(callback), gamePlacement);
}

void AdsController::showInterstitial(std::shared_ptr<Guard> guard, std::function<void()> callback,
                                     const std::string& gamePlacement) {
    if (callback)
        onAdFinished = std::function<void()>([guard, callback = std::move(callback)] {
            if (guard->open()) callback();
            else Log::info("ads: a follow-up was dropped: the screen that asked for it has gone");
        });
    else
        onAdFinished = std::function<void()>();
    StatisticsUtil::trackEvent(ev::ovex_ad_placement_ + gamePlacement);
    StatisticsUtil::trackEvent(ev::ovex_ad_show_try);
    if (!adsOn) {
        runFinished();
        return;
    }
    AdProvider& ads = Ads::provider();
    if (ads.isReady(adPlacementId)) {
        // The handler runs from the ads step of a later frame, whatever the result.
        ads.showInterstitial(adPlacementId, [](ShowResult) { runFinished(); });
        StatisticsUtil::trackEvent(ev::ovex_ad_show_ready);
        return;
    }
    runFinished();
    StatisticsUtil::trackEvent(ev::ovex_ad_show_not_ready);
}

void AdsController::runFinished() {
    // Taken out first: a follow-up may ask for the next ad.
    auto fn = std::move(onAdFinished.get());
    onAdFinished = nullptr;
    if (fn) fn();
}

void AdsController::loadAndShowInterstitialFrequency(int frequency, const std::string& gamePlacement) {
    ++interstitialToNotShowCount.get();
    if (interstitialToNotShowCount >= frequency) {
        interstitialToNotShowCount = 0;
        loadAndShowInterstitial(nullptr, gamePlacement, false);
    }
}

// ---- rewarded videos -----------------------------------------------------------------------------

bool AdsController::isRewardedVideoLoaded() { return Ads::provider().isReady(rewardedPlacementId); }

bool AdsController::isRewardedInterstitialReady() {
    if (Ads::provider().isReady(rewardedPlacementId)) return true;
    StatisticsUtil::trackEvent(ev::ovex_ad_rewarded_not_ready);
    return false;
}

void AdsController::showRewardedInterstitial(RewardedDelegate callback, const std::string& gamePlacement) {
    showRewarded(guardFor(nullptr), std::move(callback), gamePlacement);
}

void AdsController::showRewardedInterstitial(const Component& requester, RewardedDelegate callback,
                                             const std::string& gamePlacement) {
    showRewarded(guardFor(&requester), std::move(callback), gamePlacement);
}

void AdsController::showRewarded(std::shared_ptr<Guard> guard, RewardedDelegate callback,
                                 const std::string& gamePlacement) {
    StatisticsUtil::trackEvent(ev::ovex_ad_placement_ + gamePlacement);
    StatisticsUtil::trackEvent(ev::ovex_ad_rewarded_try_show);
    if (callback)
        rewardedCallback = RewardedDelegate([guard, callback = std::move(callback)](const std::string& outcome) {
            if (guard->open()) callback(outcome);
            else Log::info("ads: the outcome '" + outcome + "' was dropped: the screen that asked for it has gone");
        });
    else
        rewardedCallback = RewardedDelegate();
    AdProvider& ads = Ads::provider();
    if (ads.isReady(rewardedPlacementId)) {
        ads.showRewarded(rewardedPlacementId);
        return;
    }
    auto fn = std::move(rewardedCallback.get());
    rewardedCallback = nullptr;
    if (fn) fn("failed");
    if (SoundEffects* sounds = SoundEffects::instance()) SoundEffects::playSound(sounds->buttonClickFail);
    NativeFunctions::showAlert("Failed to load video", "Try again later...");
    StatisticsUtil::trackEvent(ev::ovex_ad_rewarded_not_ready);
}

// ---- reports -------------------------------------------------------------------------------------

void AdsController::adReady(const std::string& /*placement*/) {}

void AdsController::adError(const std::string& message) {
    Log::info("ads: " + message);
    StatisticsUtil::trackEvent(ev::ovex_ad_error);
}

void AdsController::adStarted(const std::string& placement) {
    StatisticsUtil::trackEvent(ev::ovex_ad_show_done);
    StatisticsUtil::trackEvent(ev::ovex_ad_show_done_ + placement);
}

void AdsController::adFinished(const std::string& placement, ShowResult result) {
    if (placement != rewardedPlacementId) return;
    const char* event = result == ShowResult::Finished  ? ev::ovex_ad_rewarded_finished
                        : result == ShowResult::Skipped ? ev::ovex_ad_rewarded_skipped
                                                        : ev::ovex_ad_rewarded_failed;
    StatisticsUtil::trackEvent(event);
    auto fn = std::move(rewardedCallback.get());
    rewardedCallback = nullptr;
    if (fn) fn(toString(result));
}
