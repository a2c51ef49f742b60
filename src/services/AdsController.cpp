#include "services/AdsController.h"

#include "platform/log.h"

void AdsController::loadAndShowInterstitial(const std::function<void()>& callback, const std::string& gamePlacement,
                                            bool /*showAlways*/) {
    engine::Log::info("interstitial '" + gamePlacement + "': no ad provider, continuing");
    if (callback) callback();
}

void AdsController::turnAdsOff() { *adsOn = false; }
bool AdsController::adsTurnedOn() { return adsOn; }
