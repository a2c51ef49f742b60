// The game's one gateway to the ads service: interstitials at fixed moments of the game,
// rewarded videos on the player's request, every step reported to analytics, and the
// player's switch that turns interstitials off for good.
//
// The state is class-wide, so every scene reaches it. The first AdsController object set up
// keeps itself across scene loads and listens to the ads service; later copies destroy
// themselves. Without one (or before the service has an ad) nothing is ever ready, and every
// interstitial follow-up runs at once: the game's flow never waits for an ad.
//
// Follow-ups never reach a requester that has gone. A request made with a requester is dropped
// once that component is destroyed; any request is dropped once the scene it was made in (the
// requester's scene, else the active one) is unloaded. A rewarded outcome is delivered once:
// the callback is cleared as it runs.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ads.h"
#include "platform/object.h"
#include "platform/process_wide.h"
#include "services/ServiceSettings.h"
#include "state/Pref.h"

/// Receives the outcome of a rewarded video: "Finished" (watched to the end), "Skipped",
/// "Failed" (the video could not play) or "failed" (lower case: no video was ready). Only
/// "Finished" earns a reward.
using RewardedDelegate = std::function<void(const std::string& outcome)>;

class AdsController : public engine::Component, public engine::AdListener {
public:
    // ---- class-wide state (each put back by Engine::reset) ----
    /// No instance has been set up yet.
    static inline engine::ProcessWide<bool> firstObject{[] { return true; }};
    /// Counter of the frequency rule.
    static inline engine::ProcessWide<int> interstitialToNotShowCount;
    /// What runs when the current interstitial is over (or could not be shown).
    static inline engine::ProcessWide<std::function<void()>> onAdFinished;
    /// The game's identifier at the ads service (setting "ads.game_id"), read when the first
    /// instance sets up.
    static inline engine::ProcessWide<std::string> gameId{[] { return std::string(ServiceSettings::defaultGameId); }};
    static constexpr const char* adPlacementId = "video";
    static constexpr const char* rewardedPlacementId = "rewardedVideo";
    /// Interstitials switched on. Rewarded videos do not ask.
    static inline engine::ProcessWide<bool> adsOn{[] { return true; }};
    /// Who receives the outcome of the current rewarded video.
    static inline engine::ProcessWide<RewardedDelegate> rewardedCallback;
    /// The ad network's application key (setting "ads.app_key"); nothing reads it.
    std::string appKey;

    /// The stored switch of interstitials.
    static constexpr Pref<const char*> adsOnKey{"AdsOn", "", "\"false\" once the player turned ads off for good"};

    // ---- operations ----
    static void turnAdsOff();
    static bool adsTurnedOn();
    /// The garage's no-ads button: interstitials off now and at every later start.
    static void turnAdsOffForGood();
    /// Turns interstitials off when the stored switch says so (the garage does this on open,
    /// and the first instance when it sets up).
    static void applyStoredSwitch();

    /// Shows an interstitial for `gamePlacement` ("start_game", "ploice_lose", ...) and then
    /// runs `callback` (may be empty); runs it at once when ads are off or none is ready.
    /// `showAlways` has no effect.
    static void loadAndShowInterstitial(std::function<void()> callback, const std::string& gamePlacement,
                                        bool showAlways = false);
    /// The same; `callback` is dropped once `requester` is destroyed.
    static void loadAndShowInterstitial(const engine::Component& requester, std::function<void()> callback,
                                        const std::string& gamePlacement, bool showAlways = false);
    /// Shows an interstitial (without follow-up) on every `frequency`-th call only.
    static void loadAndShowInterstitialFrequency(int frequency, const std::string& gamePlacement);
    /// Whether a rewarded video can be shown now; a "no" is reported to analytics.
    static bool isRewardedInterstitialReady();
    /// The same without reporting, for a screen that follows it every frame.
    static bool isRewardedVideoLoaded();
    /// Shows a rewarded video and reports its outcome to `callback`; with no video ready the
    /// outcome is "failed" at once, with the fail sound and an alert to the player.
    static void showRewardedInterstitial(RewardedDelegate callback, const std::string& gamePlacement);
    static void showRewardedInterstitial(const engine::Component& requester, RewardedDelegate callback,
                                         const std::string& gamePlacement);

    /// The instance that listens to the ads service, or nullptr.
    static AdsController* instance();

    void awake() override;
    void onDestroy() override;

    // ---- the ads service's reports ----
    void adReady(const std::string& placement) override;
    void adError(const std::string& message) override;
    void adStarted(const std::string& placement) override;
    void adFinished(const std::string& placement, engine::ShowResult result) override;

    /// Where a follow-up may still go (defined with the controller).
    struct Guard;

private:
    static std::shared_ptr<Guard> guardFor(const engine::Component* requester);
    static void showInterstitial(std::shared_ptr<Guard> guard, std::function<void()> callback,
                                 const std::string& gamePlacement);
    static void showRewarded(std::shared_ptr<Guard> guard, RewardedDelegate callback, const std::string& gamePlacement);
    static void runFinished();
};
