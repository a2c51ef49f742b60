// The ads entry point the drive uses. No ad provider is wired yet, so an interstitial is
// never shown: its callback runs at once, as it would once an ad has closed. The rewarded
// videos, placements and provider settings come with the ads service.
#pragma once

#include <functional>
#include <string>

class AdsController {
public:
    /// Shows an interstitial for `gamePlacement` ("ploice_lose", "online_lose", ...), then runs
    /// `callback` (which may be empty). `showAlways` has no effect.
    static void loadAndShowInterstitial(const std::function<void()>& callback, const std::string& gamePlacement,
                                        bool showAlways);
    /// True when a rewarded video can be shown; never without an ad provider.
    static bool isRewardedInterstitialReady();
    /// Shows a rewarded video for `placement`; `callback` gets "Finished", "Skipped" or
    /// "Failed" (always "Failed" without an ad provider).
    static void showRewardedInterstitial(const std::function<void(const std::string&)>& callback,
                                         const std::string& placement);
};
