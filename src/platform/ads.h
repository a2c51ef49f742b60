// The ads service: full-screen interstitials and rewarded videos, by placement.
//
// A provider is initialised once with the game's identifier, keeps an ad loaded (or not) per
// placement, and shows one ad at a time. Everything it reports reaches the game on the game
// thread, from the ads step of a later frame (phase 2 of engine.h): never inside the call that
// asked for it and never inside another report. Reports queued for a listener that has been
// removed are dropped.
//
// The default provider is the local one (src/engine/ads): house cards drawn by the UI, filled
// as the ads settings say (AdFill). Without it (Ads::useLocalProvider() not called) the null
// provider stands in: nothing is ever ready.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

/// How a shown ad ended.
enum class ShowResult { Failed, Skipped, Finished };
/// "Failed", "Skipped", "Finished".
const char* toString(ShowResult r);

/// Receives the provider's reports.
class AdListener {
public:
    virtual ~AdListener() = default;
    /// An ad was loaded for `placement` and can be shown.
    virtual void adReady(const std::string& placement) = 0;
    virtual void adError(const std::string& message) = 0;
    /// An ad began to play on the screen.
    virtual void adStarted(const std::string& placement) = 0;
    /// An ad is over (shown or failed); for interstitials as well as rewarded videos.
    virtual void adFinished(const std::string& placement, ShowResult result) = 0;
};

class AdProvider {
public:
    virtual ~AdProvider() = default;
    /// `gameId` names the game at the ads service; `testMode` asks for test ads only.
    virtual void initialize(const std::string& gameId, bool testMode) = 0;
    virtual bool isInitialized() const = 0;
    /// One listener at a time; nullptr removes it. Not owned: remove it before it goes.
    virtual void setListener(AdListener* listener) = 0;
    virtual AdListener* listener() const = 0;
    /// Whether an ad for `placement` is loaded now.
    virtual bool isReady(const std::string& placement) = 0;
    /// Shows an interstitial; `onResult` (may be empty) runs once when it is over, after the
    /// listener heard adFinished. Not ready or already showing: error, then Failed.
    virtual void showInterstitial(const std::string& placement, std::function<void(ShowResult)> onResult) = 0;
    /// Shows a rewarded video; its end reaches the listener only.
    virtual void showRewarded(const std::string& placement) = 0;
    /// Whether an ad covers the screen now.
    virtual bool isShowing() const = 0;
};

/// How often placements have an ad, and how often a shown ad fails to play. Written as
/// "off" (nothing ever loads), "always" (every load fills), "fill=0.7" (7 loads in 10 fill),
/// optionally followed by ",fail=0.2" (2 shows in 10 fail to play).
struct AdFill {
    enum class Mode { Off, Always, Rate };
    Mode mode = Mode::Always;
    float fill = 1.0f;  ///< 0..1, for Rate
    float fail = 0.0f;  ///< 0..1
    /// False (and `out` untouched) for text of another form or numbers outside 0..1.
    static bool parse(const std::string& text, AdFill& out);
    std::string toString() const;
};

/// The local provider's behaviour. Real time throughout: ads run on while the game is paused.
struct AdSettings {
    AdFill fill;
    float interstitialSeconds = 5.0f;  ///< until an interstitial can be closed
    float rewardedSeconds = 15.0f;     ///< length of a rewarded video
    float loadSeconds = 0.5f;          ///< from a request (or the end of a show) to a loaded ad
    float retrySeconds = 10.0f;        ///< after a load that found no ad
    /// Ads end by themselves after their duration: an interstitial closes, a rewarded video
    /// finishes. For runs without a player at a window.
    bool finishByItself = false;
    /// Seeds the fill and fail draws (made again at every initialise), so runs repeat.
    std::uint32_t seed = 1;
    /// Placements loaded from the start; others load on their first readiness test.
    std::vector<std::string> placements{"video", "rewardedVideo"};
};

class Ads {
public:
    /// The provider in use (the null provider when none was installed).
    static AdProvider& provider();
    /// Installs a provider (not owned); nullptr goes back to the null provider.
    static void setProvider(AdProvider* provider);
    /// Installs the local provider (src/engine/ads) and adds it to the frame.
    static void useLocalProvider();
    static AdSettings& settings();
};

}  // namespace engine
