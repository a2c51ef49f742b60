// The garage in its real scene, headless: the touch targets, buying, switching cars, the
// current-car event, quality, the camera's states and marker taps, the display circle; and
// the camera pan and the drive fly-in on their own.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "content/drive_content.h"
#include "content/menu_scenes.h"
#include "garage/CameraController.h"
#include "garage/CameraStartAnimation.h"
#include "garage/GaragePlayerScript.h"
#include "garage/camermovement.h"
#include "controls/InputManager.h"
#include "loading/AdditiveSceneManager.h"
#include "garage/MainMenuManager.h"
#include "menus/ChooseOnlineScript.h"
#include "menus/ChooseSceneScript.h"
#include "menus/SettingsPanel.h"
#include "platform/analytics.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/third_person_camera.h"
#include "platform/ui.h"
#include "services/AdsController.h"
#include "services/StatisticsUtil.h"
#include "state/CarData.h"
#include "state/GameData.h"
#include "state/GameManager.h"
#include "state/PlayerModel.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

// Shared helpers for tests that open the real garage scene and act on it by object name. They keep
// no state of their own: the hub, the driver and the camera are looked up again at every call, so
// they stay right after a test resets the engine and opens a second garage.
class GarageTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        registerContent();
    }
    // Apart from SetUp() because a test that calls Engine::reset() has to register the scenes and
    // cars again before it can open the garage.
    static void registerContent() {
        content::registerMenuScenes();
        content::registerDriveContent();
    }
    // The two frames after loading let the scene's components start. The driver is checked as well
    // as the hub, since the walking helpers use player() without a check.
    void openGarage() {
        loadNow("Garage");
        frames(2);
        ASSERT_NE(MainMenuManager::running(), nullptr);
        ASSERT_NE(player(), nullptr);
    }
    // Needs an open garage: the pointer is not checked here. player() does look first and gives
    // null when no garage is running.
    static MainMenuManager& hub() { return *MainMenuManager::running(); }
    static GaragePlayerScript* player() {
        GameObject* p = MainMenuManager::running() ? hub().person.get() : nullptr;
        return p ? p->getComponent<GaragePlayerScript>() : nullptr;
    }
    static CameraController& camera() { return *CameraController::Instance(); }
    // True only if the object and its parents are active, so a button on a hidden panel counts as
    // hidden. A name that is not found also gives false, so a misspelt name would pass an
    // EXPECT_FALSE.
    static bool active(const std::string& name) {
        GameObject* g = GameObject::find(name);
        return g && g->activeInHierarchy();
    }
    static std::string text(const std::string& name) {
        GameObject* g = GameObject::find(name);
        Text* t = g ? g->getComponent<Text>() : nullptr;
        // A missing text gives a marker with the name in it. It cannot be mistaken for a blank
        // label, and a failed comparison shows which object was not there.
        return t ? t->text() : "<no text " + name + ">";
    }
    // Hands the control's name straight to the input registry, without a pointer on the object.
    // Tests that care whether a control can really be touched use a pointer press instead.
    static void press(const std::string& name) {
        InputManager::registerTouch(name);
        frames(2);
    }
    /// Walks with `key` held until `done` holds (at most five seconds), a few steps more, and
    /// stands still.
    static bool walk(Key key, const std::function<bool()>& done) {
        Input::setKey(key, true);
        // 300 steps of 1/60 second are the five seconds. The result is kept from here, so the 12
        // further frames, which carry the driver clear of the circle's edge, do not change it. The
        // key is let go even when the goal was not reached.
        bool ok = Engine::runUntil(done, 300, 1.0f / 60.0f);
        frames(12);
        Input::setKey(key, false);
        frames(3);
        return ok;
    }
    static bool walkIntoCircle() {
        return walk(Key::W, [] { return player()->isInCirlce; });
    }
    static bool heard(const std::string& clip) {
        // Looks for a part of the clip's name, so a path or an ending around it does not matter.
        // It covers everything played since the last clearPlayed().
        for (const PlayedSound& s : Audio::played())
            if (s.clip.find(clip) != std::string::npos) return true;
        return false;
    }
    /// Whether the game reported `event` (by its name before the analytics prefix).
    static bool tracked(const std::string& event) {
        for (const std::string& e : Analytics::recorded())
            if (e == StatisticsUtil::eventName(event)) return true;
        return false;
    }
    static std::shared_ptr<CarData> car(const std::string& name) {
        return Vantori::GameData::instance()->getCarData(name);
    }
};

// ---- the touch targets ------------------------------------------------------------------------------------------

TEST_F(GarageTest, EveryTouchTargetOpensItsScreenOrSaysItIsComingSoon) {
    struct Case {
        const char* target;
        bool inCircle;           ///< pressed while standing in the display circle
        const char* opens;       ///< object shown afterwards ("" none)
        bool blocksRoom;         ///< GameManager::blockRaycast afterwards
        const char* message;     ///< the message line afterwards ("" none)
        const char* event;       ///< an analytics event sent ("" none)
        Enums::GameType gameType = Enums::GameType::Local;  ///< the next drive's game type afterwards
        bool online = false;     ///< GameManager::isOnline afterwards
    };
    // The arena, the lock icon and the ads switch open no screen: they answer with a message and
    // leave the room usable. Online sets isOnline but leaves the game type at Local; Traffic is
    // the one row that changes the type.
    const Case cases[] = {
        {"Start_Button", false, "World_Choice", true, "", "game_start_free"},
        {"Customize_Button", true, "Customize_Canvas", true, "", "menu_customize"},
        {"Police_Pursuit", false, "PolicePursuitType", true, "", ""},
        {"Traffic", false, "ChooseTrafficMenu", true, "", "", Enums::GameType::Traffic},
        {"Online_Button", false, "Choose_Online", true, "", "game_start_online", Enums::GameType::Local, true},
        {"Arena_Button", false, "", false, "The arena is coming soon", "game_start_arena"},
        {"Lock_Icon", false, "", false, "Buy this car to drive and customise it", ""},
        {"NoAds", false, "", false, "Ads are off", ""},
        {"Choose_Character_Button", false, "Garage_Loading", true, "", "Choose_Character_Button"},
        {"Garage_Settings", false, "Garage_Settings_Panel", true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // Every row gets a new engine and garage, so a panel opened by one target cannot hide or
        // block the next. The analytics record is cleared along with it, or an event from an
        // earlier row could satisfy this one.
        Engine::reset();
        Analytics::clearRecorded();
        registerContent();
        openGarage();
        if (c.inCircle) {
            ASSERT_TRUE(walkIntoCircle());
        }
        press(c.target);
        // The first character tells whether the row names an object; if not, there is nothing to
        // look for and the check is skipped.
        if (*c.opens) {
            EXPECT_TRUE(active(c.opens));
        }
        EXPECT_EQ(GameManager::Instance().blockRaycast, c.blocksRoom);
        if (*c.message) {
            EXPECT_TRUE(active("Message_Panel"));
            EXPECT_EQ(text("Message_Text"), c.message);
        } else {
            // A row without a message also demands that none appears, so a target that opens its
            // screen and still says "coming soon" fails.
            EXPECT_FALSE(active("Message_Panel"));
        }
        if (*c.event) {
            EXPECT_TRUE(tracked(c.event));
        }
        // A mode that is not built changes no state of the next drive.
        EXPECT_EQ(GameManager::Instance().gameType, c.gameType);
        EXPECT_EQ(GameManager::Instance().isOnline, c.online);
    }
}

TEST_F(GarageTest, StartOfModeTrackingNamesTheSelectedCar) {
    openGarage();
    // Cleared after the garage has opened, since the whole record is compared below, order
    // included: first the mode, then the car. An event sent by the opening would otherwise count.
    Analytics::clearRecorded();
    press("Start_Button");
    const std::vector<std::string> expected{StatisticsUtil::eventName("game_start_free"),
                                            StatisticsUtil::eventName("select_car_Jeep Wrangler")};
    EXPECT_EQ(Analytics::recorded(), expected);
}

TEST_F(GarageTest, NoAdsTurnsAdsOffAndStoresItForTheNextGarage) {
    openGarage();
    ASSERT_TRUE(AdsController::adsTurnedOn());
    press("NoAds");
    EXPECT_FALSE(AdsController::adsTurnedOn());
    // The switch is stored as text, not as a number, and the next garage reads the same key.
    EXPECT_EQ(Prefs::getString("AdsOn"), "false");
    // A later start of the game reads the switch when the garage opens.
    Engine::reset();
    // The reset puts the switch in memory back to on while the stored "false" remains. So when the
    // ads are off again below, it is the opening of the garage that read the store.
    ASSERT_TRUE(AdsController::adsTurnedOn());
    registerContent();
    openGarage();
    EXPECT_FALSE(AdsController::adsTurnedOn());
}

TEST_F(GarageTest, APanelOverTheRoomHidesTheRoomsControlsAndItsBackBringsThemBack) {
    struct Case {
        std::vector<const char*> open;  ///< tapped in turn to open the panel
        const char* panel;
        std::vector<const char*> back;  ///< the panel's way back, tapped in turn
    };
    // PolicePursuitStart lies two panels deep: "Police_Pursuit" and then "Play" open it, and
    // "BackPursuit" and then "Back" lead out again. The other panels are one step in and one step
    // out.
    const Case cases[] = {
        {{"Start_Button"}, "World_Choice", {"BackScene"}},
        {{"Online_Button"}, "Choose_Online", {"BackOnline"}},
        {{"Garage_Settings"}, "Garage_Settings_Panel", {"Garage_Settings_Back"}},
        {{"Police_Pursuit"}, "PolicePursuitType", {"Back"}},
        {{"Police_Pursuit", "Play"}, "PolicePursuitStart", {"BackPursuit", "Back"}},
        {{"Traffic"}, "ChooseTrafficMenu", {"BackTraffic"}},
    };
    const char* roomControls[] = {"Start_Button", "Online_Button", "Choose_Character_Button", "Garage_Settings", "NoAds",
                                  "Walk_Joystick"};
    // Presses with a pointer on the object itself, as a finger would, and lets go two frames
    // later. Both halves need frames of their own for the controls to react.
    auto tap = [](const char* name) {
        GameObject* g = GameObject::find(name);
        ASSERT_NE(g, nullptr) << name;
        Pointer::press(*g, 0);
        frames(2);
        Pointer::release(0);
        frames(2);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        Engine::reset();
        // The stored car and the ads switch outlive Engine::reset(). Without this a case could
        // open on the car the last one left, and the arrow below would show a different one.
        Prefs::deleteAll();
        registerContent();
        openGarage();
        // In the circle with a car not owned yet shown: the car panel and its lock panel.
        ASSERT_TRUE(walkIntoCircle());
        tap("Right_Arrow");
        ASSERT_TRUE(active("Change_Cars_UI"));
        ASSERT_TRUE(active("Lock"));
        // Remembered to show at the end that Q, pressed while the panel covers the room, did not
        // step to another car.
        const int shownCar = hub().carIndex;
        for (const char* name : c.open) tap(name);
        ASSERT_TRUE(active(c.panel));
        for (const char* name : roomControls) EXPECT_FALSE(active(name)) << name;
        // Nothing of them shows through the panel's dimmed backdrop.
        EXPECT_FALSE(active("Change_Cars_UI"));
        EXPECT_FALSE(active("Lock"));
        // The room's keys rest while the panel covers it: K would leave for the driver screen,
        // N switch the ads off, G open the settings over the panel, Q change the car.
        for (Key k : {Key::K, Key::N, Key::G, Key::Q}) {
            // Held for two frames and released for two, the same as in the test of the keys
            // themselves, where this is long enough for each key to work. A key that does nothing
            // here is therefore being held back.
            Input::setKey(k, true);
            frames(2);
            Input::setKey(k, false);
            frames(2);
        }
        EXPECT_FALSE(active("Garage_Loading"));
        // After the store was emptied the entry may be missing altogether, so the check is that it
        // is not "false" and not that it reads "true".
        EXPECT_NE(Prefs::getString("AdsOn"), "false");
        // Left out for the settings, where the panel is open anyway and G could not be told from
        // the tap that opened it.
        if (std::string(c.panel) != "Garage_Settings_Panel") {
            EXPECT_FALSE(active("Garage_Settings_Panel"));
        }
        EXPECT_TRUE(GameManager::Instance().blockRaycast) << "the driver walks behind the panel";
        for (std::size_t i = 0; i < c.back.size(); ++i) {
            tap(c.back[i]);
            // A step back to another panel still covers the room.
            if (i + 1 < c.back.size()) {
                // Checked between two steps only. Going back from PolicePursuitStart to
                // PolicePursuitType must not free the room for a moment, while the last step must.
                EXPECT_TRUE(GameManager::Instance().blockRaycast) << c.back[i];
            }
        }
        EXPECT_FALSE(active(c.panel));
        for (const char* name : roomControls) EXPECT_TRUE(active(name)) << name;
        EXPECT_TRUE(active("Change_Cars_UI"));
        EXPECT_TRUE(active("Lock"));
        EXPECT_EQ(hub().carIndex, shownCar);
        EXPECT_FALSE(GameManager::Instance().blockRaycast);
        EXPECT_FALSE(GameManager::Instance().isOnline);
        // The driver screen loads over several frames, so the scene is checked once more at the
        // end: a load begun by K would show here even if its loading cover had been missed.
        EXPECT_EQ(SceneManager::activeScene()->name(), "Garage");
    }
}

TEST_F(GarageTest, TheGaragesPanelsAreTheMenusScreensAndTheOnlineVideoIsTheAdsRewardedVideo) {
    openGarage();
    // The panels are taken from the hub's own references and then compared by name, which proves
    // that the hub is wired to these objects and not merely that they exist in the scene.
    GameObject* world = hub().chooseSceneCanvas.get();
    GameObject* online = hub().chooseOnline.get();
    GameObject* settings = hub().settingsCanvas.get();
    ASSERT_TRUE(world && online && settings);
    EXPECT_EQ(world->name(), "World_Choice");
    EXPECT_EQ(online->name(), "Choose_Online");
    EXPECT_EQ(settings->name(), "Garage_Settings_Panel");
    EXPECT_NE(world->getComponent<ChooseSceneScript>(), nullptr);
    EXPECT_NE(settings->getComponent<SettingsPanel>(), nullptr);
    auto* entry = online->getComponent<ChooseOnlineScript>();
    ASSERT_NE(entry, nullptr);
    // Both are callable members that somebody has to fill in. Calling an empty std::function
    // throws, so they are checked before use.
    ASSERT_TRUE(entry->isRewardedReady && entry->showRewarded);
    // No ads service in this test: the ads controller has no video, and the entry says the same.
    EXPECT_FALSE(AdsController::isRewardedInterstitialReady());
    EXPECT_FALSE(entry->isRewardedReady());
    std::vector<std::string> outcomes;
    // The outcome comes through a callback, and the vector shows that it comes exactly once. A
    // request without a video still has to answer, or the online entry would wait for a result for
    // ever.
    entry->showRewarded([&](const std::string& o) { outcomes.push_back(o); }, "unknown");
    frames(2);
    EXPECT_EQ(outcomes, std::vector<std::string>{"failed"});
    EXPECT_TRUE(tracked(AnalyticsEvents::ovex_ad_rewarded_not_ready));
}

TEST_F(GarageTest, StartingAFreeDriveReportsTheWorldAndAsksForTheStartInterstitial) {
    openGarage();
    Analytics::clearRecorded();
    press("Start_Button");
    // One step to the right moves the choice to San Francisco, which the event below names. The
    // step shows that the world on display is reported and not simply the first one.
    press("RightScene");
    press("StartGame");
    EXPECT_TRUE(tracked(std::string(AnalyticsEvents::select_world_) + "SanFrancisco"));
    EXPECT_TRUE(tracked(std::string(AnalyticsEvents::ovex_ad_placement_) + "start_game"));
    EXPECT_TRUE(active("Garage_Loading"));
    // The loading cover appears first and the drive scene follows later, so the scene is waited
    // for, up to 600 frames.
    ASSERT_TRUE(Engine::runUntil([] { return SceneManager::activeScene()->name() == "game"; }, 600));
}

TEST_F(GarageTest, TheCharacterButtonLoadsTheCharacterScreen) {
    openGarage();
    press("Choose_Character_Button");
    ASSERT_TRUE(Engine::runUntil([] { return SceneManager::activeScene()->name() == "ChooseCharacter"; }, 600));
}

// ---- keys and gamepad ---------------------------------------------------------------------------------------------

TEST_F(GarageTest, EveryGarageControlHasAKey) {
    struct Case {
        Key key;
        bool inCircle;
        // Asked after the key is up again, so it must be something that lasts, such as an open
        // panel, a stored value or the car's index. With six cars, Q from car 0 wraps round to 5.
        std::function<bool()> done;  ///< what the key did
    };
    const Case cases[] = {
        {Key::Enter, false, [] { return active("World_Choice"); }},
        {Key::P, false, [] { return active("PolicePursuitType"); }},
        {Key::T, false, [] { return active("ChooseTrafficMenu"); }},
        {Key::O, false, [] { return active("Choose_Online"); }},
        {Key::G, false, [] { return active("Garage_Settings_Panel"); }},
        {Key::R, false, [] { return text("Message_Text") == "The arena is coming soon"; }},
        {Key::N, false, [] { return Prefs::getString("AdsOn") == "false"; }},
        {Key::K, false, [] { return active("Garage_Loading"); }},
        {Key::E, true, [] { return hub().carIndex == 1; }},
        {Key::Q, true, [] { return hub().carIndex == 5; }},
        {Key::C, true, [] { return active("Customize_Canvas"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(keyName(c.key));
        Engine::reset();
        // N stores "false" for the ads and the arrows store a car. Both would survive into the
        // next case, where N could then pass without doing anything.
        Prefs::deleteAll();
        registerContent();
        openGarage();
        if (c.inCircle) {
            ASSERT_TRUE(walkIntoCircle());
        }
        Input::setKey(c.key, true);
        frames(2);
        Input::setKey(c.key, false);
        frames(2);
        EXPECT_TRUE(c.done());
    }
    // B buys the car shown (E: the next one, 15000$).
    Engine::reset();
    Prefs::deleteAll();
    registerContent();
    openGarage();
    ASSERT_TRUE(walkIntoCircle());
    for (Key k : {Key::E, Key::B}) {
        Input::setKey(k, true);
        frames(2);
        Input::setKey(k, false);
        frames(2);
    }
    EXPECT_TRUE(car("Pica Hatch")->isBoughtVehicle());
    // A new store starts with 50000$, and 50000 - 15000 leaves 35000.
    EXPECT_EQ(PlayerModel::instance().money(), 35000);
}

TEST_F(GarageTest, TheGamepadsFocusReachesEveryControlOnScreen) {
    openGarage();
    ASSERT_TRUE(walkIntoCircle());
    std::set<std::string> reached;
    // 40 steps are more than there are controls to visit, so the focus passes each at least once
    // wherever it begins. The set drops the repeats.
    for (int i = 0; i < 40; ++i) {
        Ui::navigate(MoveDirection::Next);
        if (Selectable* f = Ui::focused()) reached.insert(f->gameObject().name());
    }
    for (const char* name : {"Start_Button", "Police_Pursuit", "Traffic", "Online_Button", "Arena_Button",
                             "Choose_Character_Button", "Garage_Settings", "NoAds", "Left_Arrow", "Right_Arrow", "Customize_Button"})
        EXPECT_TRUE(reached.count(name)) << name;
    // The arguments are the car to leave and the car to show. Clearing the set afterwards makes
    // the second round prove by itself that the lock panel's controls can be reached.
    hub().setActiveCar(0, 1);  // a car not owned: its lock panel
    reached.clear();
    for (int i = 0; i < 40; ++i) {
        Ui::navigate(MoveDirection::Next);
        if (Selectable* f = Ui::focused()) reached.insert(f->gameObject().name());
    }
    for (const char* name : {"Buy_Button", "Lock_Icon"}) EXPECT_TRUE(reached.count(name)) << name;
    // The slide area is there for dragging and has nothing to press, so the focus must pass it by.
    EXPECT_FALSE(reached.count("OrbitCameraSlide"));
}

// ---- buying -----------------------------------------------------------------------------------------------------

TEST_F(GarageTest, BuyingTakesThePriceOnceOrRefusesWithAMessage) {
    struct Case {
        int money;
        bool bought;
        int moneyAfter;
        const char* message;
    };
    // The second car, "Pica Hatch", costs 15000$.
    const Case cases[] = {
        {15000, true, 0, "Pica Hatch is yours!"},
        {40000, true, 25000, "Pica Hatch is yours!"},
        {14999, false, 14999, "Not enough money: 1$ short"},
        {0, false, 0, "Not enough money: 15000$ short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.money);
        Engine::reset();
        Prefs::deleteAll();
        registerContent();
        // Set before the garage opens, so the first label already shows this amount.
        PlayerModel::instance().setMoney(c.money);
        openGarage();
        ASSERT_TRUE(walkIntoCircle());
        press("Right_Arrow");
        ASSERT_EQ(text("CarName_Text"), "Pica Hatch");
        ASSERT_TRUE(active("Lock"));
        // The arrow makes a sound too, perhaps; clearing here leaves the sounds of the buy button
        // alone for the check of the failing click.
        Audio::clearPlayed();
        press("Buy_Button");
        EXPECT_EQ(car("Pica Hatch")->isBoughtVehicle(), c.bought);
        EXPECT_EQ(PlayerModel::instance().money(), c.moneyAfter);
        EXPECT_EQ(text("Message_Text"), c.message);
        EXPECT_EQ(text("Money_Text"), MainMenuManager::moneyText(c.moneyAfter));
        // Ownership shows in three places that must change together: the lock goes, the customise
        // button comes and the price is blanked. After a refusal all three stay as they were.
        EXPECT_EQ(active("Lock"), !c.bought);
        EXPECT_EQ(active("Customize_Button"), c.bought);
        EXPECT_EQ(text("CarPrice_Text"), c.bought ? "" : "15000$");
        EXPECT_EQ(heard("button_click_fail"), !c.bought);
        // Pressing again never takes the money twice.
        press("Buy_Button");
        // With 40000$ the second press must leave 25000$ and not 10000$, although another 15000$
        // could be paid. After a refusal the amount also stays the same.
        EXPECT_EQ(PlayerModel::instance().money(), c.moneyAfter);
    }
}

TEST_F(GarageTest, ABoughtCarStaysOwnedAfterARestart) {
    const std::string store = (dir_ / "prefs.db").string();
    PlayerModel::instance().setMoney(20000);
    openGarage();
    ASSERT_TRUE(walkIntoCircle());
    press("Right_Arrow");
    press("Buy_Button");
    ASSERT_TRUE(car("Pica Hatch")->isBoughtVehicle());

    // The game ends and starts again on the same save data.
    Engine::reset();
    Prefs::close();
    // Opening the same path again makes the next garage read what was written to the file. Values
    // kept only in memory would be lost between the close and this line.
    Prefs::open(store);
    registerContent();
    openGarage();
    // The garage opens on the car shown last, which is the one just bought. The money is 20000 -
    // 15000 = 5000.
    EXPECT_EQ(hub().carIndex, 1);
    EXPECT_EQ(PlayerModel::instance().money(), 5000);
    ASSERT_TRUE(walkIntoCircle());
    EXPECT_EQ(text("CarName_Text"), "Pica Hatch");
    EXPECT_FALSE(active("Lock"));
    EXPECT_TRUE(active("Owned_Badge"));
}

// ---- switching cars ---------------------------------------------------------------------------------------------

TEST_F(GarageTest, TheArrowsStepThroughTheCarsAndWrapAtBothEnds) {
    struct Case {
        int from;
        const char* arrow;
        int to;
        const char* car;
    };
    const Case cases[] = {
        {0, "Left_Arrow", 5, "Vortex R"},
        {5, "Right_Arrow", 0, "Jeep Wrangler"},
        {2, "Right_Arrow", 3, "Bison Pickup"},
        {2, "Left_Arrow", 1, "Pica Hatch"},
    };
    openGarage();
    ASSERT_TRUE(walkIntoCircle());
    ASSERT_EQ(hub().carsName.size(), 6u);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.arrow) + " from " + std::to_string(c.from));
        // The car on show is passed as the one to leave, so it is hidden before the case begins. A
        // wrong index here would leave two cars on the turntable and fail the check below.
        hub().setActiveCar(hub().carIndex, c.from);
        press(c.arrow);
        EXPECT_EQ(hub().carIndex, c.to);
        // The selection follows the car on display even when it is locked: "Bison Pickup" is
        // selected here without being owned.
        EXPECT_EQ(PlayerModel::instance().SelectedCar(), c.car);
        // The default of -1 is no valid index, so a missing entry cannot pass for car 0.
        EXPECT_EQ(Prefs::getInt("carMenuIndex", -1), c.to);
        EXPECT_EQ(text("CarName_Text"), c.car);
        // Only the shown car stands on the turntable; a car not owned shows its lock.
        for (int i = 0; i < 6; ++i) EXPECT_EQ(hub().cars[static_cast<std::size_t>(i)]->activeSelf(), i == c.to) << i;
        // On a new store car 0 is the one owned, so every other car shows the lock.
        EXPECT_EQ(active("Lock"), c.to != 0);
    }
}

TEST_F(GarageTest, EveryChangeOfTheCurrentCarIsAnnouncedAfterTheCarIsSelected) {
    openGarage();
    std::vector<std::string> seen;
    // Reads the selection at the moment of the call. If the event came before the car was
    // selected, the list would begin with "Jeep Wrangler" and lag one step behind throughout.
    hub().onCarChangedDelegate.subscribe([&seen] { seen.push_back(PlayerModel::instance().SelectedCar()); });
    ASSERT_TRUE(walkIntoCircle());
    press("Right_Arrow");
    press("Right_Arrow");
    press("Left_Arrow");
    const std::vector<std::string> expected{"Pica Hatch", "Sable Sedan", "Pica Hatch"};
    EXPECT_EQ(seen, expected);
    // The camera's target follows the current car.
    ASSERT_TRUE(camera().target);
    // The camera gets its target from the same change, so after the last step back it must look at
    // the second car again.
    EXPECT_EQ(camera().target->name(), "Pica Hatch");
}

TEST_F(GarageTest, AStoredCarWithoutDataFallsBackToTheDefaultCar) {
    Prefs::setString("selectedCar", "Old Removed Car");
    // Spoils the index as well as the name: 17 lies beyond the six cars, so neither value can lead
    // to a car and both have to fall back to the first.
    Prefs::setInt("carMenuIndex", 17);
    openGarage();
    EXPECT_EQ(hub().carIndex, 0);
    EXPECT_EQ(PlayerModel::instance().SelectedCar(), "Jeep Wrangler");
    EXPECT_TRUE(hub().cars[0]->activeSelf());
    EXPECT_TRUE(Log::contains("'Old Removed Car' has no car data"));
}

TEST_F(GarageTest, AShowroomCarWithoutATemplateSaysSoInsteadOfAnEmptySpot) {
    openGarage();
    // A save from a version with a car that this one lacks: the entry stays, its object does not.
    hub().carsName.push_back("Ghost Coupe");
    // The two lists share one index, so they must grow together. The empty reference is what a car
    // without an object looks like to the hub.
    hub().cars.push_back({});
    ASSERT_TRUE(walkIntoCircle());
    // From car 0 the left arrow wraps to the last entry, now index 6, so the wrap follows the
    // list's real length.
    press("Left_Arrow");
    EXPECT_EQ(hub().carIndex, 6);
    EXPECT_TRUE(active("Missing_Car"));
    EXPECT_FALSE(active("Lock"));
    EXPECT_FALSE(active("Customize_Button"));
    EXPECT_EQ(PlayerModel::instance().SelectedCar(), "Jeep Wrangler");  // a drive still gets a car
    press("Buy_Button");
    // The starting 50000$ are untouched: buying does nothing while the entry has no car to sell.
    EXPECT_EQ(PlayerModel::instance().money(), 50000);
    press("Right_Arrow");
    EXPECT_FALSE(active("Missing_Car"));
}

// ---- quality ----------------------------------------------------------------------------------------------------

TEST_F(GarageTest, QualityValuesPickTheirClassAndUltraTakesTheHighest) {
    struct Case {
        int stored;
        int classIndex;
        int engineLevel;
    };
    // Below 2 the lowest class is used and from 3 upwards the highest, so 9 and -3 are held to the
    // ends. Class and engine level differ: class 1 sets level 2 and class 2 sets level 3, and
    // level 1 is never set.
    const Case cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 2}, {3, 2, 3}, {4, 2, 3}, {5, 2, 3}, {9, 2, 3}, {-3, 0, 0}};
    openGarage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        auto q = static_cast<Enums::Quality>(c.stored);
        EXPECT_EQ(MainMenuManager::qualityFactoryIndex(q), c.classIndex);
        hub().setQuality(q);
        // The value is kept as it was given, even -3 or 9; the limits apply only to the class and
        // the level derived from it.
        EXPECT_EQ(GameManager::Instance().gameQuality, q);
        EXPECT_EQ(QualitySettings::qualityLevel(), c.engineLevel);
    }
}

TEST_F(GarageTest, TheGarageAppliesTheStoredQualityWhenItOpens) {
    // Stored before the garage opens, because it is the opening that applies it.
    Prefs::setInt("quality", 3);
    openGarage();
    EXPECT_EQ(QualitySettings::qualityLevel(), 3);
    EXPECT_EQ(GameManager::Instance().gameQuality, Enums::Quality::High);
}

TEST_F(GarageTest, CustomisingSwitchesPostProcessingOnAtHighAndUltraOnly) {
    struct Case {
        Enums::Quality quality;
        bool post;
    };
    const Case cases[] = {{Enums::Quality::Low, false},
                          {Enums::Quality::Medium, false},
                          {Enums::Quality::High, true},
                          {Enums::Quality::Ultra, true}};
    openGarage();
    ASSERT_TRUE(walkIntoCircle());
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.quality));
        // Writes the field directly without applying a quality, since the customise view looks at
        // it when it opens.
        GameManager::Instance().gameQuality = c.quality;
        press("Customize_Button");
        ASSERT_TRUE(active("Customize_Canvas"));
        EXPECT_EQ(camera().postProcessVolume->enabled(), c.post);
        EXPECT_EQ(camera().postProcessLayer->enabled(), c.post);
        ASSERT_TRUE(camera().target);
        EXPECT_EQ(camera().target->name(), "Jeep Wrangler");
        press("Customize_Back");
        EXPECT_FALSE(active("Customize_Canvas"));
        // Going back switches both off whatever the quality. The next case thus starts from off,
        // and a High case cannot lend its effect to the one after it.
        EXPECT_FALSE(camera().postProcessVolume->enabled());
        EXPECT_FALSE(camera().postProcessLayer->enabled());
        EXPECT_FALSE(GameManager::Instance().blockRaycast);
    }
}

// ---- the garage camera ------------------------------------------------------------------------------------------

TEST_F(GarageTest, TheCameraGoesFromBehindTheDriverToTheCustomiseViewAndBack) {
    openGarage();
    CameraController& cam = camera();
    // Default: the follow camera carries it, 0.8 m up.
    EXPECT_TRUE(cam.thirdPersonCamera->enabled());
    // The position is local: the follow camera moves the parent and the camera keeps its fixed
    // place in it. That is why the same exact value can be demanded again after the way back.
    EXPECT_TRUE(cam.transform().localPosition() == Vec3(0, 0.8f, 0));
    Vec3 behind = cam.transform().position();
    EXPECT_LT(behind.z, hub().person->transform().position().z);

    // Glide: the follow camera lets go; the camera arrives at the point and the glide ends.
    ASSERT_TRUE(walkIntoCircle());
    press("Customize_Button");
    EXPECT_FALSE(cam.thirdPersonCamera->enabled());
    ASSERT_TRUE(cam.goToTransform);
    EXPECT_EQ(cam.goToTransform->name(), "Customize_Camera_Point");
    EXPECT_TRUE(cam.isGliding());
    // The glide ends by itself on arrival; 1200 frames are a generous limit. The target is kept
    // after that, so the distance to it can still be measured.
    ASSERT_TRUE(Engine::runUntil([&] { return !cam.isGliding(); }, 1200));
    EXPECT_LT(Vec3::distance(cam.transform().position(), cam.goToTransform->transform().position()), 1e-3f);

    // Orbit: a drag on the slide area turns the camera around the car and calls off any glide.
    Vec3 centre = cam.target->transform().position() + Vec3{0, cam.lookHeight, 0};
    // Starts a new glide on purpose, so that the drag below has one to call off.
    cam.callChangeCameraPositionCorutine(cam.cameraHolder.get());
    GameObject* slide = GameObject::find("OrbitCameraSlide");
    ASSERT_NE(slide, nullptr);
    Vec2 at = slide->getComponent<RectTransform>()->screenRect().center();
    float around = cam.input.x;
    // The press on the slide and the touch list both describe finger 0. The press tells the slide
    // that it is held, and the touches carry the movement, so both are given and later both are
    // ended.
    Input::setTouches({Touch{0, at, {}, TouchPhase::Began}});
    Pointer::press(*slide, 0, at);
    frames(1);
    for (int i = 1; i <= 10; ++i) {
        // Moves 12 pixels to the right per frame, 120 in all. Position and delta are kept in step,
        // as a real finger would report them.
        Input::setTouches({Touch{0, at + Vec2{12.0f * static_cast<float>(i), 0}, {12, 0}, TouchPhase::Moved}});
        frames(1);
    }
    Pointer::release(0);
    Input::setTouches({});
    frames(1);
    EXPECT_FALSE(cam.goToTransform);
    EXPECT_FALSE(cam.isGliding());
    EXPECT_GT(cam.input.x, around) << "a drag to the right turns the view around the car";
    // An orbit changes the angle and not the radius: the camera stays at its set distance from the
    // point lookHeight above the car's origin.
    EXPECT_NEAR(Vec3::distance(cam.transform().position(), centre), cam.distance, 1e-3f);
    EXPECT_GT(cam.transform().position().y, 0.2f) << "the orbit stays above the floor";

    // Back: behind the driver again.
    press("Customize_Back");
    EXPECT_TRUE(cam.thirdPersonCamera->enabled());
    EXPECT_FALSE(cam.goToTransform);
    EXPECT_TRUE(cam.transform().localPosition() == Vec3(0, 0.8f, 0));
    EXPECT_TRUE(cam.transform().localRotation() == Quat());
}

TEST_F(GarageTest, TheOrbitsVerticalInputStaysWithinItsLimits) {
    GameObject& carObject = GameObject::create("Car");
    carObject.transform().setPosition({2, 0, 5});
    GameObject& camObject = GameObject::create("Cam");
    auto& cam = camObject.addComponent<CameraController>();
    cam.target = Ref<GameObject>(carObject);
    GameObject& point = GameObject::create("Point");
    point.transform().setPosition({9, 9, 9});
    // A glide is under way when the first orbitBy() arrives, so the check after the loop shows
    // that orbiting ends it.
    cam.callChangeCameraPositionCorutine(&point);
    // The vertical step counts eightfold: 10 would add 80 and stops at 15, 1000 stays there, -3
    // leads to 15 - 24 = -9, -5000 stops at -35 and 0.5 ends at -35 + 4 = -31. Both limits are
    // reached, and the way back from them works at once.
    for (float dy : {10.0f, 1000.0f, -3.0f, -5000.0f, 0.5f}) {
        cam.orbitBy({1, dy});
        EXPECT_GE(cam.input.y, -35.0f);
        EXPECT_LE(cam.input.y, 15.0f);
        // 3 is the distance a new camera starts with. It is measured to the car's own position, as
        // no look height is set here.
        EXPECT_NEAR(Vec3::distance(cam.transform().position(), carObject.transform().position()), 3.0f, 1e-3f);
    }
    EXPECT_FLOAT_EQ(cam.input.y, -35.0f + 0.5f * 8.0f);
    EXPECT_FALSE(cam.goToTransform);
    // Without a target nothing moves.
    cam.target.reset();
    Vec3 before = cam.transform().position();
    cam.orbitBy({5, 5});
    EXPECT_TRUE(cam.transform().position() == before);
}

TEST_F(GarageTest, AMarkerOpensOnlyWhenPressedAndReleasedOnIt) {
    openGarage();
    auto screenOf = [](const std::string& name) {
        GameObject* g = GameObject::find(name);
        // Worked out anew at each call, so it is right wherever the camera stands. A z above 0
        // means that the marker is in front of the camera; behind it the screen point would be
        // meaningless.
        Vec3 s = Camera::main()->worldToScreenPoint(g->transform().position());
        EXPECT_GT(s.z, 0.0f) << name << " is in view";
        return Vec2{s.x, s.y};
    };
    auto pointer = [](Vec2 at, bool down) {
        Input::setMousePosition(at);
        Input::setMouseButton(0, down);
        frames(1);
    };
    // Down on one marker, up on another: nothing opens.
    pointer(screenOf("Wheels_customize"), true);
    // Pressing stores the marker's name, and the release compares with it. "NONE" stands for no
    // marker held, and a release elsewhere returns to it without opening a page.
    EXPECT_EQ(camera().customizeMenuName, "Wheels_customize");
    pointer(screenOf("Paint_customize"), false);
    frames(1);
    EXPECT_EQ(camera().customizeMenuName, "NONE");
    EXPECT_FALSE(active("Customize_Canvas"));
    // Down and up on the same one: its page (the customise view) opens.
    pointer(screenOf("Paint_customize"), true);
    pointer(screenOf("Paint_customize"), false);
    frames(1);
    EXPECT_TRUE(active("Customize_Canvas"));
}

// ---- the display circle -----------------------------------------------------------------------------------------

TEST_F(GarageTest, TheCarPanelShowsWhileTheDriverStandsInTheCircle) {
    openGarage();
    EXPECT_FALSE(player()->isInCirlce);
    EXPECT_FALSE(active("Change_Cars_UI"));
    EXPECT_TRUE(active("Circle_Hint"));

    ASSERT_TRUE(walkIntoCircle());
    EXPECT_TRUE(active("Change_Cars_UI"));
    EXPECT_FALSE(active("Circle_Hint"));

    // The joystick pressed in the circle hides the panel; let go, it shows again.
    hub().setActiveCar(0, 2);
    // Calls the joystick's shared listeners directly, as the stick does when it is touched. The
    // car was switched to a locked one just before, so there is a lock to hide and bring back.
    Joystick::pointerDownListeners().invoke();
    EXPECT_FALSE(active("Change_Cars_UI"));
    EXPECT_FALSE(active("Lock"));
    Joystick::pointerUpListeners().invoke();
    EXPECT_TRUE(active("Change_Cars_UI"));
    EXPECT_TRUE(active("Lock"));

    // Out of the circle: the panel and the lock go.
    ASSERT_TRUE(walk(Key::S, [] { return !player()->isInCirlce; }));
    EXPECT_FALSE(active("Change_Cars_UI"));
    EXPECT_FALSE(active("Lock"));
    EXPECT_TRUE(active("Circle_Hint"));
}

TEST_F(GarageTest, TheDriverDoesNotWalkWhileAScreenCoversTheRoom) {
    openGarage();
    press("Start_Button");
    // Compared exactly after a full second of the key held down, so even a slight drift would
    // fail.
    Vec3 before = hub().person->transform().position();
    Input::setKey(Key::W, true);
    frames(60);
    Input::setKey(Key::W, false);
    EXPECT_TRUE(hub().person->transform().position() == before);
}

TEST_F(GarageTest, TheJoystickListenersAreClearedWhenTheDriverGoes) {
    openGarage();
    EXPECT_EQ(Joystick::pointerUpListeners().listenerCount(), 1);
    EXPECT_EQ(Joystick::pointerDownListeners().listenerCount(), 1);
    // The listener lists belong to the joystick class and outlive the driver. Switching him off
    // has to take his entries out, or a later touch would call into an object that is gone, and
    // every new garage would add one more.
    hub().person->setActive(false);
    EXPECT_EQ(Joystick::pointerUpListeners().listenerCount(), 0);
    EXPECT_EQ(Joystick::pointerDownListeners().listenerCount(), 0);
}

// ---- the pan ----------------------------------------------------------------------------------------------------

TEST_F(GarageTest, ThePanKeepsItsHeightAndStaysWithinItsLimits) {
    GameObject& camObject = GameObject::create("Pan_Camera");
    camObject.transform().setPosition({0, 6, 0});
    camObject.transform().setEulerAngles({90, 0, 0});  // looking down: a drag up the screen moves along z
    Camera& cam = camObject.addComponent<Camera>();
    auto& pan = camObject.addComponent<camermovement>();
    pan.camera = Ref<Camera>(cam);
    // Limits for z, the axis along which this camera's drag moves it; x is not checked in this
    // test.
    pan.rectLimitMinMax = {-4, 4};

    auto drag = [&](Vec2 from, Vec2 step, int steps) {
        Input::setTouches({Touch{0, from, {}, TouchPhase::Began}});
        frames(1);
        for (int i = 1; i <= steps; ++i) {
            // Every step reports the new position together with the movement since the last one.
            // The limits and the height are checked after each frame and not just at the end, so
            // overshooting and springing back would fail too.
            Input::setTouches({Touch{0, from + step * static_cast<float>(i), step, TouchPhase::Moved}});
            frames(1);
            Vec3 p = camObject.transform().position();
            ASSERT_GE(p.z, -4.0f);
            ASSERT_LE(p.z, 4.0f);
            ASSERT_FLOAT_EQ(p.y, 6.0f);
        }
        Input::setTouches({});
    };
    drag({640, 100}, {0, 12}, 48);
    float z = camObject.transform().position().z;
    EXPECT_LT(z, -0.3f) << "dragging up the screen pulls the view back";
    // One drag covers 48 × 12 = 576 pixels and need not reach the limit, so it is repeated until z
    // is 4, at most 40 times. A pan that never gets there fails in the check that follows.
    for (int i = 0; i < 40 && camObject.transform().position().z < 4.0f; ++i) drag({640, 700}, {0, -12}, 48);
    EXPECT_FLOAT_EQ(camObject.transform().position().z, 4.0f) << "held at the limit";
    // After the finger lifts the pan glides to rest.
    frames(600);
    // Ten seconds after the last drag the glide has to be over: ten more frames may move the
    // camera by less than a millimetre.
    Vec3 rest = camObject.transform().position();
    frames(10);
    EXPECT_LT(Vec3::distance(camObject.transform().position(), rest), 1e-3f);
    // A camera that may not react ignores the finger.
    pan.isCanReact = false;
    *camermovement::deltaTouchPosition = {};
    // The shared movement was cleared just before, so nothing is left over from the earlier drags.
    // If the camera moved now, it would be because of this finger.
    drag({640, 100}, {0, 25}, 10);
    EXPECT_LT(Vec3::distance(camObject.transform().position(), rest), 1e-3f);
}

// ---- the fly-in -------------------------------------------------------------------------------------------------

class FlyInTest : public GarageTest {
protected:
    /// A free-drive world with its start and fly-in points, a world loader that reports the
    /// world loaded, and the drive camera with the fly-in.
    Vantori::Camera::CameraStartAnimation* openWorld(Enums::GameType type) {
        // Set before the world loads and the camera is made, because the fly-in decides by the
        // game type whether it stays.
        GameManager::Instance().gameType = type;
        loadNow("ModernCity");
        GameObject& loaderObject = GameObject::create("Loader");
        // The loader stays inactive so that it does not start loading a world itself. The fly-in
        // needs just its canStart flag, which is set by hand.
        loaderObject.setActive(false);
        auto& loader = loaderObject.addComponent<AdditiveSceneManager>();
        loader.canStart = true;
        GameManager::Instance().additiveSceneManager = Ref<AdditiveSceneManager>(loader);
        GameObject& cam = GameObject::create("Main Camera");
        cam.addComponent<Camera>();
        camera_ = Ref<GameObject>(cam);
        auto& fly = cam.addComponent<Vantori::Camera::CameraStartAnimation>();
        frames(1);
        // Searches for the component again after its first frame, as it may have removed itself.
        // Null therefore means that there is no fly-in, and the pointer is good only as long as
        // the fly-in lasts.
        return findObjectOfType<Vantori::Camera::CameraStartAnimation>() ? &fly : nullptr;
    }
    static Vec3 startPosition() { return GameObject::findWithTag("StartPosition")->transform().position(); }
    Ref<GameObject> camera_;
};

TEST_F(FlyInTest, TheFlyInPassesItsWaypointsAndEndsAtTheStart) {
    auto* fly = openWorld(Enums::GameType::Online);
    ASSERT_NE(fly, nullptr);
    GameObject* from = GameObject::findWithTag("CameraStartPosition");
    ASSERT_NE(from, nullptr);
    ASSERT_EQ(from->transform().childCount(), 3);
    std::vector<int> taken{fly->currentTargetIndex};
    bool ended = Engine::runUntil(
        [&] {
            auto* f = findObjectOfType<Vantori::Camera::CameraStartAnimation>();
            // Adds an index when it changes, so a waypoint that takes many frames counts once. The
            // null check comes first because the component is gone in the last round.
            if (f && f->currentTargetIndex != taken.back()) taken.push_back(f->currentTargetIndex);
            return f == nullptr;
        },
        1200);
    ASSERT_TRUE(ended);
    // 0, 1 and 2 are the three waypoints, and -1 marks the last leg to the start position. The
    // order also shows that no waypoint is skipped or visited twice.
    const std::vector<int> order{0, 1, 2, -1};
    EXPECT_EQ(taken, order);
    EXPECT_LT(Vec3::distance(camera_->transform().position(), startPosition()), 5.0f);
}

TEST_F(FlyInTest, TheFlyInStopsWhereItIsOnceThePlayersCarExists) {
    ASSERT_NE(openWorld(Enums::GameType::Arena), nullptr);
    frames(10);
    GameObject& car = GameObject::create("Local_Car");
    // The car's reference is what ends the flight. It is set after ten frames, while the camera is
    // still well on its way.
    GameManager::Instance().localVehicle = Ref<GameObject>(car);
    frames(1);
    Vec3 stopped = camera_->transform().position();
    // The position is taken one frame after the car appears and compared after a second one, by
    // which time the component must be gone and the camera still.
    frames(1);
    EXPECT_EQ(findObjectOfType<Vantori::Camera::CameraStartAnimation>(), nullptr);
    EXPECT_TRUE(camera_->transform().position() == stopped);
    // The full flight ends within 5 m of the start, so a greater distance proves that it was
    // broken off and did not just finish.
    EXPECT_GT(Vec3::distance(stopped, startPosition()), 5.0f);
}

TEST_F(FlyInTest, OutsideNetworkedDrivesTheFlyInRemovesItselfAtOnce) {
    for (Enums::GameType type : {Enums::GameType::Local, Enums::GameType::Pursuit, Enums::GameType::Traffic}) {
        SCOPED_TRACE(static_cast<int>(type));
        // Each call loads the world afresh, so the three types do not share a camera. The single
        // frame in openWorld() is all the time the fly-in has to go.
        EXPECT_EQ(openWorld(type), nullptr);
    }
}

}  // namespace
