#include "services/AdsController.h"

#include "platform/engine.h"
#include "platform/log.h"

void AdsController::loadAndShowInterstitial(const std::function<void()>& callback, const std::string& gamePlacement,
                                            bool /*showAlways*/) {
    engine::Log::info("interstitial '" + gamePlacement + "': no ad provider, continuing");
    if (callback) callback();
}

void AdsController::turnAdsOff() {
    static const bool resettable = [] {
        engine::Engine::onReset([] { adsOn = true; });
        return true;
    }();
    (void)resettable;
    adsOn = false;
}
bool AdsController::adsTurnedOn() { return adsOn; }
