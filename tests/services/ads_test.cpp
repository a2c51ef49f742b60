// Ads: interstitials and their follow-ups, the frequency rule, rewarded outcomes, the events
// each path sends, follow-ups after their scene was left, the single controller, the stored
// switch; and the local provider's own rules (fill, seeding, when reports arrive).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/ads/local_ad_provider.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "services/NativeFunctions.h"
#include "services_fixture.h"
#include "state/SoundEffects.h"

using namespace engine;
using Events = std::vector<std::string>;

namespace {

/// Counts the follow-ups it was given.
class Requester : public Component {
public:
    // Tests reach both fields through a raw pointer captured by a follow-up, so they may only be
    // touched while the component is alive.
    int finished = 0;
    std::vector<std::string> outcomes;
};

}  // namespace

// ---- interstitials -----------------------------------------------------------------------------

struct InterstitialCase {
    const char* name;
    // Ad supply text handed to controller(), in the forms AdFill::parse takes: "off" leaves
    // nothing to show, "always" has an ad ready.
    const char* fill;
    // False makes the test switch ads off after the controller exists and before the request.
    bool adsOn;
    bool shown;         ///< an ad covers the screen
    // For a path that shows nothing this is the complete list. For a shown ad, the two events sent
    // when the card starts are added to it one frame later.
    Events atRequest;   ///< events of the request itself
};

// googletest finds this overload by the argument's type and uses it in failure messages, which
// then name the case instead of dumping the struct's bytes.
void PrintTo(const InterstitialCase& c, std::ostream* os) { *os << c.name; }

class InterstitialPaths : public ServicesTest, public ::testing::WithParamInterface<InterstitialCase> {};

// Follows one request to its end. Without a card the follow-up has to run inside the call; with
// one it has to wait until the close result has been delivered. In both branches extra time passes
// afterwards, so that a second run or a late event would be caught.
TEST_P(InterstitialPaths, FollowUpRunsOnceAndEventsAreThoseOfThePath) {
    const InterstitialCase& c = GetParam();
    controller(c.fill);
    if (!c.adsOn) AdsController::turnAdsOff();
    int runs = 0;
    AdsController::loadAndShowInterstitial([&] { ++runs; }, "start_game", true);
    // No frame has passed yet, so this compares just the events sent inside the call.
    EXPECT_EQ(events(), c.atRequest);
    EXPECT_EQ(objectActive(LocalAdProvider::interstitialName), c.shown);
    if (!c.shown) {
        // The flow never waits: the follow-up ran inside the request.
        EXPECT_EQ(runs, 1);
        // Longer than a whole countdown, so a card that opened late or a follow-up queued by
        // mistake would show up in the checks below.
        seconds(8);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(events(), c.atRequest);
        return;
    }
    EXPECT_EQ(runs, 0);
    // The provider reports a start on a later frame, so the two show_done events can't be there
    // before this step.
    frames(1);
    Events started = c.atRequest;
    started.insert(started.end(), {"ovex_ad_show_done", "ovex_ad_show_done_video"});
    EXPECT_EQ(events(), started);
    // The countdown runs on the card; Close appears when it is over.
    EXPECT_EQ(engine::GameObject::find(LocalAdProvider::countdownName) != nullptr, true);
    // At about 1.2 seconds the card must read 4 with no Close button, and some four seconds later
    // the button must have replaced the text. The time left is rounded up: about 3.8 seconds to go
    // reads as 4.
    seconds(1.2f);
    ASSERT_NE(GameObject::find(LocalAdProvider::countdownName), nullptr);
    EXPECT_EQ(GameObject::find(LocalAdProvider::countdownName)->getComponent<Text>()->text(), "Close in 4");
    EXPECT_FALSE(objectActive(LocalAdProvider::closeName));
    EXPECT_FALSE(press(LocalAdProvider::closeName));  // not there to be pressed yet
    seconds(4.0f);
    EXPECT_TRUE(objectActive(LocalAdProvider::closeName));
    EXPECT_FALSE(objectActive(LocalAdProvider::countdownName));
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(press(LocalAdProvider::closeName));
    EXPECT_EQ(runs, 0);  // the result arrives from the ads step, not inside the press
    // The press only queues the result; the frames let the ads step hand it to the controller,
    // which then runs the follow-up.
    frames(2);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(objectActive(LocalAdProvider::interstitialName));
    EXPECT_EQ(events(), started);  // an interstitial's end sends nothing
    seconds(3);
    EXPECT_EQ(runs, 1);
}

// With ads off the request stops before it looks at readiness, so AdsOff expects neither
// show_ready nor show_not_ready although its fill is "always". The lambda at the end turns the
// case's name into the test's suffix, so names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Ads, InterstitialPaths,
    ::testing::Values(
        InterstitialCase{"AdsOff", "always", false, false, {"ovex_ad_placement_start_game", "ovex_ad_show_try"}},
        InterstitialCase{"NotReady", "off", true, false,
                         {"ovex_ad_placement_start_game", "ovex_ad_show_try", "ovex_ad_show_not_ready"}},
        InterstitialCase{"Shown", "always", true, true,
                         {"ovex_ad_placement_start_game", "ovex_ad_show_try", "ovex_ad_show_ready"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The controller holds a single follow-up, not one for each request. The second request overwrites
// the first follow-up and is refused because a card is already up; that refusal uses up the second
// one, so closing the first card finds nothing to run.
TEST_F(ServicesTest, AnInterstitialWithoutFollowUpLeavesNothingToRunAndALaterRequestReplacesTheFollowUp) {
    controller();
    int first = 0;
    AdsController::loadAndShowInterstitial([&] { ++first; }, "unknown", false);
    ASSERT_TRUE(objectActive(LocalAdProvider::interstitialName));
    // A second request while the first is on the screen: its follow-up replaces the first one,
    // and since nothing more can be shown it runs when the refusal arrives.
    int second = 0;
    // No second card opens, and the frames are needed because the refusal is reported later, not
    // inside this call.
    AdsController::loadAndShowInterstitial([&] { ++second; }, "unknown", false);
    frames(2);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    seconds(5.5f);
    ASSERT_TRUE(press(LocalAdProvider::closeName));
    frames(2);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // An empty slot here shows that neither the refusal nor the close left a follow-up behind for
    // a later ad to run.
    EXPECT_FALSE(AdsController::onAdFinished.get());
}

// The counter goes up with each call, and the call that reaches the frequency asks for an ad and
// sets it back to 0. At frequency 3, seven calls ask on the 3rd and the 6th and leave the counter
// at 1. Frequencies 1 and 0 both ask every time.
TEST_F(ServicesTest, FrequencyRuleShowsOnEveryNthCallOnly) {
    controller();
    AdsController::turnAdsOff();  // the placement event marks each interstitial asked for
    struct Case {
        int frequency, calls, shown, counterAfter;
    };
    for (Case c : {Case{3, 7, 2, 1}, Case{1, 4, 4, 0}, Case{2, 1, 0, 1}, Case{0, 3, 3, 0}}) {
        // The counter is static and the recorded events add up, so both are cleared for each case.
        // Otherwise the remainder of 1 from the first case would shift the ones after it.
        AdsController::interstitialToNotShowCount = 0;
        Analytics::clearRecorded();
        // The calls can follow each other without frames in between, since with ads off no card
        // opens that would have to be closed first.
        for (int i = 0; i < c.calls; ++i) AdsController::loadAndShowInterstitialFrequency(c.frequency, "unknown");
        int shown = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const std::string& e : events()) shown += e == "ovex_ad_placement_unknown";
        EXPECT_EQ(shown, c.shown) << "every " << c.frequency << " of " << c.calls;
        EXPECT_EQ(AdsController::interstitialToNotShowCount.get(), c.counterAfter) << "every " << c.frequency;
    }
}

// ---- rewarded videos -----------------------------------------------------------------------------

struct RewardedCase {
    const char* name;
    const char* fill;
    bool adsOn;
    // What the player does while the video is up. Nothing is for the cases where no video plays,
    // so there is nothing to press or sit through.
    enum class Act { Watch, Skip, Nothing } act;
    // Capitals matter: "Failed" is the provider's result for a video that was ready but didn't
    // play, while "failed" is what the controller passes by itself when none was ready.
    const char* outcome;
    Events events;  ///< everything sent from the request to the outcome
};

void PrintTo(const RewardedCase& c, std::ostream* os) { *os << c.name; }

class RewardedOutcomes : public ServicesTest, public ::testing::WithParamInterface<RewardedCase> {};

// Runs a rewarded request to its outcome. A missing video is answered inside the call, every other
// outcome only after frames have passed. Whatever the path, the callback must have run once, been
// cleared, and left exactly the events listed for it.
TEST_P(RewardedOutcomes, OutcomeIsDeliveredOnceWithTheEventsOfItsPath) {
    const RewardedCase& c = GetParam();
    GameObject::create("Sounds").addComponent<SoundEffects>();
    controller(c.fill);
    if (!c.adsOn) AdsController::turnAdsOff();
    // Drops sounds played during setup, so that the fail click looked for below can only come from
    // this request.
    Audio::clearPlayed();
    std::vector<std::string> outcomes;
    AdsController::showRewardedInterstitial([&](const std::string& o) { outcomes.push_back(o); }, "unknown");
    // The exact, lower-case match keeps FailedToPlay out: that case gets its outcome later and
    // must show neither the alert nor the fail sound.
    bool notReady = std::string(c.outcome) == "failed";
    if (notReady) {
        EXPECT_EQ(outcomes, std::vector<std::string>{"failed"});  // at once
    } else {
        EXPECT_TRUE(outcomes.empty());
    }
    if (c.act == RewardedCase::Act::Skip) {
        // Well inside the video, which is still running after 14 seconds in the Watch case, so the
        // end can only come from the skip.
        seconds(3);
        EXPECT_TRUE(objectActive(LocalAdProvider::rewardedName));
        ASSERT_TRUE(press(LocalAdProvider::skipName));
    } else if (c.act == RewardedCase::Act::Watch) {
        // The video is still up at 14 seconds and gone after the 2 seconds below, so its length
        // must stay between 14 and 16 seconds for this case to hold.
        seconds(14);
        EXPECT_TRUE(objectActive(LocalAdProvider::rewardedName));
        EXPECT_TRUE(outcomes.empty());
    }
    seconds(2);
    EXPECT_FALSE(objectActive(LocalAdProvider::rewardedName));
    EXPECT_EQ(outcomes, std::vector<std::string>{c.outcome});
    EXPECT_EQ(events(), c.events);
    EXPECT_FALSE(AdsController::rewardedCallback.get()) << "cleared once delivered";

    // The failed case tells the player why, with the fail sound.
    bool sawFail = false;
    for (const PlayedSound& p : Audio::played()) sawFail |= p.clip.find("button_click_fail") != std::string::npos;
    EXPECT_EQ(sawFail, notReady);
    EXPECT_EQ(Log::contains("alert: Failed to load video | Try again later..."), notReady);

    // A stray second end report pays nothing twice.
    if (AdsController* ads = AdsController::instance()) ads->adFinished("rewardedVideo", ShowResult::Finished);
    EXPECT_EQ(outcomes.size(), 1u);
}

// The case with ads switched off lists the same events as the ordinary one, because the switch
// holds back interstitials only. FailedToPlay has no show_done events: the error takes their
// place.
INSTANTIATE_TEST_SUITE_P(
    Ads, RewardedOutcomes,
    ::testing::Values(
        RewardedCase{"WatchedToTheEnd", "always", true, RewardedCase::Act::Watch, "Finished",
                     {"ovex_ad_placement_unknown", "ovex_ad_rewarded_try_show", "ovex_ad_show_done",
                      "ovex_ad_show_done_rewardedVideo", "ovex_ad_rewarded_finished"}},
        RewardedCase{"WatchedWithAdsSwitchedOff", "always", false, RewardedCase::Act::Watch, "Finished",
                     {"ovex_ad_placement_unknown", "ovex_ad_rewarded_try_show", "ovex_ad_show_done",
                      "ovex_ad_show_done_rewardedVideo", "ovex_ad_rewarded_finished"}},
        RewardedCase{"Skipped", "always", true, RewardedCase::Act::Skip, "Skipped",
                     {"ovex_ad_placement_unknown", "ovex_ad_rewarded_try_show", "ovex_ad_show_done",
                      "ovex_ad_show_done_rewardedVideo", "ovex_ad_rewarded_skipped"}},
        RewardedCase{"FailedToPlay", "always,fail=1", true, RewardedCase::Act::Nothing, "Failed",
                     {"ovex_ad_placement_unknown", "ovex_ad_rewarded_try_show", "ovex_ad_error",
                      "ovex_ad_rewarded_failed"}},
        RewardedCase{"NoneReady", "off", true, RewardedCase::Act::Nothing, "failed",
                     {"ovex_ad_placement_unknown", "ovex_ad_rewarded_try_show", "ovex_ad_rewarded_not_ready"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServicesTest, ReadinessTestReportsAMissingVideo) {
    controller("off");
    EXPECT_FALSE(AdsController::isRewardedInterstitialReady());
    EXPECT_EQ(events(), Events{"ovex_ad_rewarded_not_ready"});
    // A second controller would destroy itself beside the first, so the engine is reset before one
    // is made with another fill. The event from the first half has to go as well, since the last
    // check expects none.
    Engine::reset();
    controller("always");
    EXPECT_TRUE(AdsController::isRewardedInterstitialReady());
    EXPECT_TRUE(events().empty());
}

// Calls the listener methods directly, with no ad requested. Of the three reports only the error
// sends an event; a ready report and a failed interstitial leave no trace in the list.
TEST_F(ServicesTest, ErrorsOfTheAdsServiceAreCountedOnly) {
    AdsController& ads = controller();
    ads.adError("the network is down");
    ads.adReady("video");
    ads.adFinished("video", ShowResult::Failed);  // interstitial ends reach no rewarded callback
    EXPECT_EQ(events(), Events{"ovex_ad_error"});
}

// ---- follow-ups whose screen has gone -------------------------------------------------------------

struct LeftCase {
    const char* name;
    bool rewarded;
    enum class Then { Stay, LeaveScene, DestroyRequester } then;
    // False means the follow-up must be dropped, which the test reads from the log.
    bool delivered;
};

void PrintTo(const LeftCase& c, std::ostream* os) { *os << c.name; }

class FollowUpsAfterLeaving : public ServicesTest, public ::testing::WithParamInterface<LeftCase> {};

// The requester passed with a request decides whether its follow-up may still run. The ad itself
// plays to its end in every case; only the delivery differs, depending on whether the requester
// outlived it.
TEST_P(FollowUpsAfterLeaving, ReachOnlyARequesterThatIsStillThere) {
    const LeftCase& c = GetParam();
    SceneManager::registerScene("AskingScene", [] { GameObject::create("Asker").addComponent<Requester>(); });
    SceneManager::registerScene("NextScene", [] { GameObject::create("Other"); });
    controller();
    loadNow("AskingScene");
    Requester* asker = GameObject::find("Asker")->getComponent<Requester>();
    // The follow-ups capture the raw pointer, and running one after the requester has gone would
    // write through a dead pointer. The Ref turns empty when the component is destroyed, so the
    // test can ask whether it is still there.
    Ref<Requester> ref(asker);
    if (c.rewarded)
        AdsController::showRewardedInterstitial(*asker, [asker](const std::string& o) { asker->outcomes.push_back(o); },
                                                "unknown");
    else
        AdsController::loadAndShowInterstitial(*asker, [asker] { ++asker->finished; }, "start_game", false);
    ASSERT_TRUE(Ads::provider().isShowing());
    if (c.then == LeftCase::Then::LeaveScene) loadNow("NextScene");
    if (c.then == LeftCase::Then::DestroyRequester) {
        // The destruction is given a frame to take effect while the card is still up, so the
        // requester is gone before the ad's result arrives.
        asker->destroy();
        frames(1);
    }
    // The card survives the scene change and ends as it would.
    seconds(5.5f);
    if (!c.rewarded) {
        ASSERT_TRUE(press(LocalAdProvider::closeName));
    }
    // Adds up to 16 seconds for a rewarded video, enough for it to end unaided. An interstitial
    // has been closed by hand and only needs the moment until its result is delivered.
    seconds(c.rewarded ? 10.5f : 0.5f);
    EXPECT_FALSE(Ads::provider().isShowing());
    EXPECT_EQ(static_cast<bool>(ref), c.then == LeftCase::Then::Stay);
    // Once the requester has gone there are no counts left to read, so for those cases the log
    // line below is the evidence that the follow-up was dropped.
    if (Requester* r = ref.get()) {
        EXPECT_EQ(r->finished, c.rewarded ? 0 : 1);
        EXPECT_EQ(r->outcomes, c.rewarded ? std::vector<std::string>{"Finished"} : std::vector<std::string>{});
    }
    EXPECT_EQ(Log::contains("was dropped"), !c.delivered);
}

INSTANTIATE_TEST_SUITE_P(
    Ads, FollowUpsAfterLeaving,
    ::testing::Values(LeftCase{"InterstitialStayed", false, LeftCase::Then::Stay, true},
                      LeftCase{"InterstitialSceneLeft", false, LeftCase::Then::LeaveScene, false},
                      LeftCase{"InterstitialRequesterGone", false, LeftCase::Then::DestroyRequester, false},
                      LeftCase{"RewardedStayed", true, LeftCase::Then::Stay, true},
                      LeftCase{"RewardedSceneLeft", true, LeftCase::Then::LeaveScene, false},
                      LeftCase{"RewardedRequesterGone", true, LeftCase::Then::DestroyRequester, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a requester the follow-up belongs to the scene it was asked from. The counter lives in
// the test and outlasts both scenes, so 0 means the follow-up was dropped, not that its result was
// lost with an object.
TEST_F(ServicesTest, AFollowUpWithoutRequesterIsDroppedWhenItsSceneIsLeft) {
    SceneManager::registerScene("AskingScene", [] { GameObject::create("Asker"); });
    SceneManager::registerScene("NextScene", [] { GameObject::create("Other"); });
    controller();
    loadNow("AskingScene");
    int runs = 0;
    AdsController::loadAndShowInterstitial([&] { ++runs; }, "ploice_lose", true);
    loadNow("NextScene");
    seconds(5.5f);
    ASSERT_TRUE(press(LocalAdProvider::closeName));
    frames(2);
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(Ads::provider().isShowing());
}

// ---- the one controller --------------------------------------------------------------------------

TEST_F(ServicesTest, ASecondControllerDestroysItselfAndTheFirstSurvivesSceneLoads) {
    // Each load of this scene builds another controller, as a real scene carrying its own copy
    // would.
    SceneManager::registerScene("WithAds", [] { GameObject::create("AdsController").addComponent<AdsController>(); });
    loadNow("WithAds");
    AdsController* first = AdsController::instance();
    ASSERT_NE(first, nullptr);
    // Creating the controller is enough to register it as the provider's listener and to
    // initialise the provider.
    EXPECT_EQ(Ads::provider().listener(), first);
    EXPECT_TRUE(Ads::provider().isInitialized());
    Ref<AdsController> firstRef(first);

    GameObject::create("AdsController").addComponent<AdsController>();
    // The surplus copy is only gone after a frame, so counting straight after creating it could
    // still find two.
    frames(1);
    EXPECT_EQ(findObjectsOfType<AdsController>().size(), 1u);
    loadNow("WithAds");  // a scene with its own copy
    frames(1);
    EXPECT_EQ(findObjectsOfType<AdsController>().size(), 1u);
    EXPECT_EQ(AdsController::instance(), firstRef.get());
    EXPECT_EQ(Ads::provider().listener(), firstRef.get());

    // Should the first go after all, nothing reports to it, and the next copy takes over.
    firstRef->gameObject().destroy();
    frames(1);
    // The provider keeps a plain pointer to its listener, so a destroyed controller must have
    // taken itself off or the next report would reach a dead object.
    EXPECT_EQ(Ads::provider().listener(), nullptr);
    // The flag has to be set again when the first controller goes; otherwise the next copy would
    // take itself for a surplus one and no controller would remain.
    EXPECT_TRUE(AdsController::firstObject.get());
    loadNow("WithAds");
    ASSERT_NE(AdsController::instance(), nullptr);
    EXPECT_EQ(Ads::provider().listener(), AdsController::instance());
}

// ---- the stored switch ---------------------------------------------------------------------------

TEST_F(ServicesTest, NoAdsIsStoredAndHoldsAfterARestartButRewardedVideosStillPlay) {
    controller();
    EXPECT_TRUE(AdsController::adsTurnedOn());
    AdsController::turnAdsOffForGood();
    // The switch is stored as text, and this exact spelling is what the next controller looks for.
    EXPECT_EQ(Prefs::getString(AdsController::adsOnKey), "false");

    // A restart: the store is closed and opened again, the run's state starts afresh.
    Engine::reset();
    Prefs::close();
    Prefs::open((dir_ / "prefs.db").string());
    // After a reset the static flag is back at its default of true. Only controller() below brings
    // in the stored value, so code that asks earlier would see ads as on.
    EXPECT_TRUE(AdsController::adsOn.get());
    controller();
    EXPECT_FALSE(AdsController::adsTurnedOn());
    int runs = 0;
    AdsController::loadAndShowInterstitial([&] { ++runs; }, "start_game", false);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(Ads::provider().isShowing());
    std::vector<std::string> outcomes;
    AdsController::showRewardedInterstitial([&](const std::string& o) { outcomes.push_back(o); }, "unknown");
    EXPECT_TRUE(Ads::provider().isShowing());
}

// Only the exact text "false" switches ads off. The comparison is case-sensitive, so "False"
// leaves them on, as does "0".
TEST_F(ServicesTest, OtherStoredValuesLeaveAdsOn) {
    for (const char* stored : {"true", "False", "", "0"}) {
        Engine::reset();
        // Written before the controller is made, because the stored value is read when it starts.
        Prefs::setString(AdsController::adsOnKey, stored);
        controller();
        EXPECT_TRUE(AdsController::adsTurnedOn()) << "AdsOn = '" << stored << "'";
    }
}

// ---- analytics lines -----------------------------------------------------------------------------

TEST_F(ServicesTest, EventsAreJsonLinesWithTimeNameAndRunAndCarryThePrefixOnce) {
    controller();
    AdsController::loadAndShowInterstitial(nullptr, "start_game", false);
    // Gives the card time to start, which adds the last two of the five events.
    frames(2);
    std::ifstream in(dir_ / "analytics.jsonl");
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        EXPECT_NE(line.find("\"time\":\"20"), std::string::npos) << line;
        EXPECT_NE(line.find("\"run\":\"" + Analytics::runId() + "\""), std::string::npos) << line;
        size_t first = line.find("2020_android_");
        // Stops the test when the prefix is missing: npos + 1 wraps to 0, so the search below
        // would start over from the beginning and pass without having checked anything.
        ASSERT_NE(first, std::string::npos) << line;
        EXPECT_EQ(line.find("2020_android_", first + 1), std::string::npos) << line;
    }
    EXPECT_EQ(lines, 5);  // placement, try, ready, done, done_video
    EXPECT_EQ(Analytics::runId().size(), 16u);
}

TEST_F(ServicesTest, AnalyticsSwitchedOffSendsNothing) {
    controller();
    Analytics::setEnabled(false);
    AdsController::loadAndShowInterstitial(nullptr, "start_game", false);
    frames(2);
    EXPECT_TRUE(Analytics::recorded().empty());
    std::ifstream in(dir_ / "analytics.jsonl");
    std::string line;
    // Reading fails both when the file is empty and when it was never created, so either counts as
    // nothing sent.
    EXPECT_FALSE(static_cast<bool>(std::getline(in, line)));
    // The checks above don't end the test when they fail, so this line is always reached and the
    // setting isn't carried over to another test.
    Analytics::setEnabled(true);
}

// ---- the local provider --------------------------------------------------------------------------

TEST(AdFillText, ParsesTheForms) {
    struct Case {
        const char* text;
        bool ok;
        AdFill::Mode mode;
        float fill, fail;
    };
    // The mode comes first and may be followed by one fail part: "always,fail=0.25" gives Always,
    // fill 1, fail 0.25. A lone "fail=0.2", two modes, a trailing comma or characters after the
    // number are refused, and so are nan and rates outside 0 to 1.
    for (Case c : {Case{"off", true, AdFill::Mode::Off, 0, 0}, Case{"always", true, AdFill::Mode::Always, 1, 0},
                   Case{"fill=0.7", true, AdFill::Mode::Rate, 0.7f, 0}, Case{"fill=0", true, AdFill::Mode::Rate, 0, 0},
                   Case{"always,fail=0.25", true, AdFill::Mode::Always, 1, 0.25f},
                   Case{"fill=1,fail=1", true, AdFill::Mode::Rate, 1, 1}, Case{"", false, {}, 0, 0},
                   Case{"on", false, {}, 0, 0}, Case{"fill=1.5", false, {}, 0, 0}, Case{"fill=-0.1", false, {}, 0, 0},
                   Case{"fill=nan", false, {}, 0, 0}, Case{"fill=", false, {}, 0, 0},
                   Case{"fail=0.2", false, {}, 0, 0}, Case{"off,always", false, {}, 0, 0},
                   Case{"always,", false, {}, 0, 0}, Case{"fill=0.5x", false, {}, 0, 0}}) {
        AdFill f;
        // No accepted case expects 0.5, so the value does two jobs: a good text without a fail
        // part must overwrite it with 0, and a refused text must leave it as it is.
        f.fail = 0.5f;
        EXPECT_EQ(AdFill::parse(c.text, f), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(f.mode, c.mode) << c.text;
            EXPECT_FLOAT_EQ(f.fill, c.fill) << c.text;
            EXPECT_FLOAT_EQ(f.fail, c.fail) << c.text;
            AdFill again;
            // Checks only that the printed form is accepted again, not that the values come back
            // equal.
            EXPECT_TRUE(AdFill::parse(f.toString(), again)) << f.toString();
        } else {
            EXPECT_FLOAT_EQ(f.fail, 0.5f) << "left untouched: " << c.text;
        }
    }
}

namespace {
/// Writes down what the provider reports, with the frame it came in.
class Recorder : public AdListener {
public:
    // Reports in order of arrival, which the tests compare as whole lists. The text of an error is
    // left out, so rewording one breaks nothing here.
    std::vector<std::string> lines;
    void adReady(const std::string& p) override { lines.push_back("ready " + p); }
    void adError(const std::string&) override { lines.push_back("error"); }
    void adStarted(const std::string& p) override { lines.push_back("started " + p); }
    void adFinished(const std::string& p, ShowResult r) override {
        lines.push_back("finished " + p + " " + toString(r));
    }
};
}  // namespace

TEST_F(ServicesTest, ProviderReportsOnALaterFrameAndNeverToARemovedListener) {
    Recorder rec;
    AdProvider& ads = Ads::provider();
    ads.setListener(&rec);
    ads.initialize("1234567", false);
    EXPECT_FALSE(ads.isReady("video"));  // loading
    // Enough frames for both placements to load, each of which is then reported once.
    frames(40);
    EXPECT_TRUE(ads.isReady("video"));
    EXPECT_EQ(rec.lines, (Events{"ready rewardedVideo", "ready video"}));
    rec.lines.clear();

    int results = 0;
    ads.showInterstitial("video", [&](ShowResult r) {
        ++results;
        EXPECT_EQ(r, ShowResult::Finished);
    });
    EXPECT_TRUE(rec.lines.empty()) << "nothing inside the call that asked";
    frames(1);
    EXPECT_EQ(rec.lines, Events{"started video"});
    // Refused because the interstitial is still up. The refusal comes a frame later as an error
    // and a Failed end for the rewarded placement, and it must not touch the interstitial's own
    // callback, which accepts only Finished.
    ads.showRewarded("rewardedVideo");  // one ad at a time
    frames(1);
    EXPECT_EQ(rec.lines, (Events{"started video", "error", "finished rewardedVideo Failed"}));

    // With Ads settings finishing by themselves, the interstitial closes when its countdown ends.
    Ads::settings().finishByItself = true;
    seconds(5.0f);
    EXPECT_EQ(results, 1);
    EXPECT_FALSE(ads.isReady("video"));  // loading the next one
    seconds(1.0f);
    EXPECT_TRUE(ads.isReady("video"));

    // Reports queued for a listener that is removed before they arrive are dropped.
    rec.lines.clear();
    ads.showRewarded("rewardedVideo");
    // The reports of the request above are still queued at this point. The 16 seconds that follow
    // outlast a whole video, so its end is covered as well as its start.
    ads.setListener(nullptr);
    seconds(16);
    EXPECT_TRUE(rec.lines.empty());
    EXPECT_FALSE(ads.isShowing());
}

TEST_F(ServicesTest, FillDrawsRepeatUnderTheSameSeed) {
    // Returns 40 characters, one for every 30 frames: R when an interstitial was ready, - when
    // not. Each run starts from a reset engine, and the settings are in place before the provider
    // initialises, so even the first draw depends on the seed.
    auto readiness = [this](std::uint32_t seed) {
        Engine::reset();
        Ads::settings().fill = AdFill{AdFill::Mode::Rate, 0.5f, 0.0f};
        // A draw that gives no ad is repeated after a second, so one run holds many draws.
        Ads::settings().retrySeconds = 1.0f;
        Ads::settings().seed = seed;
        AdProvider& ads = Ads::provider();
        ads.initialize("1234567", false);
        std::string seen;
        for (int i = 0; i < 40; ++i) {
            frames(30);
            seen += ads.isReady("video") ? 'R' : '-';
            if (ads.isReady("video")) {
                // Showing uses up the ready ad and forces another draw. With no countdown and the
                // card closing by itself, the loop goes on without a press.
                ads.showInterstitial("video", nullptr);
                Ads::settings().finishByItself = true;
                Ads::settings().interstitialSeconds = 0.0f;
            }
        }
        return seen;
    };
    std::string a = readiness(11), b = readiness(11), c = readiness(12);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // Both signs must occur. A provider that ignored the rate would give a string of one sign, and
    // two equal strings would then prove nothing.
    EXPECT_NE(a.find('R'), std::string::npos);
    EXPECT_NE(a.find('-'), std::string::npos);
}

// ---- the cards ---------------------------------------------------------------------------------------------

TEST_F(ServicesTest, TheAdCardsFitEveryScreenWithButtonsAFingerCanHit) {
    // A desktop, a phone (2340x1080: its canvas is 652 units high) and a 4:3 tablet (1150 units
    // wide): every part of both cards wholly on the screen and clear of the others, and the
    // close and skip buttons at least 68 units each way (7 mm on the phone).
    AdProvider& ads = Ads::provider();
    ads.initialize("1234567", false);
    // Lays out the interface, then checks each named part against the screen and against every
    // other part. Ad_Frame is in the lists too, so the remaining parts have to lie outside it.
    auto check = [](const std::vector<const char*>& parts, const char* button) {
        Ui::layout();
        const Vec2 screen = Input::screenSize();
        std::vector<std::pair<const char*, Rect>> rects;
        for (const char* name : parts) {
            GameObject* g = GameObject::find(name);
            RectTransform* rt = g ? g->getComponent<RectTransform>() : nullptr;
            // A failed ASSERT returns from this lambda only, so the test carries on with the next
            // step after reporting the missing part.
            ASSERT_TRUE(rt) << name << " is not shown";
            const Rect r = rt->screenRect();
            // Half a pixel of slack absorbs rounding in the layout.
            EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.x + r.width <= screen.x + 0.5f && r.y + r.height <= screen.y + 0.5f)
                << name << " is cut off by the screen's edge";
            rects.emplace_back(name, r);
            if (std::string(name) == button) {
                // Turns pixels into canvas units. On the phone 1080 pixels cover 652 units, about
                // 1.66 pixels each, so 68 units come to roughly 113 pixels.
                const float units = rt->canvas() ? rt->canvas()->scaleFactor() : 1.0f;
                EXPECT_GE(r.width / units, 68 - 0.5f) << name;
                EXPECT_GE(r.height / units, 68 - 0.5f) << name;
            }
        }
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                const Rect& a = rects[i].second;
                const Rect& b = rects[j].second;
                const Vec2 o = a.overlap(b);
                // Parts collide only when they overlap by more than a pixel in both directions.
                // Sharing a row or a column, or touching at an edge, is fine.
                EXPECT_FALSE(o.x > 1 && o.y > 1) << rects[i].first << " overlaps " << rects[j].first;
            }
    };
    for (Vec2 screen : {Vec2{1280, 720}, Vec2{2340, 1080}, Vec2{2048, 1536}}) {
        SCOPED_TRACE(std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y)));
        Input::setScreenSize(screen);
        // Time for the next ads to load, since those of the previous screen size have been used
        // up.
        seconds(1.0f);
        ASSERT_TRUE(ads.isReady("video"));
        ads.showInterstitial("video", [](ShowResult) {});
        seconds(5.5f);  // the countdown over: the close button
        check({"Ad_Frame", "Ad_Title", "Ad_Line", "Ad_Tag", "Ad_From", "Ad_Close"}, "Ad_Close");
        ASSERT_TRUE(press("Ad_Close"));
        // The result of the press comes from the ads step, so the card counts as showing until
        // frames have passed.
        frames(2);
        EXPECT_FALSE(ads.isShowing());
        seconds(1.0f);
        ASSERT_TRUE(ads.isReady("rewardedVideo"));
        ads.showRewarded("rewardedVideo");
        frames(2);
        check({"Ad_Frame", "Ad_Title", "Ad_Line", "Ad_Tag", "Ad_From", "Ad_TimeLeft", "Ad_Track", "Ad_Skip"}, "Ad_Skip");
        ASSERT_TRUE(press("Ad_Skip"));
        frames(2);
        EXPECT_FALSE(ads.isShowing());
    }
}
