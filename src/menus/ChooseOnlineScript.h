// The online entry: the race costs an entry fee of 500, paid with money, or with a rewarded
// video when the money is short and a video is ready. The situation text says which. A
// finished video starts the race without the fee; a skipped or failed one starts nothing.
// "BackOnline" closes the panel. The video button can be pressed only while a video is ready:
// the entry asks isRewardedReady when it opens and when the video button is pressed (the ads
// service reports each answer), and in between follows rewardedLoaded, which reports nothing.
#pragma once

#include <functional>
#include <string>

#include "platform/object.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

class ChooseOnlineScript : public engine::Component {
public:
    static constexpr int entryFee = 500;
    /// What a rewarded video reports when it closes: "Finished", "Skipped" or "Failed".
    using VideoOutcome = std::function<void(const std::string& outcome)>;

    // ---- set in the scene ----
    engine::Ref<engine::Text> situationText;
    engine::Ref<engine::Button> payMoney, watchAdd;
    engine::Ref<engine::GameObject> loader;
    /// Called when the panel closes.
    std::function<void()> onClosed;
    /// The ads service's rewarded video: whether one is ready, and showing one (placement,
    /// then the outcome). Empty: no video is ever ready.
    std::function<bool()> isRewardedReady;
    std::function<void(VideoOutcome, const std::string& placement)> showRewarded;
    /// Whether a video is loaded, asked every frame while the video offer shows; empty: the
    /// answer of isRewardedReady at the opening stands.
    std::function<bool()> rewardedLoaded;

    /// The race is being loaded.
    bool sceneIsloaded = false;
    /// The entry was paid by a video.
    bool isPayed = false;

    /// The fee paid with money (or already by a video): starts the race once.
    void startRace();
    /// Offers the video when one is ready and the entry is not paid yet.
    void offerVideo();
    /// Whether the video offer shows (money below the fee) rather than the bet offer.
    bool showsVideoOffer() const;

    void onEnable() override;
    void start() override;
    void update() override;

private:
    void refreshOffer();
    void begin();
    bool bound_ = false;
    bool videoReady_ = false;
};
