// The small services: event names, the play-games front, the native controller and alert, and
// the services' settings.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "services/NativeController.h"
#include "services/NativeFunctions.h"
#include "services/PlayServiceUtilScript.h"
#include "services/ServiceSettings.h"
#include "services_fixture.h"

using namespace engine;

// Each name goes out with the prefix in front, even when the name already starts with it:
// "2020_android_x" is recorded as "2020_android_2020_android_x". The empty name gives the bare
// prefix, which is what the fixture's events() relies on when it strips the prefix.
TEST_F(ServicesTest, EventNamesCarryThePrefixExactlyOnce) {
    for (const char* name : {"menu_customize", "select_car_Jeep Wrangler", "ovex_ad_show_try", "2020_android_x", ""}) {
        // Cleared on every pass so that the size check counts the single event of this name.
        Analytics::clearRecorded();
        StatisticsUtil::trackEvent(name);
        ASSERT_EQ(Analytics::recorded().size(), 1u);
        EXPECT_EQ(Analytics::recorded()[0], std::string("2020_android_") + name);
    }
    EXPECT_EQ(StatisticsUtil::eventName("menu_customize"), "2020_android_menu_customize");
}

// ---- play-games front ----------------------------------------------------------------------------

class PlayServices : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // The builder runs on every load of "Online", so each load brings a new copy of the
        // object. That is how the tests make a rival for the one already alive.
        SceneManager::registerScene("Online", [] {
            GameObject::create("PlayServiceUtilScript").addComponent<PlayServiceUtilScript>();
        });
    }
};

TEST_F(PlayServices, OneObjectAtATimeAndTheNextTakesOverOnceItWasDestroyed) {
    loadNow("Online");
    PlayServiceUtilScript* first = PlayServiceUtilScript::instance();
    ASSERT_NE(first, nullptr);
    // Kept in a Ref because the object is destroyed further down and its identity is compared
    // again afterwards.
    Ref<PlayServiceUtilScript> firstRef(first);
    // The flag is false while an instance holds the place and true again once that instance is
    // destroyed, which lets the next copy take over.
    EXPECT_FALSE(PlayServiceUtilScript::firstObject.get());

    // Copies made while it lives go at once, whichever scene they come with.
    loadNow("Online");
    // The count is taken a frame after the load, when the surplus copy has gone and the first one
    // is still the instance.
    frames(1);
    EXPECT_EQ(findObjectsOfType<PlayServiceUtilScript>().size(), 1u);
    EXPECT_EQ(PlayServiceUtilScript::instance(), firstRef.get());

    // The in-game menu destroys it by name when it leaves an online game.
    GameObject::find("PlayServiceUtilScript")->destroy();
    // A frame passes before the checks, so the destruction has taken effect: no instance is left
    // and the flag is up again.
    frames(1);
    EXPECT_EQ(PlayServiceUtilScript::instance(), nullptr);
    EXPECT_TRUE(PlayServiceUtilScript::firstObject.get());
    loadNow("Online");
    frames(1);
    EXPECT_EQ(findObjectsOfType<PlayServiceUtilScript>().size(), 1u);
    ASSERT_NE(PlayServiceUtilScript::instance(), nullptr);
    EXPECT_NE(PlayServiceUtilScript::instance(), firstRef.get());
}

// Drives each static entry point while signed out, checks what it leaves pending, then calls
// connected() by hand in place of the sign-in and expects all of it to be used up.
TEST_F(PlayServices, PendingActionsAfterASignInThatNeverComes) {
    // Without an instance nothing is remembered.
    PlayServiceUtilScript::reportAchievement("first_win");
    PlayServiceUtilScript::submitScore(10);

    // Only the name is configured, so after the scene load the name comes from the settings and
    // the id falls back to its default.
    Settings::set("leaderboard.name", "Longest Pursuit");
    loadNow("Online");
    PlayServiceUtilScript& play = *PlayServiceUtilScript::instance();
    EXPECT_FALSE(play.isConnected());
    EXPECT_EQ(PlayServiceUtilScript::LEADERBOARD_NAME.get(), "Longest Pursuit");
    EXPECT_EQ(PlayServiceUtilScript::LEADERBOARD_ID.get(), ServiceSettings::defaultLeaderboardId);

    struct Case {
        const char* name;
        std::function<void()> act;
        const char* pendingAction;
        const char* pendingAchievement;
        int pendingScore;
    };
    // The stored mark is "achievement_reported_" plus the id. With 1 under "known", reporting it
    // again must leave nothing pending.
    Prefs::setInt("achievement_reported_known", 1);
    std::vector<Case> cases = {
        {"an achievement not yet reported", [] { PlayServiceUtilScript::reportAchievement("first_win"); },
         "UnlockAchievement", "first_win", 0},
        {"an achievement already reported", [] { PlayServiceUtilScript::reportAchievement("known"); }, "", "", 0},
        {"a score", [] { PlayServiceUtilScript::submitScore(420); }, "SubmitScore", "", 420},
        {"a named action", [&] { play.connect(std::string("showAchievementsUI")); }, "showAchievementsUI", "", 0},
    };
    for (const Case& c : cases) {
        // The pending fields outlive a row, so they are emptied here. Otherwise the row for the
        // known achievement could show what the one before it left.
        play.afterConnectActionName.clear();
        play.currentAchievementIdToUnlock.clear();
        play.currentLeaderboardScoreToSubmit = 0;
        c.act();
        EXPECT_EQ(play.afterConnectActionName, c.pendingAction) << c.name;
        EXPECT_EQ(play.currentAchievementIdToUnlock, c.pendingAchievement) << c.name;
        EXPECT_EQ(play.currentLeaderboardScoreToSubmit, c.pendingScore) << c.name;
        // The leaderboard name is filled only together with a score, so the other rows do not look
        // at it.
        if (c.pendingScore) {
            EXPECT_EQ(play.currentLeaderboardNameToSubmitScore, "Longest Pursuit");
        }
        // Cleared in every round, so the log check after the loop sees only what the last row's
        // connected() wrote. The named action must therefore stay last in the table.
        Log::clearRecent();
        play.connected();
        EXPECT_TRUE(play.afterConnectActionName.empty()) << c.name;
        EXPECT_TRUE(play.currentAchievementIdToUnlock.empty()) << c.name;
        EXPECT_EQ(play.currentLeaderboardScoreToSubmit, 0) << c.name;
        EXPECT_TRUE(play.currentLeaderboardNameToSubmitScore.empty()) << c.name;
    }
    // The named action ran at once through the object's message of that name.
    EXPECT_TRUE(Log::contains(PlayServiceUtilScript::checkOutLater));

    // A zero score followed by the sign-in submits nothing.
    PlayServiceUtilScript::submitScore(0);
    // The zero score was asked for before this clear, so only what connected() does with it can
    // appear in the log.
    Log::clearRecent();
    play.connected();
    EXPECT_FALSE(Log::contains("waits for a sign-in")) << "submitted again";
    // "first_win" went through a pending unlock above, yet its mark is still 0: this path reads
    // the mark and does not set it.
    EXPECT_EQ(Prefs::getInt("achievement_reported_first_win"), 0) << "read only";
}

// ---- native controller and alert -----------------------------------------------------------------

TEST_F(ServicesTest, NativeControllerKeepsOneAcrossScenes) {
    // Two controllers in one build cover a duplicate within a scene. Loading the scene twice
    // covers duplicates that meet a survivor of the previous scene.
    SceneManager::registerScene("Host", [] {
        GameObject::create("NativeController").addComponent<NativeController>();
        GameObject::create("NativeController").addComponent<NativeController>();  // two in one build
    });
    loadNow("Host");
    frames(1);
    EXPECT_EQ(findObjectsOfType<NativeController>().size(), 1u);
    loadNow("Host");
    frames(1);
    EXPECT_EQ(findObjectsOfType<NativeController>().size(), 1u);
    // Still false after the second load, so the place was held the whole time and not given up and
    // taken again.
    EXPECT_FALSE(NativeController::firstObject.get());
}

TEST_F(ServicesTest, AnAlertShowsForAFewSecondsThenFadesAndANewOneReplacesIt) {
    NativeFunctions::showAlert("Failed to load video", "Try again later...");
    EXPECT_TRUE(Log::contains("alert: Failed to load video | Try again later..."));
    // Half a second in, the alert must still be almost opaque, so the fade has not yet got going.
    frames(30);
    GameObject* alert = GameObject::find(NativeFunctions::alertName);
    ASSERT_NE(alert, nullptr);
    EXPECT_GT(alert->getComponent<CanvasGroup>()->alpha, 0.9f);
    EXPECT_EQ(GameObject::find(NativeFunctions::alertTextName)->getComponent<Text>()->text(), "Try again later...");
    EXPECT_FALSE(alert->getComponent<CanvasGroup>()->blocksRaycasts) << "an alert takes no press";
    // 3.3 seconds are 198 frames. With the 30 before, the alert is 3.8 seconds old: fading, but
    // not yet removed.
    seconds(3.3f);
    // Looked up by name again, since the alert could have been destroyed during those frames.
    ASSERT_NE(GameObject::find(NativeFunctions::alertName), nullptr);
    EXPECT_LT(GameObject::find(NativeFunctions::alertName)->getComponent<CanvasGroup>()->alpha, 0.9f);

    NativeFunctions::showAlert("Second", "line");
    // The first alert is still fading when the second is shown. After two frames only one fade may
    // be left, and it must carry the new title.
    frames(2);
    EXPECT_EQ(findObjectsOfType<NativeAlertFade>().size(), 1u);
    EXPECT_EQ(GameObject::find(NativeFunctions::alertTitleName)->getComponent<Text>()->text(), "Second");
    // The second alert runs its full time from its own start and is gone after about 4.5 seconds.
    seconds(4.5f);
    EXPECT_EQ(GameObject::find(NativeFunctions::alertName), nullptr);
}

// ---- settings ------------------------------------------------------------------------------------

TEST_F(ServicesTest, GameIdAndAppKeyKeepTheirForms) {
    struct Case {
        const char* key;
        const char* value;
        std::string (*read)();
        const char* expected;
    };
    // A game id is exactly seven digits: six, eight or a letter among them give the default. An
    // app key takes hex digits in either case and keeps them as written; the "g" in "deadbeeg" is
    // enough to refuse it.
    for (Case c : {Case{"ads.game_id", "1234567", ServiceSettings::gameId, "1234567"},
                   Case{"ads.game_id", "123456", ServiceSettings::gameId, ServiceSettings::defaultGameId},
                   Case{"ads.game_id", "12345678", ServiceSettings::gameId, ServiceSettings::defaultGameId},
                   Case{"ads.game_id", "12a4567", ServiceSettings::gameId, ServiceSettings::defaultGameId},
                   Case{"ads.app_key", "DEADbeef", ServiceSettings::appKey, "DEADbeef"},
                   Case{"ads.app_key", "deadbeeg", ServiceSettings::appKey, ServiceSettings::defaultAppKey},
                   Case{"ads.app_key", "", ServiceSettings::appKey, ServiceSettings::defaultAppKey}}) {
        Settings::clear();
        Log::clearRecent();
        Settings::set(c.key, c.value);
        EXPECT_EQ(c.read(), c.expected) << c.key << " = " << c.value;
        // A log line naming the key must appear exactly when the value read differs from the one
        // set, so a refused setting is reported and an accepted one stays quiet.
        EXPECT_EQ(Log::contains("settings: " + std::string(c.key)), std::string(c.expected) != c.value)
            << c.key << " = " << c.value;
    }
    Settings::clear();
    EXPECT_EQ(ServiceSettings::gameId(), ServiceSettings::defaultGameId);
    // The lengths are pinned so that an accidental edit of either constant shows up here.
    EXPECT_EQ(std::string(ServiceSettings::defaultLeaderboardName).size(), 31u);
    EXPECT_EQ(std::string(ServiceSettings::defaultLeaderboardId).size(), 18u);
}

TEST_F(ServicesTest, SettingsFileIsReadAndTheCommandLineWins) {
    std::string path = (dir_ / "settings.conf").string();
    {
        std::ofstream f(path);
        // The lines cover a comment, blanks around key and value, a value holding "=" itself (the
        // split is at the first one, leaving "fill=0.7"), and a fourth line without any "=".
        f << "# ads for the demo\n  ads = fill=0.7  \nanalytics=off\nnot a setting\nads.game_id = 7654321\n";
    }
    ASSERT_TRUE(Settings::load(path));
    EXPECT_EQ(Settings::get("ads"), "fill=0.7");
    EXPECT_FALSE(Settings::getBool("analytics", true));
    EXPECT_EQ(ServiceSettings::gameId(), "7654321");
    // The bad line is reported with its file and line number, and the load still succeeds with the
    // lines around it.
    EXPECT_TRUE(Log::contains("settings.conf:4"));
    Settings::set("ads", "off");
    EXPECT_EQ(Settings::get("ads"), "off");
    // A failed load still drops what the earlier file supplied, so "ads.game_id" falls to the
    // caller's "none", while "ads", given through set(), stays "off".
    EXPECT_FALSE(Settings::load((dir_ / "missing.conf").string()));
    EXPECT_EQ(Settings::get("ads"), "off");
    EXPECT_EQ(Settings::get("ads.game_id", "none"), "none");
}
