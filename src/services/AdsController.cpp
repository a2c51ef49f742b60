/*
 * Answers ad requests without showing anything: each one is logged and its callback, if set, runs
 * before the call returns, so the caller's flow carries on.
 */
#include "services/AdsController.h"

#include "platform/log.h"

void AdsController::loadAndShowInterstitial(const std::function<void()>& callback, const std::string& gamePlacement,
                                            bool /*showAlways*/) {
    engine::Log::info("interstitial '" + gamePlacement + "': no ad provider, continuing");
    if (callback) callback();
}

bool AdsController::isRewardedInterstitialReady() { return false; }

void AdsController::showRewardedInterstitial(const std::function<void(const std::string&)>& callback,
                                             const std::string& placement) {
    engine::Log::info("rewarded video '" + placement + "': no ad provider");
    // Callers must be ready for this to run inside their own call.
    if (callback) callback("Failed");
}
