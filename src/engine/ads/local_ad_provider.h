// The local ad provider: the default ads service, with no network behind it.
//
// Its ads are house cards of our own game: a picture, a title and a line from
// assets/Ads/house_cards.json, shown in turn, full screen over everything on a canvas of their
// own that survives scene loads and takes every press.
//   interstitial     "Close in 5" counts down on the card; then the Close control
//                    ("Ad_Close") ends it with Finished
//   rewarded video   a 15-second progress bar; the Skip control ("Ad_Skip") ends it with
//                    Skipped, the end of the bar with Finished
// With AdSettings::finishByItself (runs without a player) an interstitial closes itself when
// its countdown ends.
//
// Each placement loads an ad loadSeconds after initialise (or after its last show); the load
// fills as AdSettings::fill says, drawn from a generator seeded with AdSettings::seed, and one
// that finds nothing tries again after retrySeconds. Times are real seconds of the frame loop.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace engine {

class LocalAdProvider final : public AdProvider, public System {
public:
    static LocalAdProvider& instance();

    void initialize(const std::string& gameId, bool testMode) override;
    bool isInitialized() const override { return initialized_; }
    void setListener(AdListener* listener) override;
    AdListener* listener() const override { return listener_; }
    bool isReady(const std::string& placement) override;
    void showInterstitial(const std::string& placement, std::function<void(ShowResult)> onResult) override;
    void showRewarded(const std::string& placement) override;
    bool isShowing() const override { return showing_.active; }

    /// Ends the ad on the screen now with `result` (what the card's controls call).
    void close(ShowResult result);

    // System
    void input() override;
    void reset() override;

    /// Names of the card's objects, for scripts and tests.
    static constexpr const char* interstitialName = "Ad_Interstitial";
    static constexpr const char* rewardedName = "Ad_Rewarded";
    static constexpr const char* closeName = "Ad_Close";
    static constexpr const char* skipName = "Ad_Skip";
    static constexpr const char* countdownName = "Ad_Countdown";
    static constexpr const char* progressName = "Ad_Progress";

private:
    struct Slot {
        enum class State { Loading, Ready, Empty, Showing } state = State::Loading;
        double at = 0;  ///< real time when loading ends or the next try is due
    };
    struct Card {
        std::string picture, title, line;
    };
    struct Showing {
        bool active = false;
        bool rewarded = false;
        std::string placement;
        double began = 0;
        std::function<void(ShowResult)> onResult;
        Ref<GameObject> root;
        Ref<Text> countdown;
        Ref<GameObject> closeButton;
        Ref<Image> progress;
        Ref<Text> timeLeft;
    };

    LocalAdProvider() = default;
    static double now();
    Slot& slot(const std::string& placement);
    void advanceLoads();
    void advanceShow();
    void post(std::function<void()> report);
    void refuse(const std::string& placement, const std::string& why, std::function<void(ShowResult)> onResult);
    bool begin(const std::string& placement, bool rewarded, std::function<void(ShowResult)> onResult);
    void buildCard(bool rewarded);
    const Card& nextCard();

    bool initialized_ = false;
    bool installed_ = false;
    AdListener* listener_ = nullptr;
    std::uint64_t listenerSerial_ = 0;  ///< changes whenever the listener does
    std::map<std::string, Slot> slots_;
    std::mt19937 rng_{1};
    std::deque<std::function<void()>> reports_;
    Showing showing_;
    std::vector<Card> cards_;
    bool cardsRead_ = false;
    size_t nextCard_ = 0;
    friend class Ads;
};

}  // namespace engine
