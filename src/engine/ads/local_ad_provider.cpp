/*
 * Plays interstitials and rewarded videos as cards drawn with the game's own UI, without an ad
 * network. A placement's slot goes from Loading to Ready or Empty, an Empty one tries again later,
 * and a Ready one is used up by a show and loads anew. begin() takes the ad and builds its card,
 * input() moves the loads and the running show forward, and close() ends the show. Listener and
 * result callbacks are queued by post() and run at the end of input(), so callers are not
 * re-entered from inside a show request.
 */
#include "engine/ads/local_ad_provider.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

namespace engine {

namespace {
// The card's colours: deep navy, teal highlights, the amber call to action.
constexpr Color kBackdrop{0.015f, 0.025f, 0.06f, 1.0f};
constexpr Color kCard{0.04f, 0.09f, 0.16f, 0.92f};
constexpr Color kTeal{0.16f, 0.84f, 0.80f, 1};
constexpr Color kAmber{1.0f, 0.62f, 0.10f, 1};
constexpr Color kMuted{0.66f, 0.78f, 0.84f, 1};
constexpr Color kDark{0.03f, 0.05f, 0.09f, 1};
constexpr int kSortingOrder = 1000;  ///< over every screen of the game

// Takes no presses, so one that lands on the text goes to whatever lies behind it: a button or the
// backdrop.
Text& label(Transform& parent, const std::string& name, const std::string& content, int size, Vec2 anchor, Vec2 pos,
            Vec2 box, TextAnchor align, Color color, bool bold = false) {
    Text& t = UiFactory::text(parent, name, content, size, align);
    t.rectTransform()->placeAt(anchor, pos, box);
    t.color = color;
    t.fontStyle = bold ? FontStyle::Bold : FontStyle::Normal;
    t.raycastTarget = false;
    t.shadowOffset = {0, -2};
    return t;
}

Image& box(Transform& parent, const std::string& name, Color color, Vec2 anchor, Vec2 pos, Vec2 size, float radius) {
    Image& i = UiFactory::panel(parent, name, color);
    i.rectTransform()->placeAt(anchor, pos, size);
    i.cornerRadius = radius;
    i.raycastTarget = false;
    return i;
}

// Restyles the factory's button: amber with dark text for the primary action, otherwise
// card-coloured with a teal outline and white text. The background is skipped if the button
// carries no Image.
Button& control(Transform& parent, const std::string& name, const std::string& text, bool primary, Vec2 anchor,
                Vec2 pos, Vec2 size) {
    Button& b = UiFactory::button(parent, name, text);
    b.rectTransform()->placeAt(anchor, pos, size);
    if (auto* bg = b.gameObject().getComponent<Image>()) {
        bg->color = primary ? kAmber : kCard;
        // Half the height gives fully round ends: 34 for a 68-unit button.
        bg->cornerRadius = size.y / 2;
        bg->outlineWidth = primary ? 0.0f : 2.0f;
        bg->outlineColor = kTeal;
    }
    for (Transform* ch : b.transform().children())
        if (auto* t = ch->gameObject().getComponent<Text>()) {
            t->fontSize = 24;
            t->fontStyle = FontStyle::Bold;
            t->color = primary ? kDark : Color::white();
        }
    return b;
}
}  // namespace

LocalAdProvider& LocalAdProvider::instance() {
    static LocalAdProvider p;
    return p;
}

// May be called again: installed_ keeps the one instance from being added to the engine's systems
// twice, while setProvider still runs and makes it the current provider again.
void Ads::useLocalProvider() {
    LocalAdProvider& p = LocalAdProvider::instance();
    if (!p.installed_) {
        Engine::addSystem(&p, SystemOrder::Ads);
        p.installed_ = true;
    }
    setProvider(&p);
}

// The one clock for load times, retry times and the running ad, so deadlines stored in a slot can
// be compared with it directly.
double LocalAdProvider::now() { return Time::realtimeSinceStartup(); }

// Only the first call counts until reset(); a later one leaves slots and random numbers as they
// are. The configured placements start loading here, while others start when first asked for.
void LocalAdProvider::initialize(const std::string& gameId, bool testMode) {
    if (initialized_) {
        Log::info("ads: already initialised; initialise for game " + gameId + " ignored");
        return;
    }
    initialized_ = true;
    const AdSettings& s = Ads::settings();
    // A fixed seed gives the same sequence of fill and failure draws on each run, as long as the
    // draws come in the same order.
    rng_.seed(s.seed);
    slots_.clear();
    for (const std::string& p : s.placements) slot(p);
    Log::info("ads: local provider for game " + gameId + (testMode ? " (test mode)" : "") + ", fill " +
              s.fill.toString());
}

// Setting the same listener again changes nothing, so its queued reports still arrive.
void LocalAdProvider::setListener(AdListener* listener) {
    if (listener == listener_) return;
    listener_ = listener;
    // Queued reports carry the serial they were posted under and skip the listener if it has
    // changed since. Comparing pointers would not do: a new listener can sit at an old one's
    // address.
    ++listenerSerial_;
}

// Creates an unknown placement on first use, already loading. With loadSeconds at 2 and a first
// request at time 10, its first fill attempt comes at 12.
LocalAdProvider::Slot& LocalAdProvider::slot(const std::string& placement) {
    auto it = slots_.find(placement);
    if (it == slots_.end()) it = slots_.emplace(placement, Slot{Slot::State::Loading, now() + Ads::settings().loadSeconds}).first;
    return it->second;
}

// Asking about a new placement also starts its load, so the first answer is false and a later one
// can be true.
bool LocalAdProvider::isReady(const std::string& placement) {
    if (!initialized_) return false;
    return slot(placement).state == Slot::State::Ready;
}

void LocalAdProvider::post(std::function<void()> report) { reports_.push_back(std::move(report)); }

// Queues the error first, then the Failed result. onResult runs even when there is no listener or
// it has changed, so a caller waiting on it is released. This works before initialisation too,
// since input() delivers reports regardless.
void LocalAdProvider::refuse(const std::string& placement, const std::string& why,
                             std::function<void(ShowResult)> onResult) {
    std::uint64_t serial = listenerSerial_;
    std::string message = "placement '" + placement + "' " + why;
    Log::info("ads: " + message);
    post([this, serial, message] {
        if (listener_ && serial == listenerSerial_) listener_->adError(message);
    });
    post([this, serial, placement, onResult = std::move(onResult)] {
        if (listener_ && serial == listenerSerial_) listener_->adFinished(placement, ShowResult::Failed);
        if (onResult) onResult(ShowResult::Failed);
    });
}

// Returns true only when a card is now on the screen. The checks run from general to specific, and
// a refusal leaves any running show untouched.
bool LocalAdProvider::begin(const std::string& placement, bool rewarded, std::function<void(ShowResult)> onResult) {
    if (!initialized_) {
        refuse(placement, "cannot be shown before the ads are initialised", std::move(onResult));
        return false;
    }
    if (showing_.active) {
        refuse(placement, "cannot be shown while another ad is on the screen", std::move(onResult));
        return false;
    }
    Slot& s = slot(placement);
    if (s.state != Slot::State::Ready) {
        refuse(placement, "has no ad ready", std::move(onResult));
        return false;
    }
    const AdSettings& settings = Ads::settings();
    std::uniform_real_distribution<float> draw(0.0f, 1.0f);
    // Testing fail > 0 first avoids using up a random number when failures are off. A failed play
    // costs the loaded ad: the slot goes back to Loading.
    if (settings.fill.fail > 0 && draw(rng_) < settings.fill.fail) {
        s.state = Slot::State::Loading;
        s.at = now() + settings.loadSeconds;
        refuse(placement, "could not play its ad", std::move(onResult));
        return false;
    }
    s.state = Slot::State::Showing;
    // Clear the old show before buildCard(), which stores the card's root and widgets in showing_.
    showing_ = Showing{};
    showing_.active = true;
    showing_.rewarded = rewarded;
    showing_.placement = placement;
    showing_.began = now();
    showing_.onResult = std::move(onResult);
    buildCard(rewarded);
    std::uint64_t serial = listenerSerial_;
    // Queued at the start of the show, so it reaches the listener before the adFinished that
    // close() queues later.
    post([this, serial, placement] {
        if (listener_ && serial == listenerSerial_) listener_->adStarted(placement);
    });
    Log::info(std::string("ads: ") + (rewarded ? "rewarded video" : "interstitial") + " on '" + placement + "'");
    return true;
}

// The returned bool can be ignored because a refusal also arrives through onResult and the
// listener.
void LocalAdProvider::showInterstitial(const std::string& placement, std::function<void(ShowResult)> onResult) {
    begin(placement, false, std::move(onResult));
}

// Has no callback of its own: the listener's adFinished is the only way the result comes back, and
// Finished is what tells a full view from a skip.
void LocalAdProvider::showRewarded(const std::string& placement) { begin(placement, true, nullptr); }

void LocalAdProvider::close(ShowResult result) {
    if (!showing_.active) return;
    // Move the show out and clear showing_ before destroying the card, so a second close() finds
    // nothing active and the result is reported once.
    Showing done = std::move(showing_);
    showing_ = Showing{};
    if (GameObject* root = done.root.get()) root->destroy();
    Slot& s = slot(done.placement);
    // The slot is already loading when the result is delivered, so a callback that at once asks
    // for the same placement is normally refused as not ready.
    s.state = Slot::State::Loading;
    s.at = now() + Ads::settings().loadSeconds;
    Log::info("ads: '" + done.placement + "' ended: " + toString(result));
    std::uint64_t serial = listenerSerial_;
    post([this, serial, placement = done.placement, result, onResult = std::move(done.onResult)] {
        if (listener_ && serial == listenerSerial_) listener_->adFinished(placement, result);
        if (onResult) onResult(result);
    });
}

void LocalAdProvider::input() {
    // Loads and show advance before the queue is counted, so what they post is delivered in this
    // same call.
    advanceLoads();
    advanceShow();
    // Reports posted while these run (a listener asking for another ad) wait for the next frame.
    size_t n = reports_.size();
    // The empty check covers a report that calls reset() and clears the queue mid-loop. Each
    // report is moved out and popped before it runs, since it may itself change the queue.
    for (size_t i = 0; i < n && !reports_.empty(); ++i) {
        auto report = std::move(reports_.front());
        reports_.pop_front();
        report();
    }
}

void LocalAdProvider::advanceLoads() {
    if (!initialized_) return;
    const AdSettings& s = Ads::settings();
    std::uniform_real_distribution<float> draw(0.0f, 1.0f);
    double t = now();
    for (auto& [placement, sl] : slots_) {
        if ((sl.state != Slot::State::Loading && sl.state != Slot::State::Empty) || t < sl.at) continue;
        // In Rate mode a fill of 0.75 succeeds for draws below 0.75, about three in four. Other
        // modes than Always and Rate never fill, and the slot keeps retrying.
        bool filled = s.fill.mode == AdFill::Mode::Always ||
                      (s.fill.mode == AdFill::Mode::Rate && draw(rng_) < s.fill.fill);
        if (!filled) {
            sl.state = Slot::State::Empty;
            sl.at = t + s.retrySeconds;
            continue;
        }
        sl.state = Slot::State::Ready;
        std::uint64_t serial = listenerSerial_;
        // Posting also protects this loop: a listener called directly could ask for a new
        // placement and add to slots_ during the iteration.
        post([this, serial, placement = placement] {
            if (listener_ && serial == listenerSerial_) listener_->adReady(placement);
        });
    }
}

void LocalAdProvider::advanceShow() {
    if (!showing_.active) return;
    if (!showing_.root) {  // the card was taken down under us
        close(ShowResult::Skipped);
        return;
    }
    const AdSettings& s = Ads::settings();
    // Subtract as doubles and narrow afterwards, so a long uptime does not cost the elapsed time
    // its precision.
    float elapsed = static_cast<float>(now() - showing_.began);
    if (showing_.rewarded) {
        // The floor keeps a zero length from dividing by zero in the next step.
        float length = std::max(s.rewardedSeconds, 0.001f);
        float t = std::min(elapsed / length, 1.0f);
        if (Image* bar = showing_.progress.get()) bar->setFillAmount(t);
        if (Text* left = showing_.timeLeft.get()) {
            // Rounds up so that 0:00 shows only at the end: with 15 s and 3.2 s elapsed, 11.8 s
            // are left and the text reads 0:12.
            int secs = static_cast<int>(std::ceil(std::max(length - elapsed, 0.0f)));
            char buf[48];
            std::snprintf(buf, sizeof buf, "Reward in %d:%02d", secs / 60, secs % 60);
            left->setText(buf);
        }
        if (elapsed >= s.rewardedSeconds) close(ShowResult::Finished);
        return;
    }
    float remaining = s.interstitialSeconds - elapsed;
    bool closable = remaining <= 0;
    if (GameObject* c = showing_.closeButton.get()) c->setActive(closable);
    if (Text* count = showing_.countdown.get()) {
        // The text's parent is the badge, so the whole badge goes as the close button appears in
        // its place.
        count->gameObject().transform().parent()->gameObject().setActive(!closable);
        count->setText("Close in " + std::to_string(static_cast<int>(std::ceil(std::max(remaining, 0.0f)))));
    }
    bool keyed = Input::getKeyDown(Key::Enter) || Input::getGamepadButtonDown(GamepadButton::A);
    // A key press during the countdown has no effect. After it, Enter, the gamepad's A or the
    // button closes the ad, or finishByItself does so without input.
    if (closable && (s.finishByItself || keyed)) close(ShowResult::Finished);
}

// Reads the card list once and then deals the cards in turn: with three cards, the fifth show gets
// index 4 % 3 = 1. The reference points into cards_, which stays unchanged until reset().
const LocalAdProvider::Card& LocalAdProvider::nextCard() {
    if (!cardsRead_) {
        cardsRead_ = true;
        std::string text;
        if (Resources::readText("Ads/house_cards.json", text)) {
            // With exceptions off, broken JSON gives a value that is not an object, so it ends at
            // the built-in card below. That card also keeps the modulo from dividing by zero.
            auto doc = nlohmann::json::parse(text, nullptr, false);
            if (doc.is_object() && doc.contains("cards") && doc["cards"].is_array())
                for (auto& c : doc["cards"])
                    if (c.is_object())
                        cards_.push_back({c.value("picture", ""), c.value("title", ""), c.value("line", "")});
            if (cards_.empty()) Log::error("ads: Ads/house_cards.json holds no cards");
        }
        if (cards_.empty()) cards_.push_back({"", "VANTORI", "Cars, worlds and the open road."});
    }
    const Card& c = cards_[nextCard_ % cards_.size()];
    ++nextCard_;
    return c;
}

void LocalAdProvider::buildCard(bool rewarded) {
    const Card& card = nextCard();
    Canvas& canvas = UiFactory::canvas(rewarded ? rewardedName : interstitialName, {1280, 720}, kSortingOrder);
    GameObject& root = canvas.gameObject();
    // Keeps the ad on the screen through a scene change.
    root.dontDestroyOnLoad();
    Transform& t = root.transform();
    showing_.root = &root;

    // The backdrop takes every press, so nothing under the ad reacts.
    Image& back = UiFactory::panel(t, "Ad_Backdrop", kBackdrop);
    back.rectTransform()->stretch();
    back.bottomTint = {1.6f, 2.2f, 2.4f, 1};
    back.raycastTarget = true;

    // The picture, framed; with the title under it, clear of the top corners on a phone's
    // shorter canvas (2340x1080: 652 units high).
    box(t, "Ad_Frame", kCard, {0.5f, 0.5f}, {0, 80}, {560, 316}, 18).outlineColor = kTeal;
    // A card with no picture, or one that fails to load, gets lettering in the same place instead.
    if (auto sprite = card.picture.empty() ? nullptr : Sprite::load(card.picture)) {
        Image& pic = UiFactory::image(t, "Ad_Picture", sprite);
        pic.rectTransform()->placeAt({0.5f, 0.5f}, {0, 80}, {540, 304});
        pic.preserveAspect = true;
        pic.raycastTarget = false;
    } else {
        label(t, "Ad_Picture", "VANTORI", 96, {0.5f, 0.5f}, {0, 80}, {540, 304}, TextAnchor::MiddleCenter, kTeal, true);
    }
    label(t, "Ad_Title", card.title, 40, {0.5f, 0.5f}, {0, -120}, {1100, 52}, TextAnchor::MiddleCenter, Color::white(),
          true);
    label(t, "Ad_Line", card.line, 22, {0.5f, 0.5f}, {0, -164}, {1100, 32}, TextAnchor::MiddleCenter, kMuted);

    // The tag that says what this is.
    Image& tag = box(t, "Ad_Tag", kAmber, {0, 1}, {32, -41}, {64, 34}, 17);  // level with the badge
    label(tag.transform(), "Ad_Tag_Text", "AD", 20, {0.5f, 0.5f}, {0, 0}, {64, 34}, TextAnchor::MiddleCenter, kDark,
          true);
    label(t, "Ad_From", rewarded ? "Watch the video to the end for your reward" : "From the makers of Vantori", 20,
          {0, 1}, {110, -41}, {700, 34}, TextAnchor::MiddleLeft, kMuted);

    if (rewarded) {
        // The bar runs from 60 units in at the left to 30 short of the skip button, however
        // wide the screen (a 4:3 tablet's canvas is 1150 units wide).
        auto alongTheBottom = [](RectTransform& rt, float y, float height) {
            // The width is the canvas less 330 and the centre sits 105 left of the middle. On 1280
            // units that is 950 wide, from 60 to 1010, and the skip button begins at 1040.
            rt.place({0, 0}, {1, 0}, {0.5f, 0}, {-105, y}, {-330, height});
        };
        alongTheBottom(*box(t, "Ad_Track", {1, 1, 1, 0.14f}, {0.5f, 0}, {}, {}, 7).rectTransform(), 58, 14);
        // Made after the track and given the same rectangle, so it fills up on top of it.
        Image& fill = UiFactory::panel(t, progressName, kTeal);
        alongTheBottom(*fill.rectTransform(), 58, 14);
        fill.cornerRadius = 7;
        fill.type = Image::Type::Filled;
        fill.fillMethod = Image::FillMethod::Horizontal;
        fill.setFillAmount(0);
        fill.raycastTarget = false;
        showing_.progress = &fill;
        Text& timeLeft = label(t, "Ad_TimeLeft", "Reward in 0:15", 20, {0.5f, 0}, {}, {}, TextAnchor::MiddleLeft, kMuted);
        alongTheBottom(*timeLeft.rectTransform(), 90, 30);
        showing_.timeLeft = &timeLeft;
        // Every control at least 68 units each way: 7 mm on a phone.
        Button& skip = control(t, skipName, "SKIP  \u00bb", false, {1, 0}, {-40, 30}, {200, 68});
        // Available from the start, but it reports Skipped rather than Finished.
        skip.onClick.addListener([this] { close(ShowResult::Skipped); });
    } else {
        Image& badge = box(t, "Ad_Countdown_Badge", kCard, {1, 1}, {-36, -24}, {220, 68}, 34);
        badge.outlineWidth = 2;
        badge.outlineColor = {1, 1, 1, 0.3f};
        showing_.countdown = &label(badge.transform(), countdownName, "Close in 5", 22, {0.5f, 0.5f}, {0, 0},
                                    {220, 68}, TextAnchor::MiddleCenter, Color::white(), true);
        // Same corner, offset and size as the badge, so the two can swap without anything moving.
        // It stays inactive until advanceShow() finds the countdown over.
        Button& closeBtn = control(t, closeName, "CLOSE  \u00d7", true, {1, 1}, {-36, -24}, {220, 68});
        closeBtn.onClick.addListener([this] { close(ShowResult::Finished); });
        closeBtn.gameObject().setActive(false);
        showing_.closeButton = &closeBtn.gameObject();
    }
}

// Returns to the state before initialize(), which can then run again. Queued reports and the
// running show's onResult are dropped uncalled. installed_ stays set, as the engine still holds
// this system.
void LocalAdProvider::reset() {
    initialized_ = false;
    listener_ = nullptr;
    ++listenerSerial_;
    slots_.clear();
    reports_.clear();
    showing_ = Showing{};
    nextCard_ = 0;
    cardsRead_ = false;
    cards_.clear();
}

}  // namespace engine
