// The ads entry point the drive uses. No ad provider is wired yet, so an interstitial is
// never shown: its callback runs at once, as it would once an ad has closed. The rewarded
// videos, placements and provider settings come with the ads service.
#pragma once

#include <functional>
#include <string>

#include "platform/process_wide.h"
#include "state/Pref.h"

class AdsController {
public:
    struct Keys {
        static constexpr Pref<const char*> adsOn{"AdsOn", "", "\"false\" once the player switched ads off (NoAds)"};
    };
    /// Shows an interstitial for `gamePlacement` ("ploice_lose", "online_lose", ...), then runs
    /// `callback` (which may be empty). `showAlways` has no effect.
    static void loadAndShowInterstitial(const std::function<void()>& callback, const std::string& gamePlacement,
                                        bool showAlways);
    /// The ads switch: off for the rest of the run once turned off (the garage's "NoAds").
    static void turnAdsOff();
    static bool adsTurnedOn();

private:
    static inline engine::ProcessWide<bool> adsOn{[] { return true; }};
};
