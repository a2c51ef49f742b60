// The world choice (wrap-around, the stored index, day and night, the start) and the online
// entry (paid with money, by a finished video, or not at all).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menus/ChooseOnlineScript.h"
#include "menus/ChooseSceneScript.h"
#include "menus_fixture.h"
#include "platform/analytics.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "services/StatisticsUtil.h"
#include "state/GameManager.h"
#include "state/PlayerModel.h"

namespace {

using namespace engine;
using menus_test::MenusTest;

// Two fixtures run the world choice and online entry panels without a window. Both build the panel
// switched off, wire its fields by hand, switch it on and run one frame; the tests then use
// controls and read the results from the script, PlayerModel and GameManager. The world choice is
// worked by named touches in the registry, while the pay and video buttons are fired through
// onClick. PlayerModel and GameManager are shared state, so tests that need a clean start for each
// case call Engine::reset() before storing values and opening the next panel. An empty scene named
// "game" is registered wherever a start has to load it.
class WorldChoiceTest : public MenusTest {
protected:
    /// The panel over three worlds, each with a day and a night picture; opened.
    ChooseSceneScript& open() {
        GameObject& panel = GameObject::create("ChooseScene");
        // The panel stays off while its fields are filled, so the script's opening work at
        // setActive(true) finds the text, the pictures and the worlds in place.
        panel.setActive(false);
        auto& s = panel.addComponent<ChooseSceneScript>();
        s.sceneName = panel.addComponent<Text>();
        s.dayChosen = GameObject::create("DayChosen");
        s.nightChosen = GameObject::create("NightChosen");
        // Each pair is the shown title and the key that goes into the profile. The row order fixes
        // the indices the tests expect: ModernCity 0, SanFrancisco 1, Winterpark 2. The key also
        // names the pictures, as in "Winterpark_Day".
        const char* worlds[][2] = {{"Modern City", "ModernCity"}, {"San Francisco", "SanFrancisco"}, {"Winter Park", "Winterpark"}};
        for (auto& w : worlds) {
            ChooseSceneScript::InitScene init;
            init.sceneName = w[0];
            init.sceneNameInPlayerSettings = w[1];
            init.sceneDaySprite = GameObject::create(std::string(w[1]) + "_Day");
            init.sceneNightSprite = GameObject::create(std::string(w[1]) + "_Night");
            s.initScenes.push_back(init);
        }
        panel.setActive(true);
        frames(1);
        return s;
    }
    // Joins the names of all active pictures, so comparing with one name also proves that no other
    // is showing. If an old picture were left on, the result would read like
    // "ModernCity_DaySanFrancisco_Day" and fail.
    static std::string shownPicture(const ChooseSceneScript& s) {
        std::string shown;
        for (const auto& i : s.initScenes) {
            if (i.sceneDaySprite->activeSelf()) shown += i.sceneDaySprite->name();
            if (i.sceneNightSprite->activeSelf()) shown += i.sceneNightSprite->name();
        }
        return shown;
    }
};

TEST_F(WorldChoiceTest, ArrowsWrapBothWaysAndStoreTheWorldAtOnce) {
    ChooseSceneScript& s = open();
    struct Step {
        const char* press;
        int index;
        const char* scene;
    };
    // The panel opens on world 0, so the first step left wraps to 2 and the next step right wraps
    // back to 0. The remaining steps go through 1 and 2 and wrap to 0 once more.
    const Step steps[] = {{"LeftScene", 2, "Winterpark"}, {"RightScene", 0, "ModernCity"}, {"RightScene", 1, "SanFrancisco"},
                          {"RightScene", 2, "Winterpark"}, {"RightScene", 0, "ModernCity"}};
    for (const Step& st : steps) {
        // The touch is held for one frame and lifted for one, so a single press moves the index by
        // one.
        press(st.press);
        EXPECT_EQ(s.currentSceneIndex, st.index) << st.press;
        EXPECT_EQ(PlayerModel::instance().lastCoosedSceneIndex(), st.index);
        EXPECT_EQ(PlayerModel::instance().savedPositionSceneName(), st.scene);
        EXPECT_EQ(GameManager::Instance().choosedSceneName, st.scene);
        EXPECT_EQ(shownPicture(s), std::string(st.scene) + "_Day");
    }
}

TEST_F(WorldChoiceTest, TheStoredIndexOpensItsWorldAndADamagedOneOpensTheFirst) {
    struct Case {
        int stored;
        int opened;
    };
    // With three worlds the valid indices are 0 to 2. 3 is the first value past the end, and -3
    // covers the negative side.
    for (Case c : {Case{1, 1}, Case{2, 2}, Case{-3, 0}, Case{3, 0}, Case{99, 0}}) {
        // The reset plays a restart, so the new panel has to take its index from the preference
        // and not from the previous case.
        Engine::reset();
        Prefs::setInt(PlayerModel::Keys::sceneIndex.key, c.stored);
        ChooseSceneScript& s = open();
        EXPECT_EQ(s.currentSceneIndex, c.opened) << c.stored;
        // Opening also writes the corrected index back: after a stored 99 the profile reads 0.
        EXPECT_EQ(PlayerModel::instance().lastCoosedSceneIndex(), c.opened) << "the store is mended";
    }
}

TEST_F(WorldChoiceTest, NightShowsTheNightPictureAndIsStored) {
    ChooseSceneScript& s = open();
    press("Night");
    EXPECT_EQ(PlayerModel::instance().dayAndNightMode(), "Night");
    EXPECT_FALSE(s.dayChosen->activeSelf());
    EXPECT_TRUE(s.nightChosen->activeSelf());
    // Changing the world keeps the night mode: index 0 moves to 1 and the night picture of that
    // world appears alone.
    press("RightScene");
    EXPECT_EQ(shownPicture(s), "SanFrancisco_Night");
    press("Day");
    EXPECT_EQ(shownPicture(s), "SanFrancisco_Day");
}

TEST_F(WorldChoiceTest, NoWorldsMeansArrowsDoNothing) {
    GameObject& panel = GameObject::create("ChooseScene");
    // Nothing is wired here: no worlds, no title text and no day or night marks. Opening and both
    // arrows must cope with the empty list and the unset references, and the index must stay 0.
    auto& s = panel.addComponent<ChooseSceneScript>();
    frames(1);
    press("RightScene");
    press("LeftScene");
    EXPECT_EQ(s.currentSceneIndex, 0);
}

TEST_F(WorldChoiceTest, StartSetsAFreeDriveAndReportsTheWorldOnce) {
    SceneDef game;
    game.build = [] {};
    SceneManager::registerScene("game", std::move(game));
    open();
    press("RightScene");
    // The state of an online race is put in place first, so the checks below prove that the start
    // itself turns it back into a local drive.
    GameManager::Instance().isOnline = true;
    GameManager::Instance().gameType = Enums::GameType::Online;
    // Drops whatever the opening and the arrow recorded, so front() below is the first event of
    // the start.
    Analytics::clearRecorded();
    // The touch is registered directly because press() would run a second frame. The mode and the
    // event are checked after exactly one, and the 30 frames further down let the scene load
    // finish.
    InputManager::registerTouch("StartGame");
    frames(1);
    EXPECT_EQ(GameManager::Instance().gameType, Enums::GameType::Local);
    EXPECT_FALSE(GameManager::Instance().isOnline);
    ASSERT_FALSE(Analytics::recorded().empty());
    EXPECT_EQ(Analytics::recorded().front(), StatisticsUtil::eventName("select_world_SanFrancisco"));
    frames(30);
    EXPECT_EQ(SceneManager::activeScene()->name(), "game");
}

TEST_F(WorldChoiceTest, BackClearsTheRaycastBlockAndClosesThePanel) {
    ChooseSceneScript& s = open();
    bool closed = false;
    s.onClosed = [&] { closed = true; };
    // Raised first, since a flag that was already false would prove nothing about the back
    // control.
    GameManager::Instance().blockRaycast = true;
    press("BackScene");
    EXPECT_FALSE(GameManager::Instance().blockRaycast);
    EXPECT_FALSE(s.gameObject().activeSelf());
    EXPECT_TRUE(closed);
}

// ---- online entry --------------------------------------------------------------------------------------------

class OnlineEntryTest : public MenusTest {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        registerGame();
    }
    // Kept apart from SetUp() so that a test which calls Engine::reset() between cases can
    // register the scene again.
    static void registerGame() {
        SceneDef game;
        game.build = [] {};
        SceneManager::registerScene("game", std::move(game));
    }
    ChooseOnlineScript& open(int money, bool videoReady, std::string outcome) {
        // The money is set before the panel opens, because the opening decides between the pay
        // button and the video button.
        PlayerModel::instance().setMoney(money);
        GameObject& panel = GameObject::create("ChooseOnline");
        panel.setActive(false);
        auto& s = panel.addComponent<ChooseOnlineScript>();
        s.situationText = panel.addComponent<Text>();
        s.payMoney = GameObject::create("PayMoney").addComponent<Button>();
        s.watchAdd = GameObject::create("WatchAdd").addComponent<Button>();
        s.isRewardedReady = [videoReady] { return videoReady; };
        s.showRewarded = [this, outcome](ChooseOnlineScript::VideoOutcome done, const std::string& placement) {
            ++videosShown;
            lastPlacement = placement;
            done(outcome);
        };
        panel.setActive(true);
        frames(1);
        return s;
    }
    int videosShown = 0;
    std::string lastPlacement;
};

TEST_F(OnlineEntryTest, EnoughMoneyShowsTheBetAndPaysTheFeeOnce) {
    // 500 is exactly the fee, so this is the lowest balance that may still bet.
    ChooseOnlineScript& s = open(500, true, "Finished");
    EXPECT_TRUE(s.payMoney->gameObject().activeSelf());
    EXPECT_FALSE(s.watchAdd->gameObject().activeSelf());
    EXPECT_EQ(s.situationText->text(), "Yout Will Bet");
    s.payMoney->onClick.invoke();
    // The second click comes before any frame has run. The balance must stay at 500 - 500 = 0 and
    // not be charged again.
    s.payMoney->onClick.invoke();
    EXPECT_EQ(PlayerModel::instance().money(), 0);
    EXPECT_TRUE(s.sceneIsloaded);
    EXPECT_EQ(GameManager::Instance().gameType, Enums::GameType::Online);
    EXPECT_EQ(GameManager::Instance().onlineEntryFeePaid, 500);
    EXPECT_EQ(PlayerModel::instance().savedPositionSceneName(), "Online");
    EXPECT_EQ(videosShown, 0);
}

TEST_F(OnlineEntryTest, TheVideoPaths) {
    struct Case {
        int money;
        bool ready;
        const char* outcome;
        bool starts;
        int videos;
    };
    // 499 is one short of the fee. The fourth row keeps "Finished" as its outcome, so only the
    // missing video can be what stops the start.
    const Case cases[] = {
        {499, true, "Finished", true, 1},   // a finished video starts the race, no fee
        {499, true, "Skipped", false, 1},
        {499, true, "Failed", false, 1},
        {499, false, "Finished", false, 0},  // too little money and no video: nothing
        {0, true, "Finished", true, 1},
    };
    for (const Case& c : cases) {
        Engine::reset();
        registerGame();
        // The counter belongs to the fixture and Engine::reset() does not touch it, so each case
        // sets it back to zero.
        videosShown = 0;
        ChooseOnlineScript& s = open(c.money, c.ready, c.outcome);
        EXPECT_FALSE(s.payMoney->gameObject().activeSelf()) << c.outcome;
        EXPECT_TRUE(s.watchAdd->gameObject().activeSelf());
        EXPECT_EQ(s.situationText->text(), "You Dont Have Enough Money, Watch Ad");
        s.payMoney->onClick.invoke();  // hidden, but a stray press must not start a race on credit
        EXPECT_FALSE(s.sceneIsloaded);
        s.watchAdd->onClick.invoke();
        EXPECT_EQ(videosShown, c.videos) << c.outcome << " ready " << c.ready;
        EXPECT_EQ(s.sceneIsloaded, c.starts) << c.outcome << " ready " << c.ready;
        EXPECT_EQ(s.isPayed, c.starts);
        EXPECT_EQ(PlayerModel::instance().money(), c.money) << "no fee is taken";
        if (c.starts) {
            EXPECT_EQ(GameManager::Instance().gameType, Enums::GameType::Online);
            // A race entered by video records a fee of 0, where a paid one records 500, so the two
            // kinds of entry can be told apart later.
            EXPECT_EQ(GameManager::Instance().onlineEntryFeePaid, 0);
            EXPECT_EQ(lastPlacement, "unknown");
            s.watchAdd->onClick.invoke();
            EXPECT_EQ(videosShown, c.videos) << "no second video once paid";
        }
    }
}

TEST_F(OnlineEntryTest, ReadinessIsAskedAtTheOpeningAndTheVideoButtonFollowsTheLoadedVideo) {
    PlayerModel::instance().setMoney(100);
    GameObject& panel = GameObject::create("ChooseOnline");
    panel.setActive(false);
    auto& s = panel.addComponent<ChooseOnlineScript>();
    s.watchAdd = GameObject::create("WatchAdd").addComponent<Button>();
    int asked = 0;
    bool loaded = false;
    // Two questions are kept apart: this one is counted and asked once per opening, while
    // rewardedLoaded may be asked on every frame. Both read `loaded` by reference, so changing it
    // later changes their answers.
    s.isRewardedReady = [&] {
        ++asked;
        return loaded;
    };
    s.rewardedLoaded = [&] { return loaded; };
    panel.setActive(true);
    frames(30);
    EXPECT_EQ(asked, 1) << "the reporting question is not asked every frame";
    EXPECT_FALSE(s.watchAdd->interactable());
    // The video arrives while the panel is open. One frame is enough for the button to become
    // usable, without the counted question being asked again.
    loaded = true;
    frames(1);
    EXPECT_TRUE(s.watchAdd->interactable());
    EXPECT_EQ(asked, 1);
    // Closed and opened again: asked once more.
    panel.setActive(false);
    panel.setActive(true);
    frames(5);
    EXPECT_EQ(asked, 2);
}

TEST_F(OnlineEntryTest, BackOnlineClosesThePanel) {
    // 1000 would cover the fee, so the unchanged balance at the end shows that leaving costs
    // nothing.
    ChooseOnlineScript& s = open(1000, false, "");
    GameManager::Instance().blockRaycast = true;
    press("BackOnline");
    EXPECT_FALSE(GameManager::Instance().blockRaycast);
    EXPECT_FALSE(s.gameObject().activeSelf());
    EXPECT_EQ(PlayerModel::instance().money(), 1000);
}

}  // namespace
