// The police pursuit: the run's books (levels, bonuses, police counts, records, the level
// table's gaps), the director (countdown, death, distance, repair batches), the pickups (repair
// items, police damage, fuel and its refills, coins), the start and the screens, and the
// garage's pursuit screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "content/menu_scenes.h"
#include "drive/drive_fixture.h"
#include "hud/GameMenuManager.h"
#include "menus/ChoosePolicePursuit.h"
#include "pickups/Pickups.h"
#include "platform/analytics.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "pursuit/PolicePursuitManager.h"
#include "pursuit/PursuitScreens.h"
#include "pursuit/RealTimePursuitLevelsManager.h"
#include "services/StatisticsUtil.h"
#include "controls/ClickableItem.h"
#include "controls/Controls.h"
#include "state/GameLayers.h"
#include "state/Records.h"
#include "state/RecordsScript.h"
#include "state/TimerUtil.h"

using namespace engine;
using drive_testing::DriveTest;

namespace {

// Cases drive the game engine in one process: they write straight into the shared singletons (the
// run, the game manager, the player's profile), step frames, then read the same singletons and the
// scene objects found by name. The fixture puts a round-numbered level table and a flat world in
// place, and startPursuit carries a case through lights and flight to the chase. The table has to
// be there before the run's init, which copies its levels, and the difficulty has to be set before
// the scene loads. The garage cases add the real menu content on top, and the layout cases repeat
// two checks on several screen sizes.
constexpr const char* kWorld = "TestPursuitFlat";

/// How many of the analytics events recorded so far are `event`.
std::ptrdiff_t recordedCount(const std::string& event) {
    const auto& events = Analytics::recorded();
    return std::count(events.begin(), events.end(), event);
}

/// The event the ads controller sends for every ad asked for at `placement`.
std::string adPlacement(const std::string& placement) {
    return StatisticsUtil::eventName(AnalyticsEvents::ovex_ad_placement_ + placement);
}

/// The flat test world with what a pursuit needs besides: the repair holder's five positions
/// and a route round the start.
void buildPursuitWorld() {
    // The flat world comes first and supplies the ground, the car's start and two recovery points;
    // the holder and the route are additions to it.
    drive_testing::buildFlatWorld();
    GameObject& holder = GameObject::create("RepairHolder");
    // The holder carries its name as a tag too, because the repair case looks it up with
    // findWithTag.
    holder.setTag("RepairHolder");
    for (int i = 0; i < 5; ++i) {
        GameObject& p = GameObject::create("Repair_Position_" + std::to_string(i), holder.transform());
        // The positions stand in a row across the road at z 60, ten metres apart: i = 0 gives x =
        // -20, i = 2 gives 0 and i = 4 gives 20.
        p.transform().setPosition({static_cast<float>(i) * 10.0f - 20.0f, 0, 60});
    }
    GameObject& route = GameObject::create("Route");
    auto& c = route.addComponent<WaypointsContainer>();
    // The four corners are listed in driving order and make a rectangle 80 m wide and 160 m long.
    // Changing their order would make the route cross itself.
    for (Vec3 p : {Vec3{0, 0, 80}, Vec3{80, 0, 80}, Vec3{80, 0, -80}, Vec3{0, 0, -80}}) {
        GameObject& wp = GameObject::create("Waypoint", route.transform());
        wp.transform().setPosition(p);
        // Being a child of the route is not enough here: the container's own list of references
        // fixes which waypoints there are and in what order.
        c.waypoints.push_back(Ref<GameObject>(wp));
    }
}

/// A level table with round numbers: countdowns 10, 20, ... 70 s, bonuses 100, 200, ... 600.
std::shared_ptr<PursuitLevelData> table() {
    auto t = std::make_shared<PursuitLevelData>();
    CarPursuitLevel car;
    car.carName = drive_testing::kCar;
    // Seven countdowns go with six bonuses, because levels run from 0 to 6 and there are six steps
    // up between them. Level 0 gets 10 s, level 2 gets 30 s and level 6 gets 70 s; the expected
    // numbers in the cases below rest on these values.
    for (int i = 0; i <= 6; ++i) car.level.levelTimes.push_back(10.0f * static_cast<float>(i + 1));
    for (int i = 0; i < 6; ++i) car.level.moneyBonuses.push_back(100 * (i + 1));
    // push_back copies the entry, so the times and bonuses have to be filled in before this point.
    t->levels.push_back(car);
    // All the scene slots name the test world, so whichever slot a pursuit picks, the flat world
    // is the one that loads.
    t->scenes = {kWorld, kWorld, kWorld};
    return t;
}

// Common ground for the pursuit cases. The accessors look their object up at every call instead of
// keeping a pointer, so a case may reset the engine or load another scene and still reach the
// current objects.
class PursuitTest : public DriveTest {
protected:
    void SetUp() override {
        DriveTest::SetUp();
        // Cases may call init before any scene is loaded, so the table is registered here and not
        // by the world builder.
        Resources::putAsset(PursuitLevelData::resourcePath, table());
        SceneManager::registerScene(kWorld, buildPursuitWorld);
    }

    static PolicePursuitManager& run() { return PolicePursuitManager::Instance(); }

    /// A pursuit of `type` up to the moment the chase starts (the lights and the flight done).
    void startPursuit(Enums::PursuitType type = Enums::PursuitType::Easy) {
        // Type and mode are set before the load because the number of police cars at the start
        // follows from the difficulty: Easy begins with one, Hard with four.
        GameManager::Instance().setPursuitType(type);
        GameManager::Instance().gameType = Enums::GameType::Pursuit;
        // init puts the run back to level 0 with the first countdown, so a case that already
        // played one can start another.
        run().init();
        loadNow("game");
        // Frames are a sixtieth of a second, so the limit is twenty seconds of game time.
        // pursuitLevelTimer turns true when the start sequence is over, which makes it the signal
        // that the countdown and the chase are running.
        ASSERT_TRUE(Engine::runUntil([] { return GameManager::Instance().pursuitLevelTimer; }, 60 * 20))
            << "the chase never started";
        // The robots ram the standing car at once; the cases that end a run do so themselves.
        run().carHealth = 1e6f;
    }
    static GameObject* policeHolder() { return GameObject::find("PoliceHolder"); }
    // Robots are direct children of the holder, so its child count is the number of police cars.
    // The holder must exist, which holds once the pursuit has been loaded.
    static int policeCount() { return policeHolder()->transform().childCount(); }
    static GameObject& playerCarObject() { return car()->gameObject(); }
};

// ---- the books of a run ----------------------------------------------------------------------------

TEST_F(PursuitTest, ACarWithoutLevelsOrWithAShortTablePlaysWithTheDefaultLevels) {
    struct Case {
        const char* name;
        std::vector<float> times;
        std::vector<int> bonuses;
        bool entry;
    };
    const PursuitLevel d = PursuitLevel::defaultTable();
    // The rows cover a car missing from the table, an entry with empty lists, lists that stop
    // early and full lists. Only the last should be taken as it is.
    const Case cases[] = {
        {"no entry", {}, {}, false},
        {"empty entry", {}, {}, true},
        {"short", {5, 6, 7}, {1, 2}, true},
        {"complete", {1, 2, 3, 4, 5, 6, 7}, {10, 20, 30, 40, 50, 60}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = std::make_shared<PursuitLevelData>();
        if (c.entry) t->levels.push_back({drive_testing::kCar, {c.times, c.bonuses}});
        // The reset comes before the asset is put back, so each row's init starts from a fresh
        // engine and reads that row's table instead of the fixture's.
        Engine::reset();
        Resources::putAsset(PursuitLevelData::resourcePath, t);
        run().init();
        const PursuitLevel& got = run().currentPursuitLevel;
        ASSERT_EQ(got.levelTimes.size(), 7u);
        ASSERT_GE(got.moneyBonuses.size(), 6u);
        // Gaps are filled place by place, not by swapping the whole table. In the short row, times
        // 0 to 2 stay 5, 6 and 7 while times 3 to 6 come from the defaults; bonuses 0 and 1 stay 1
        // and 2 and the other four are defaults.
        for (std::size_t i = 0; i < 7; ++i)
            EXPECT_FLOAT_EQ(got.levelTimes[i], i < c.times.size() ? c.times[i] : d.levelTimes[i]) << i;
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(got.moneyBonuses[i], i < c.bonuses.size() ? c.bonuses[i] : d.moneyBonuses[i]) << i;
        EXPECT_FLOAT_EQ(run().timerTime, got.levelTimes[0]);
        // A whole run on it never reads past the table.
        for (int k = 0; k < 10; ++k) run().passedLevel();
        // Six of the ten passes climb from level 0 to 6 and the other four repeat the top.
        EXPECT_EQ(run().currentLevel, 6);
        // The log message is tied to a missing entry or too few times; the number of bonuses plays
        // no part in this expectation. The log is cleared after each row, since the complete row
        // expects no such message and would otherwise find an earlier one.
        EXPECT_EQ(Log::contains("default levels"), !c.entry || c.times.size() < 7);
        Log::clearRecent();
    }
}

// Follows eight passes on the round table from a profile of 1000. The third pass, for example,
// leaves level 2: 30 s join the 30 already credited to make 60, the new countdown is 40 s, and 300
// more brings the earnings to 600. From the seventh pass on the level stays 6, and each pass adds
// another 60 s and 600.
TEST_F(PursuitTest, PassingLevelsRisesToTheTopLevelThenRepeatsItPayingEachBonusOnce) {
    PlayerModel::instance().setMoney(1000);
    run().init();
    int raised = 0;
    // Counts how often the run announces a level.
    GameScript::enterNewLevelAction().subscribe([&] { ++raised; });
    struct Step {
        int level;
        float passedTime, timer;
        int earned, money;
    };
    // Pass k pays bonus k-1 (level 5's 600 at every pass from the top) and credits time k-1.
    const Step steps[] = {
        {1, 10, 20, 100, 1100},  {2, 30, 30, 300, 1300},   {3, 60, 40, 600, 1600},   {4, 100, 50, 1000, 2000},
        {5, 150, 60, 1500, 2500}, {6, 210, 70, 2100, 3100}, {6, 270, 70, 2700, 3700}, {6, 330, 70, 3300, 4300},
    };
    for (const Step& s : steps) {
        run().passedLevel();
        // The trace is labelled with the passed time because it differs in every row, while level
        // 6 occurs three times.
        SCOPED_TRACE(s.passedTime);
        EXPECT_EQ(run().currentLevel, s.level);
        EXPECT_FLOAT_EQ(run().passedTime, s.passedTime);
        EXPECT_FLOAT_EQ(run().timerTime, s.timer);
        EXPECT_EQ(run().earnedMoney, s.earned);
        EXPECT_EQ(PlayerModel::instance().money(), s.money) << "paid into the profile at once";
    }
    // Eight passes give eight announcements, so passing the top level again is announced too
    // although the level number no longer changes.
    EXPECT_EQ(raised, 8);
    // A second run in the same process starts afresh.
    run().carHealth = 40;
    run().passedDistance = 900;
    // The run object outlives a single pursuit, so init has to wipe what the last one left: here
    // level 6, earnings of 3300, 330 s, 900 m and a damaged car.
    run().init();
    EXPECT_EQ(run().currentLevel, 0);
    EXPECT_EQ(run().earnedMoney, 0);
    EXPECT_FLOAT_EQ(run().passedTime, 0);
    EXPECT_FLOAT_EQ(run().passedDistance, 0);
    EXPECT_FLOAT_EQ(run().carHealth, 100);
}

// The expected counts follow level + 1 on Easy, 2 x level + 1 on Normal and 3 x level + 4 on Hard.
// Normal at level 3 gives 7 and Hard at level 6 gives 22.
TEST_F(PursuitTest, PoliceCountsByDifficultyAndLevel) {
    struct Case {
        Enums::PursuitType type;
        int level, cars;
    };
    const Case cases[] = {{Enums::PursuitType::Easy, 0, 1},   {Enums::PursuitType::Easy, 6, 7},
                          {Enums::PursuitType::Normal, 0, 1}, {Enums::PursuitType::Normal, 3, 7},
                          {Enums::PursuitType::Normal, 6, 13}, {Enums::PursuitType::Hard, 0, 4},
                          {Enums::PursuitType::Hard, 1, 7},   {Enums::PursuitType::Hard, 6, 22}};
    for (const Case& c : cases) {
        GameManager::Instance().setPursuitType(c.type);
        // Writing the level directly is enough, because the count is worked out from the current
        // type and level when asked for; no scene or robot is needed.
        run().currentLevel = c.level;
        EXPECT_EQ(run().CurrentPoliceCarsCount(), c.cars) << static_cast<int>(c.type) << " level " << c.level;
    }
}

TEST_F(PursuitTest, TheRunsResultsReadAsThePanelShowsThem) {
    struct Case {
        float time, metres;
        int level, money;
        const char *timeText, *distanceText, *levelText, *moneyText;
    };
    // The texts round in different ways. Time drops its fraction, so 59.9 s reads 00:59, and
    // minutes run on past the hour, so 3605.2 s reads 60:05. Distance is turned into kilometres
    // and rounded to the nearest, so 12400 m reads 0012. Numbers are padded to four digits.
    const Case cases[] = {
        {125.7f, 12400, 3, 2500, "02:05", "0012", "0003", "2500"},
        {3605.2f, 400, 6, 0, "60:05", "0000", "0006", "0000"},
        {59.9f, 1600, 0, 0, "00:59", "0002", "0000", "0000"},  // metres: 1.6 km rounds to 2
    };
    // The type matters only for the police count below, which on Hard is 3 x level + 4: level 3
    // should read as 13.
    GameManager::Instance().setPursuitType(Enums::PursuitType::Hard);
    for (const Case& c : cases) {
        run().passedTime = c.time;
        run().passedDistance = c.metres;
        run().currentLevel = c.level;
        run().earnedMoney = c.money;
        Records r;
        run().registerRealTimeRecords(&r);
        EXPECT_EQ(r.passedTime, c.timeText);
        EXPECT_EQ(r.passedDistance, c.distanceText);
        EXPECT_EQ(r.level, c.levelText);
        EXPECT_EQ(r.earnedMoney, c.moneyText);
        EXPECT_EQ(r.policeCarsCount, RecordsScript::formatCount(3 * c.level + 4));
    }
    run().registerRealTimeRecords(nullptr);  // no panel: nothing happens
    run().carHealth = 35;
    EXPECT_FLOAT_EQ(run().CarHealthSlider(), 0.35f);
    run().carHealth = -10;
    // The slider value is health divided by 100 with no clamp at zero, so a car hit below zero
    // gives a negative value. Code that uses it has to expect that.
    EXPECT_FLOAT_EQ(run().CarHealthSlider(), -0.1f);
}

// Each field keeps its own best value, so one stored record can mix several runs. On Easy the
// first run leaves 100 s, 3 km and 500, while the second improves only the level, from 2 to 3, and
// with it the police count from 3 to 4.
TEST_F(PursuitTest, TheEndOfARunOffersItsResultsToTheRecordsOfItsDifficulty) {
    run().init();
    // Writes a finished run's figures into the shared run and ends it. finishGame files them under
    // the difficulty set at that moment, so the type has to be chosen before each group of calls.
    auto results = [](float time, int level, float metres, int money) {
        run().passedTime = time;
        run().currentLevel = level;
        run().passedDistance = metres;
        run().earnedMoney = money;
        run().finishGame();
    };
    GameManager::Instance().setPursuitType(Enums::PursuitType::Easy);
    results(100, 2, 3000, 500);
    results(50, 3, 1000, 100);  // only the level beats the first run
    GameManager::Instance().setPursuitType(Enums::PursuitType::Hard);
    results(10, 0, 200, 0);
    struct Case {
        Enums::PursuitType type;
        float time;
        int level, police;
        float km;
        int money;
    };
    // Normal was never played and shows what an empty record reads as: zeros, except for one
    // police car, the count at level 0. Hard has a single run of 10 s at level 0, which already
    // means four cars.
    for (Case c : {Case{Enums::PursuitType::Easy, 100, 3, 4, 3.0f, 500}, Case{Enums::PursuitType::Hard, 10, 0, 4, 0.2f, 0},
                   Case{Enums::PursuitType::Normal, 0, 0, 1, 0.0f, 0}}) {
        // Records are read for the current difficulty as well, so switching the type selects which
        // set the lookups below see.
        GameManager::Instance().setPursuitType(c.type);
        const std::string car = drive_testing::kCar;
        auto& rs = RecordsScript::Instance();
        SCOPED_TRACE(static_cast<int>(c.type));
        // A record comes back as a variant: time and distance hold a float, the others an int.
        // Asking for the wrong alternative throws, so these types have to follow the record's
        // kind.
        EXPECT_FLOAT_EQ(std::get<float>(rs.record(RecordsScript::RecordType::passedTime, car)), c.time);
        EXPECT_EQ(std::get<int>(rs.record(RecordsScript::RecordType::level, car)), c.level);
        EXPECT_EQ(std::get<int>(rs.record(RecordsScript::RecordType::policeCarsCount, car)), c.police);
        EXPECT_NEAR(std::get<float>(rs.record(RecordsScript::RecordType::passedDistance, car)), c.km, 1e-4f);
        EXPECT_EQ(std::get<int>(rs.record(RecordsScript::RecordType::money, car)), c.money);
    }
}

// ---- the start, the director and the drive ----------------------------------------------------------------------

TEST_F(PursuitTest, TheStartRunsFourSecondsOfLightsThenTheFlightThenTheChase) {
    // The steps of startPursuit are written out here because that helper returns only once the
    // chase is on, and this case has to stop at the lights and the flight on the way.
    GameManager::Instance().setPursuitType(Enums::PursuitType::Hard);
    GameManager::Instance().gameType = Enums::GameType::Pursuit;
    loadNow("game");
    GameObject* lights = nullptr;
    // The object is captured by reference so that the pointer found by the condition stays usable
    // after the wait. Being found is not enough; it must also be active, since the timings below
    // count from the moment the lights appear.
    ASSERT_TRUE(Engine::runUntil([&] {
        lights = GameObject::find("PursuitStartTimer");
        return lights && lights->activeInHierarchy();
    }, 600));
    // All four cars of a Hard start stand in the world before the lights are done, and the camera
    // needs the first of them at once.
    EXPECT_EQ(policeCount(), 4);
    EXPECT_TRUE(MobileControls::uiLocked());
    GameObject* pause = GameObject::find("Pause");
    ASSERT_TRUE(pause);
    EXPECT_FALSE(pause->getComponent<ClickableItem>()->enabled()) << "pause does not react during the start";
    GameObject* camera = GameObject::find("PursuitCamera");
    ASSERT_TRUE(camera && camera->activeInHierarchy());
    // Behind the first police car, then over to the player's car.
    GameObject* first = policeHolder()->transform().child(0) ? &policeHolder()->transform().child(0)->gameObject() : nullptr;
    ASSERT_TRUE(first);
    EXPECT_NEAR(camera->transform().position().x, first->transform().position().x - 10, 0.5f);
    // The waits add up from the first sight of the lights: 3.9 s is just inside the four seconds
    // of lights, 4.7 s is within the flight, and by 4.9 s the chase must be on. A change to either
    // duration has to keep these three points on the right sides of the two borders.
    seconds(3.9);
    EXPECT_FALSE(GameManager::Instance().pursuitLevelTimer);
    EXPECT_TRUE(GameObject::find("Go") && GameObject::find("Go")->activeInHierarchy()) << "the start signal shows";
    seconds(0.8);
    EXPECT_FALSE(GameManager::Instance().pursuitLevelTimer) << "the flight is still on";
    seconds(0.2);
    EXPECT_TRUE(GameManager::Instance().pursuitLevelTimer);
    EXPECT_FALSE(MobileControls::uiLocked());
    EXPECT_TRUE(pause->getComponent<ClickableItem>()->enabled());
    EXPECT_FALSE(lights->activeSelf());
    // The camera is looked up again only after two more frames, which gives its removal time to
    // take effect.
    frames(2);
    EXPECT_EQ(GameObject::find("PursuitCamera"), nullptr) << "the start camera goes after its flight";
    EXPECT_TRUE(drive().torqCamera->activeSelf());
    // Every police robot chases now, and the last one's siren plays in 3D.
    for (Transform* t : policeHolder()->transform().children())
        EXPECT_TRUE(t->gameObject().getComponent<AIDriver>()->enabled());
    // The siren is reached through the drive's own reference, not by searching the robots, so this
    // also shows that the reference points to a source that is playing.
    AudioSource* siren = drive().policeAudio.get();
    ASSERT_TRUE(siren);
    EXPECT_TRUE(siren->enabled() && siren->isPlaying());
    EXPECT_GT(siren->spatialBlend, 0.5f);
}

// Takes one level from the last frame of its countdown through pop-up, stars and new robots, then
// checks that a pause holds the next countdown.
TEST_F(PursuitTest, TheCountdownPassesLevelsAndTheRobotsGrowInNumber) {
    startPursuit(Enums::PursuitType::Normal);
    ASSERT_EQ(policeCount(), 1);
    const int money = PlayerModel::instance().money();
    // At exactly zero the level goes on; below it the level is passed.
    run().timerTime = 1.0f / 60.0f;
    // The countdown holds exactly one frame's worth of time, so the first frame brings it to zero
    // and the second below it. This pins the comparison as strictly less than zero.
    frames(1);
    EXPECT_EQ(run().currentLevel, 0);
    frames(1);
    EXPECT_EQ(run().currentLevel, 1);
    EXPECT_EQ(PlayerModel::instance().money(), money + 100);
    // The new countdown starts at its full 20 s; the bit by which the old one overran is not taken
    // off.
    EXPECT_FLOAT_EQ(run().timerTime, 20.0f);
    GameObject* popup = GameObject::find("PursuitLevelPassed");
    ASSERT_TRUE(popup && popup->activeSelf());
    EXPECT_EQ(GameObject::find("Passed_Level")->getComponent<Text>()->text(), "LEVEL 1");
    EXPECT_EQ(GameObject::find("Passed_Bonus")->getComponent<Text>()->text(), "+100 $");
    // The robots may come a little after the pass, hence a wait of up to half a second. Normal at
    // level 1 means 2 x 1 + 1 = 3 cars.
    ASSERT_TRUE(Engine::runUntil([] { return policeCount() == 3; }, 30)) << "Normal adds two at a passed level";
    EXPECT_TRUE(policeHolder()->transform().child(2)->gameObject().getComponent<AIDriver>()->enabled());
    // Child 0 has been there since the start, so children 1 and 2 are the newcomers. The name is
    // compared to the letter, including the space before the last digit.
    EXPECT_EQ(policeHolder()->transform().child(1)->gameObject().name(), "Police(Clone)_1_ 0");
    // The display shows one earned star; the pop-up goes again after 4.3 s.
    EXPECT_EQ(GameObject::find("Level_Text")->getComponent<Text>()->text(), "1");
    // A star's first child is its lit picture, so earned or not is told by that child being active
    // while the star itself stays in place.
    EXPECT_TRUE(GameObject::find("Star_0")->transform().child(0)->gameObject().activeSelf());
    EXPECT_FALSE(GameObject::find("Star_1")->transform().child(0)->gameObject().activeSelf());
    // Slightly longer than the pop-up's 4.3 s, so a pop-up that stays visibly longer fails here.
    seconds(4.4);
    EXPECT_FALSE(popup->activeSelf());
    // Paused, the countdown stands still.
    float before = run().timerTime;
    TimerUtil::pause();
    // Frames go on during the pause, so equality here shows that the countdown itself stops and
    // not the engine. After the release the same sixty frames take one second off.
    frames(60);
    EXPECT_FLOAT_EQ(run().timerTime, before);
    TimerUtil::release();
    frames(60);
    EXPECT_NEAR(run().timerTime, before - 1.0f, 0.05f);
}

TEST_F(PursuitTest, TheTopLevelShowsItsSignAndAllStars) {
    startPursuit();
    // passedLevel is called directly, so six levels are passed without waiting for their
    // countdowns. The two frames after it let the display catch up.
    for (int i = 0; i < 6; ++i) run().passedLevel();
    frames(2);
    auto* info = drive().pursuitLevelInfoScript->getComponent<PursuitLevelInfoScript>();
    EXPECT_FALSE(info->level->gameObject().activeSelf());
    EXPECT_TRUE(info->infiniteLevel->activeSelf());
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(GameObject::find("Star_" + std::to_string(i))->transform().child(0)->gameObject().activeSelf()) << i;
}

// The first two texts carry their own colon, so the three can be joined as they are: 75.25 s
// splits into 01:, 15: and 25. A countdown that has slipped below zero reads as zero, which
// matters because a level is passed only once the time is negative.
TEST_F(PursuitTest, TheCountdownReadsMinutesSecondsAndHundredths) {
    struct Case {
        float t;
        const char *m, *s, *h;
    };
    for (Case c : {Case{75.25f, "01:", "15:", "25"}, Case{59.7f, "00:", "59:", "70"}, Case{60.0f, "01:", "00:", "00"},
                   Case{0.0f, "00:", "00:", "00"}, Case{-0.3f, "00:", "00:", "00"}}) {
        auto t = PursuitLevelInfoScript::timerTexts(c.t);
        EXPECT_EQ(t[0], c.m) << c.t;
        EXPECT_EQ(t[1], c.s) << c.t;
        EXPECT_EQ(t[2], c.h) << c.t;
    }
}

TEST_F(PursuitTest, AWreckedCarEndsTheRunWithItsTimeRecordsAndTheFailedPopUp) {
    startPursuit(Enums::PursuitType::Hard);
    run().currentLevel = 2;
    run().timerTime = 30.0f - 12.5f;  // 12.5 s into level 2's countdown of 30 s
    // 30 s is what levels 0 and 1 are worth together (10 + 20). The unfinished level adds the 12.5
    // s already spent in it, so the run should end at 42.5 s.
    run().passedTime = 30;
    run().carHealth = 0;
    // Cleared just before the fatal frame, so that only what the end of the run records is
    // counted.
    Analytics::clearRecorded();
    frames(1);
    EXPECT_FALSE(GameManager::Instance().pursuitLevelTimer);
    EXPECT_NEAR(run().passedTime, 42.5f, 0.05f);
    EXPECT_FLOAT_EQ(run().timerTime, 0);
    EXPECT_TRUE(MobileControls::uiLocked());
    EXPECT_EQ(recordedCount(adPlacement("ploice_lose")), 1) << "the failed run asks for its interstitial once";
    // No more levels, samples or repairs after the end.
    float distance = run().passedDistance;
    // Long enough for the pop-up to appear. The run's figures are compared again afterwards
    // because the end must stop the countdown and the distance sampling, not merely show a panel
    // over them.
    seconds(0.7);
    EXPECT_EQ(run().currentLevel, 2);
    EXPECT_FLOAT_EQ(run().passedDistance, distance);
    GameObject* popup = GameObject::find("PursuitLevelFailed");
    ASSERT_TRUE(popup && popup->activeSelf());
    // The figures are those set above in panel form: level 2, 42.5 s without its fraction, and 3 x
    // 2 + 4 = 10 police cars on Hard.
    EXPECT_EQ(GameObject::find("Failed_Run_Value_0")->getComponent<Text>()->text(), "0002");
    EXPECT_EQ(GameObject::find("Failed_Run_Value_1")->getComponent<Text>()->text(), "00:42");
    EXPECT_EQ(GameObject::find("Failed_Run_Value_2")->getComponent<Text>()->text(), "0010");
    EXPECT_EQ(GameObject::find("Failed_Best_Value_0")->getComponent<Text>()->text(), "0002") << "stored at once";
    EXPECT_TRUE(GameObject::find(drive_testing::kCar)->activeInHierarchy()) << "the car's picture";
    // The driving panel goes (nothing of it shows through the pop-up's card), its buttons off.
    GameMenuManager* menu = GameMenuManager::instance();
    ASSERT_TRUE(menu && menu->uiPanel.get());
    EXPECT_FALSE(menu->uiPanel->activeSelf());
    // The button is reached through its panel's transform because the panel is switched off by
    // now. Its click component is checked by itself, since it has to be off as well and not just
    // hidden with the panel.
    Transform* pause = menu->uiPanel->transform().find("Pause");
    ASSERT_TRUE(pause);
    EXPECT_FALSE(pause->gameObject().getComponent<ClickableItem>()->enabled());
    // Back to the garage after the pop-up's five seconds.
    ASSERT_TRUE(Engine::runUntil([] { return SceneManager::activeScene()->name() == "Garage"; }, 60 * 7));
    EXPECT_TRUE(GameManager::Instance().fromGameToGarage);
}

TEST_F(PursuitTest, DistanceIsSampledInStraightLinesEveryFiveSeconds) {
    startPursuit();
    GameObject& car = playerCarObject();
    // Hold the car and move it by hand: the samples see only where it stands.
    car.getComponent<Rigidbody>()->setIsKinematic(true);
    Vec3 start = car.transform().position();
    // The first sample measures from lastPosition, so it is set to the place the car is held at;
    // an older value would add its own distance.
    run().lastPosition = start;
    run().passedDistance = 0;
    // Samples come at 1 s and then every 5 s after the director woke; wait for one.
    float at = run().passedDistance;
    car.transform().setPosition(start + Vec3{30, 0, 40});  // 50 m away
    // The wait covers a whole five-second period, so a sample falls into it wherever in the period
    // the case begins. The step of 30 m and 40 m gives a straight line of 50 m.
    ASSERT_TRUE(Engine::runUntil([&] { return run().passedDistance != at; }, 60 * 6));
    EXPECT_NEAR(run().passedDistance, 50.0f, 0.2f);
    car.transform().setPosition(start + Vec3{30, 0, 40 + 120});
    car.transform().setPosition(start + Vec3{30, 0, 40 + 10});  // a detour between samples counts as its chord
    // Just over one period, so one more sample is taken. It sees only the last position, 10 m from
    // the previous one, and the total becomes 60 m; the 120 m position was replaced before any
    // frame ran.
    seconds(5.05);
    EXPECT_NEAR(run().passedDistance, 60.0f, 0.2f);
}

// Calls the director's tick by hand instead of waiting for its timer, and follows one batch from
// its refusal at level 1 to its replacement after a pickup.
TEST_F(PursuitTest, RepairItemsComeFromTheThirdLevelInBatchesOfFive) {
    startPursuit();
    EXPECT_EQ(GameObject::findWithTag("RepairPoint") != nullptr, true) << "one of the test world's two remains";
    EXPECT_EQ(GameObject::findGameObjectsWithTag("RepairPoint").size(), 1u) << "the first recovery point went";
    GameObject* holder = GameObject::findWithTag("RepairHolder");
    // Items hang below the holder's positions, so the count goes two levels down. The positions
    // themselves are permanent and are not counted.
    auto items = [&] {
        int n = 0;
        for (Transform* p : holder->transform().children()) n += p->childCount();
        return n;
    };
    RealTimePursuitLevelsManager& director = RealTimePursuitLevelsManager::Instance();
    run().currentLevel = 1;
    director.initRepairItem();
    frames(2);
    EXPECT_EQ(items(), 0) << "not at level 1";
    // Levels count from 0, so the third level is number 2.
    run().currentLevel = 2;
    director.initRepairItem();
    director.initRepairItem();  // a second tick waits while a batch is on the map
    frames(2);
    EXPECT_EQ(items(), 5);
    for (Transform* p : holder->transform().children()) EXPECT_EQ(p->childCount(), 1);
    // This flag is down while a batch is on the map, which is what holds back the second tick
    // above.
    EXPECT_FALSE(director.canInitHealthItem);

    // Taking one at 90 health gives 10, takes the other four, and lets the waiting batch come.
    run().carHealth = 90;
    GameObject& item = holder->transform().child(2)->child(0)->gameObject();
    GameObject& car = playerCarObject();
    car.getComponent<Rigidbody>()->setIsKinematic(true);
    // The held car is put right onto the middle item, so the item's trigger fires without any
    // driving.
    car.transform().setPosition(item.transform().position());
    ASSERT_TRUE(Engine::runUntil([] { return PolicePursuitManager::Instance().carHealth > 90; }, 30));
    EXPECT_FLOAT_EQ(run().carHealth, 100);
    EXPECT_FLOAT_EQ(GameObject::find("Pursuit_Health")->getComponent<Slider>()->value(), 1.0f);
    // The car leaves before the items are counted, so that it does not stand on the spot where a
    // new item appears.
    car.transform().setPosition({0, 0.5f, -60});
    frames(3);
    EXPECT_EQ(items(), 5) << "the waiting batch replaced the taken one";
    // At full health an item is ignored and stays.
    car.transform().setPosition(holder->transform().child(0)->position());
    // Ten frames on top of an item with health at 100 leave all five in place, so a pickup is used
    // up only when it can heal.
    frames(10);
    EXPECT_EQ(items(), 5);
    // The timer: one batch a minute from level 2 on.
    EXPECT_TRUE(director.isInvoking("initRepairItem"));
}

TEST_F(PursuitTest, APoliceHitCostsHealthByThePoliceCarsSpeed) {
    struct Case {
        float kmh;
        int previous, damage;
    };
    // The steps are 5 from 10 km/h, 10 from 30, 15 from 80 and 20 from 100, each border belonging
    // to the higher step. Below 10 km/h the function returns the damage passed in as the previous
    // one: 5 km/h after a 7 gives 7 again.
    for (Case c : {Case{5, 7, 7}, Case{9.9f, 15, 15}, Case{10, 0, 5}, Case{29.9f, 0, 5}, Case{30, 0, 10}, Case{79.9f, 0, 10},
                   Case{80, 0, 15}, Case{99.9f, 0, 15}, Case{100, 0, 20}, Case{180, 0, 20}})
        EXPECT_EQ(DamageCollisionScript::damageFor(c.kmh, c.previous), c.damage) << c.kmh;

    startPursuit();
    auto* script = playerCarObject().getComponent<DamageCollisionScript>();
    ASSERT_TRUE(script) << "every car carries it in a pursuit";
    // A police car rammed into the standing player's car.
    GameObject& police = policeHolder()->transform().child(0)->gameObject();
    // The robot's driver has to go, or it would overwrite the pedals set below. externalController
    // then lets the car take its inputs from outside, and one frame passes so that both changes
    // hold before the ramming starts.
    police.getComponent<AIDriver>()->destroy();
    auto* pc = police.getComponent<CarController>();
    pc->externalController = true;
    pc->gasInput = 1;
    pc->handbrakeInput = pc->brakeInput = 0;
    frames(1);
    // Back from the huge starting value to 100, because the comparisons below count down from a
    // full car.
    run().carHealth = 100;
    Vec3 p = playerCarObject().transform().position();
    // The police car starts 12 m behind the player and faces along +z towards it. At 25 m/s it
    // needs about half a second, well inside the sixty frames allowed.
    police.transform().setPositionAndRotation(p + Vec3{0, 0, -12}, Quat::euler(0, 0, 0));
    police.getComponent<Rigidbody>()->setVelocity({0, 0, 25});  // 90 km/h
    ASSERT_TRUE(Engine::runUntil([] { return PolicePursuitManager::Instance().carHealth < 100; }, 60));
    // The hit came at 30 km/h or more: 10, 15 or 20 by the police car's speed then.
    EXPECT_GE(script->damage, 10);
    // Health must have dropped by exactly the damage the script remembers, so a single contact is
    // charged once and not for each collider that touches.
    EXPECT_FLOAT_EQ(run().carHealth, 100.0f - static_cast<float>(script->damage));
    EXPECT_NEAR(GameObject::find("Pursuit_Health")->getComponent<Slider>()->value(), run().carHealth / 100.0f, 1e-4f);
}

TEST_F(PursuitTest, BarrierSensorsTellThePoliceRobotWhereTheBarrierIs) {
    startPursuit();
    GameObject& police = policeHolder()->transform().child(0)->gameObject();
    auto* ai = police.getComponent<AIDriver>();
    // Only the driving is switched off. The sensors still write the collision point into the
    // disabled driver, which is what this case reads.
    ai->setEnabled(false);
    police.getComponent<Rigidbody>()->setIsKinematic(true);
    // A far corner, clear of the route and the other cars. With no rotation the car's axes match
    // the world's, so the offsets below can simply be added to its position.
    police.transform().setPositionAndRotation({200, 0.5f, 200}, Quat::euler(0, 0, 0));
    frames(3);
    EXPECT_EQ(ai->collisionPoint, "");
    struct Case {
        Vec3 offset;  ///< the barrier's place beside the car (car frame: +x right, +z ahead)
        const char* point;
    };
    for (Case c : {Case{{-1.5f, 0.8f, 1.2f}, "Left_Point"}, Case{{1.5f, 0.8f, 1.2f}, "Right_Point"},
                   Case{{0, 0.8f, 3.0f}, "Front_Point"}}) {
        GameObject& wall = GameObject::create("Test_Barrier");
        wall.setTag("barrier");
        wall.transform().setPosition(Vec3{200, 0.5f, 200} + c.offset);
        wall.addComponent<BoxCollider>().setSize({0.4f, 0.4f, 0.4f});
        frames(3);
        EXPECT_EQ(ai->collisionPoint, c.point);
        // The wall is removed within the sensor's zone, so the point has to be cleared by hand
        // before the next place is tried.
        wall.destroy();
        frames(3);
        // A barrier destroyed while inside ends its contact silently; the next one takes over.
        ai->collisionPoint.clear();
    }
    // A barrier that leaves the zone clears the point.
    GameObject& wall = GameObject::create("Test_Barrier");
    wall.setTag("barrier");
    wall.transform().setPosition(Vec3{200, 0.5f, 200} + Vec3{-1.5f, 0.8f, 1.2f});
    wall.addComponent<BoxCollider>().setSize({0.4f, 0.4f, 0.4f});
    frames(3);
    EXPECT_EQ(ai->collisionPoint, "Left_Point");
    // Moving the wall away, unlike destroying it, gives the sensor a proper exit, and the exit
    // empties the point.
    wall.transform().setPosition({260, 0.5f, 260});
    frames(3);
    EXPECT_EQ(ai->collisionPoint, "");
}

/// What has been in a trigger since the log was last cleared: the object of each other
/// collider's rigid body, or its own object without one.
class TriggerLog : public Component {
public:
    // A set, so an object that stays in the zone for several frames or touches with several
    // colliders is noted once.
    std::set<std::string> seen;
    void onTriggerEnter(Collider& other) override { note(other); }
    // Stay is noted as well as enter: a contact that began before the log was cleared sends no
    // second enter and would be missed.
    void onTriggerStay(Collider& other) override { note(other); }

private:
    void note(Collider& other) {
        Rigidbody* rb = other.attachedRigidbody();
        // Naming the rigid body's object puts a car's hull and its sensors under the same name, so
        // the expected sets need just one entry for the whole car.
        seen.insert(rb ? rb->gameObject().name() : other.gameObject().name());
    }
};

TEST_F(PursuitTest, ThePoliceSensorsMeetBarriersButNotCarsTheirSensorsOrTheGround) {
    startPursuit(Enums::PursuitType::Hard);
    ASSERT_GE(policeCount(), 2);
    // Two police cars held side by side, low enough that their sensors dip into the ground:
    // the other car's body and right sensor reach into the first car's left sensor.
    GameObject* cars[2];
    for (int i = 0; i < 2; ++i) {
        cars[i] = &policeHolder()->transform().child(i)->gameObject();
        cars[i]->getComponent<AIDriver>()->setEnabled(false);
        cars[i]->getComponent<Rigidbody>()->setIsKinematic(true);
        // The first car stands at x = 200 and the second at 198, two metres to its left, since
        // both face along +z. The height of -0.6 sinks the sensors into the ground. Both bodies
        // are kinematic, so nothing pushes them back out.
        cars[i]->transform().setPositionAndRotation({200.0f - 2.0f * static_cast<float>(i), -0.6f, 200}, Quat::euler(0, 0, 0));
    }
    GameObject& wall = GameObject::create("Test_Barrier");
    wall.setTag("barrier");
    wall.transform().setPosition(Vec3{200, -0.6f, 200} + Vec3{1.5f, 0.8f, 1.2f});  // in the right sensor
    wall.addComponent<BoxCollider>().setSize({0.4f, 0.4f, 0.4f});
    Transform& first = cars[0]->transform();
    TriggerLog* logs[3];
    const char* sensors[3] = {"Front_Point", "Left_Point", "Right_Point"};
    for (int i = 0; i < 3; ++i) {
        Transform* t = first.find(sensors[i]);
        ASSERT_TRUE(t) << sensors[i];
        EXPECT_EQ(t->gameObject().layer(), GameLayers::CarSensor) << sensors[i];
        logs[i] = &t->gameObject().addComponent<TriggerLog>();
    }
    // Three frames let contacts settle after a change, then the logs are emptied and two more
    // frames collect what is still inside. Without the clearing, the second look would mix in what
    // the first one saw.
    auto look = [&] {
        frames(3);
        for (TriggerLog* l : logs) l->seen.clear();
        frames(2);
    };
    const std::string other = cars[1]->name(), ground = "Ground";

    look();
    // The front and left zones stay empty although the neighbour and the ground reach into them.
    // The barrier in the right zone shows that the sensors do work with this setup.
    EXPECT_EQ(logs[0]->seen, std::set<std::string>{});
    EXPECT_EQ(logs[1]->seen, std::set<std::string>{});
    EXPECT_EQ(logs[2]->seen, std::set<std::string>{"Test_Barrier"});
    EXPECT_EQ(cars[0]->getComponent<AIDriver>()->collisionPoint, "Right_Point");

    // The same place with the sensors' layer joined to every layer: the other car and the
    // ground are in the zones then, so it is the layer that keeps them out above.
    for (int layer = 0; layer < 32; ++layer) Physics::ignoreLayerCollision(GameLayers::CarSensor, layer, false);
    look();
    EXPECT_EQ(logs[1]->seen, (std::set<std::string>{other, ground}));
    EXPECT_EQ(logs[2]->seen, (std::set<std::string>{"Test_Barrier", ground}));
    // Even with the neighbour and the ground inside the left zone, the robot still reports the
    // right side, so the point follows the barrier and not just anything in a zone.
    EXPECT_EQ(cars[0]->getComponent<AIDriver>()->collisionPoint, "Right_Point");
}

// ---- pickups -----------------------------------------------------------------------------------------------

TEST_F(PursuitTest, FuelRunsDownAndIsRefilledByMoneyOrAFinishedVideo) {
    startPursuit();
    CarController* c = car();
    auto* fuel = findObjectOfType<FuelIndicatorScript>();
    ASSERT_TRUE(fuel);
    frames(2);
    EXPECT_TRUE(c->useFuelConsumption);
    EXPECT_FLOAT_EQ(c->fuelConsumptionRate, 2.8f);
    EXPECT_TRUE(GameObject::find("Fuel_Gauge")->activeInHierarchy());
    // A full tank turns the needle to -225 degrees and an empty one to 45, a sweep of 270.
    EXPECT_NEAR(FuelIndicatorScript::needleRotation(c->fuelTankCapacity, c->fuelTankCapacity), -225.0f, 1e-3f);
    EXPECT_NEAR(FuelIndicatorScript::needleRotation(0, c->fuelTankCapacity), 45.0f, 1e-3f);
    // Driving uses fuel. With the tank not empty nobody asks the ads service for a video.
    float tank = c->fuelTank;
    // Events from the start of the pursuit are dropped, so the count below covers just the three
    // seconds of driving.
    Analytics::clearRecorded();
    Input::setKey(Key::W, true);
    seconds(3);
    Input::setKey(Key::W, false);
    EXPECT_EQ(recordedCount(StatisticsUtil::eventName(AnalyticsEvents::ovex_ad_rewarded_not_ready)), 0);
    EXPECT_LT(c->fuelTank, tank);

    GameObject* offer = fuel->adPopup.get();
    GameObject* adButton = fuel->adButton.get();
    GameObject* moneyButton = fuel->moneyButton.get();
    ASSERT_TRUE(offer && adButton && moneyButton);
    // Emptying the tank is the one way into the offer, and each part below needs it open first.
    // Two frames give the indicator time to notice.
    auto empty = [&] {
        c->fuelTank = 0;
        frames(2);
        ASSERT_TRUE(offer->activeSelf()) << "an empty tank shows the refuel offer";
    };
    // Money: below the price the press gives money instead; then it buys a full tank.
    empty();
    PlayerModel::instance().setMoney(99);
    press("FuelMoney");
    // With 99 the player cannot pay the price of 100, so the press adds 1000 and leaves the tank
    // empty. The second press can pay: 1099 - 100 = 999, and the tank is full.
    EXPECT_EQ(PlayerModel::instance().money(), 1099);
    EXPECT_FLOAT_EQ(c->fuelTank, 0);
    press("FuelMoney");
    EXPECT_EQ(PlayerModel::instance().money(), 999);
    EXPECT_FLOAT_EQ(c->fuelTank, c->fuelTankCapacity);
    EXPECT_TRUE(c->engineRunning);
    EXPECT_FALSE(offer->activeSelf());

    // The video: each outcome.
    struct Case {
        const char* outcome;
        bool filled;
    };
    for (Case k : {Case{"Skipped", false}, Case{"Failed", false}, Case{"Finished", true}}) {
        SCOPED_TRACE(k.outcome);
        // A little fuel for one frame takes the tank out of its empty state, so each outcome
        // begins with a newly emptied tank even after a video that filled nothing.
        c->fuelTank = 5;
        frames(1);
        empty();
        // Both buttons are set by hand because the outcome before may have swapped them.
        adButton->setActive(true);
        moneyButton->setActive(false);
        fuel->rewardedReady = [] { return true; };
        fuel->showRewarded = [&](std::function<void(const std::string&)> done) { done(k.outcome); };
        press("ad");
        EXPECT_EQ(c->fuelTank > 0, k.filled);
        EXPECT_EQ(offer->activeSelf(), !k.filled);
        if (!k.filled) {
            EXPECT_FALSE(adButton->activeSelf()) << "the video button goes";
            EXPECT_TRUE(moneyButton->activeSelf()) << "the money button comes";
        }
    }
    // Without a video ready only the money button is offered.
    fuel->rewardedReady = [] { return false; };
    // The finished video filled the tank, so it has to be emptied again to bring the offer back.
    empty();
    adButton->setActive(true);
    moneyButton->setActive(false);
    frames(2);
    EXPECT_FALSE(adButton->activeSelf());
    EXPECT_TRUE(moneyButton->activeSelf());

    // The same through the ads controller, which has no video here: asked once, when the
    // video button shows, and not again every frame after.
    fuel->rewardedReady = nullptr;
    // With both hooks unset, the indicator falls back to the ads controller.
    fuel->showRewarded = nullptr;
    Analytics::clearRecorded();
    adButton->setActive(true);
    moneyButton->setActive(false);
    // Sixty frames with the offer open: a request made once per frame would show up as a count far
    // above one.
    seconds(1);
    EXPECT_FALSE(adButton->activeSelf());
    EXPECT_TRUE(moneyButton->activeSelf());
    EXPECT_EQ(recordedCount(StatisticsUtil::eventName(AnalyticsEvents::ovex_ad_rewarded_not_ready)), 1);
}

TEST_F(PursuitTest, ACoinPaysOnceInAFreeDriveAndIsGoneInAPursuit) {
    // The return type is spelled out because a lambda without it would return the object by value
    // instead of a reference to the one in the scene.
    auto coinAt = [](Vec3 at) -> GameObject& {
        GameObject& coin = GameObject::create("Test_Coin");
        coin.transform().setPosition(at);
        auto& t = coin.addComponent<SphereCollider>();
        t.setRadius(1.5f);
        t.setIsTrigger(true);
        coin.addComponent<CoinScript>();
        return coin;
    };
    startDrive(Enums::GameType::Local, kWorld);
    GameObject& coin = coinAt({0, 1, 40});
    const int money = PlayerModel::instance().money();
    // The held car is set down on the coin and stays there, so the thirty extra frames below test
    // that lasting contact is not paid twice.
    car()->rigidbody()->setIsKinematic(true);
    car()->transform().setPosition({0, 0.3f, 40});
    frames(5);
    EXPECT_EQ(PlayerModel::instance().money(), money + 200);
    frames(30);
    EXPECT_EQ(PlayerModel::instance().money(), money + 200) << "paid once";
    EXPECT_EQ(GameObject::find("Test_Coin"), nullptr);
    (void)coin;

    // A second game in the same case: the coin has to be created after this load to belong to the
    // pursuit's scene.
    startPursuit();
    GameObject& pursuitCoin = coinAt({0, 1, 40});
    frames(2);
    EXPECT_FALSE(pursuitCoin.activeSelf());
}

// ---- screens outside a pursuit ------------------------------------------------------------------------

TEST_F(PursuitTest, EveryPursuitScreenRemovesItselfOutsideAPursuit) {
    startDrive(Enums::GameType::Local, kWorld);
    frames(2);
    for (const char* name : {"PursuitLevelInfo", "PursuitStartTimer", "PursuitCamera", "PursuitManager"})
        EXPECT_EQ(GameObject::find(name), nullptr) << name;
    // The pop-ups remove themselves when they are first shown.
    drive().pursuitLevelPassedPopUp->setActive(true);
    // Unlike the screens checked above, both pop-ups still exist here, because they start hidden
    // and remove themselves only on waking.
    drive().pursuitLevelFailedPopUpScript->setActive(true);
    frames(2);
    for (const char* name : {"PursuitLevelPassed", "PursuitLevelFailed"}) EXPECT_EQ(GameObject::find(name), nullptr) << name;
    // A director woken outside a pursuit destroys its object and does nothing.
    GameObject& stray = GameObject::create("Stray_Director");
    stray.addComponent<RealTimePursuitLevelsManager>();
    frames(1);
    EXPECT_EQ(GameObject::find("Stray_Director"), nullptr);
}

// ---- the garage's pursuit screens -----------------------------------------------------------------------------

class PursuitMenusTest : public PursuitTest {
protected:
    void SetUp() override {
        PursuitTest::SetUp();
        content::registerMenuScenes();
        content::registerDriveContent();
        // The parent's setup already put both the table and the world in place. They are
        // registered again after the game's own content, so that the test versions are the ones in
        // force for the garage.
        Resources::putAsset(PursuitLevelData::resourcePath, table());
        SceneManager::registerScene(kWorld, buildPursuitWorld);
        loadNow("Garage");
        frames(60);
    }
    static Image* image(const char* name) { return GameObject::find(name)->getComponent<Image>(); }
};

TEST_F(PursuitMenusTest, TheDifficultyIsChosenAndStoredThenTheStartScreenShowsTheRecords) {
    // Set before the tap so that the check below proves the tap clears it.
    GameManager::Instance().buttonPressed = true;
    tap("Police_Pursuit");
    GameObject* type = GameObject::find("PolicePursuitType");
    ASSERT_TRUE(type && type->activeInHierarchy());
    EXPECT_TRUE(GameManager::Instance().blockRaycast);
    EXPECT_FALSE(GameManager::Instance().buttonPressed);
    struct Case {
        const char* button;
        Enums::PursuitType type;
        const char* picture;
    };
    auto* screen = type->getComponent<ChoosePolicePursuitTypeScript>();
    // Hard comes first and last: the first time it is picked on the fresh screen, the last time
    // after another choice, and it leaves Hard selected for the record registered below.
    for (Case c : {Case{"HardMode", Enums::PursuitType::Hard, "Pursuit_Picture_Hard"},
                   Case{"MediumMode", Enums::PursuitType::Normal, "Pursuit_Picture_Medium"},
                   Case{"EasyMode", Enums::PursuitType::Easy, "Pursuit_Picture_Easy"},
                   Case{"HardMode", Enums::PursuitType::Hard, "Pursuit_Picture_Hard"}}) {
        tap(c.button);
        EXPECT_EQ(GameManager::Instance().pursuitType(), c.type) << c.button;
        // The fallback of -1 is what a missing key would read as, so the comparison shows that the
        // choice was really written.
        EXPECT_EQ(Prefs::getInt("cached_pursuit_type", -1), static_cast<int>(c.type)) << "stored at once";
        EXPECT_EQ(image(c.button)->color, screen->slectedColor) << c.button;
        for (const char* other : {"EasyMode", "MediumMode", "HardMode"})
            if (std::string(other) != c.button) {
                EXPECT_EQ(image(other)->color, screen->unslectedColor) << other;
            }
        EXPECT_TRUE(GameObject::find(c.picture)->activeInHierarchy());
    }
    // A stored record of this car on Hard shows on the start screen.
    RecordsScript::Instance().registerRecords(drive_testing::kCar, 125, 4, 16, 7.4f, 3000);
    // Night is set so that finding Day after Play proves that the start screen changes it.
    PlayerModel::instance().setDayAndNightMode("Night");
    tap("Play");
    EXPECT_FALSE(type->activeSelf());
    GameObject* start = GameObject::find("PolicePursuitStart");
    ASSERT_TRUE(start && start->activeInHierarchy());
    // The record's values appear in panel form: level 4, 125 s as 02:05, and 7.4 km rounded down
    // to 7.
    EXPECT_EQ(GameObject::find("Records_Value_0")->getComponent<Text>()->text(), "0004");
    EXPECT_EQ(GameObject::find("Records_Value_1")->getComponent<Text>()->text(), "02:05");
    EXPECT_EQ(GameObject::find("Records_Value_3")->getComponent<Text>()->text(), "0007");
    EXPECT_EQ(GameObject::find("Pursuit_Difficulty")->getComponent<Text>()->text(), "HARD");
    EXPECT_TRUE(GameObject::find(drive_testing::kCar)->activeInHierarchy());
    EXPECT_EQ(PlayerModel::instance().dayAndNightMode(), "Day");
    // Back: the difficulty screen again; back again: the garage.
    tap("BackPursuit");
    EXPECT_TRUE(type->activeSelf());
    tap("Back");
    EXPECT_FALSE(type->activeSelf());
    EXPECT_FALSE(GameManager::Instance().blockRaycast);
    EXPECT_TRUE(GameObject::find("Start_Button")->activeInHierarchy());
}

TEST_F(PursuitMenusTest, HoldingStartBeginsOnePursuitAndTheGarageOpensItsStartScreenAfterwards) {
    tap("Police_Pursuit");
    tap("Play");
    // Cleared after the menus have been walked through, so that the counts below belong to the
    // hold on the start button alone.
    Analytics::clearRecorded();
    GameObject& button = *GameObject::find("Start_Pursuit");
    Pointer::press(button, 3);
    // The button acts while it is held, so five frames give it several chances to start. The
    // counts of one below show that only the first is taken.
    frames(5);
    Pointer::release(3);
    EXPECT_EQ(GameManager::Instance().gameType, Enums::GameType::Pursuit);
    EXPECT_TRUE(GameManager::Instance().buttonPressed);
    EXPECT_EQ(recordedCount(adPlacement("start_pursuit")), 1) << "one interstitial asked for a long hold";
    EXPECT_EQ(recordedCount(StatisticsUtil::eventName(AnalyticsEvents::game_start_pursuit)), 1) << "one start for a long hold";
    // The chosen world is certain because the table names the same scene in all its slots.
    EXPECT_EQ(recordedCount(StatisticsUtil::eventName(AnalyticsEvents::select_world_ + std::string(kWorld))), 1);
    ASSERT_TRUE(Engine::runUntil([] { return GameManager::Instance().pursuitLevelTimer; }, 60 * 20));
    // The run ends; the garage comes back with the start screen open.
    run().carHealth = 0;
    // Covers the pop-up's five seconds and the load of the garage.
    ASSERT_TRUE(Engine::runUntil([] { return SceneManager::activeScene()->name() == "Garage"; }, 60 * 8));
    frames(60);
    GameObject* start = GameObject::find("PolicePursuitStart");
    ASSERT_TRUE(start && start->activeInHierarchy());
    EXPECT_EQ(GameObject::find("Start_Button"), nullptr) << "the garage bar waits behind the screen";
    EXPECT_TRUE(GameManager::Instance().blockRaycast) << "the room waits behind the screen: nobody walks";
    EXPECT_EQ(GameObject::find("Circle_Hint"), nullptr) << "and the room's hint waits too";
    // Back twice: the room is free again.
    tap("BackPursuit");
    tap("Back");
    EXPECT_FALSE(GameManager::Instance().blockRaycast);
    EXPECT_TRUE(GameObject::find("Start_Button")->activeInHierarchy());
}

}  // namespace

// The level panel sits top centre and never covers the top-right buttons, on a wide phone, a
// desktop and a 4:3 tablet alike.
struct ScreenSize {
    // Kept as floats because the screen size and the layout rectangles are floats too.
    float w, h;
    bool centred;  ///< wide enough for the panel to keep its centre place
};
// The test library finds this printer by its name and the argument's namespace, so it has to stay
// beside the struct. It makes a failed case show 1280x720 instead of raw bytes.
void PrintTo(const ScreenSize& s, std::ostream* os) { *os << s.w << "x" << s.h; }

class PursuitLayoutTest : public PursuitTest, public testing::WithParamInterface<ScreenSize> {
protected:
    // The screen size is global input state, so it is put back to 1280 by 720 for the cases that
    // follow.
    void TearDown() override {
        Input::setScreenSize({1280, 720});
        PursuitTest::TearDown();
    }
};

TEST_P(PursuitLayoutTest, TheLevelPanelStaysClearOfTheTopRightButtons) {
    const ScreenSize s = GetParam();
    // Set before the pursuit starts, so the screens are built and laid out for this size from the
    // beginning.
    Input::setScreenSize({s.w, s.h});
    startPursuit();
    frames(2);
    GameObject* panel = GameObject::find("PursuitLevelInfo");
    GameObject* reset = GameObject::find(Controls::Refresh);
    ASSERT_TRUE(panel && reset);
    const Rect p = panel->getComponent<RectTransform>()->screenRect();
    const Rect r = reset->getComponent<RectTransform>()->screenRect();
    EXPECT_LT(p.max().x, r.min().x) << "the panel reaches under RESET";
    EXPECT_GE(p.min().x, 0.0f);
    EXPECT_LE(p.max().y, s.h);
    if (s.centred) {
        // The tolerance is one percent of the width, about 23 pixels on the 2340 wide screen. On
        // narrower shapes the panel may move off the centre to keep clear of the buttons, so
        // nothing is asked there.
        EXPECT_NEAR(p.center().x, s.w / 2, s.w * 0.01f);
    }
}

TEST_P(PursuitLayoutTest, TheKeyHintStaysClearOfTheLeftButtons) {
    const ScreenSize s = GetParam();
    Input::setScreenSize({s.w, s.h});
    startPursuit();
    frames(2);
    GameObject* hint = GameObject::find("Key_Hint");
    ASSERT_TRUE(hint);
    const Rect h = hint->getComponent<RectTransform>()->screenRect();
    for (const char* name : {Controls::DriftMode, Controls::FrontLights}) {
        GameObject* b = GameObject::find(name);
        ASSERT_TRUE(b) << name;
        const Rect r = b->getComponent<RectTransform>()->screenRect();
        // The hint counts as apart when it lies wholly to the right of the button or wholly past
        // it in height, on either side. Touching edges are allowed.
        const bool apart = h.min().x >= r.max().x || h.max().y <= r.min().y || h.min().y >= r.max().y;
        EXPECT_TRUE(apart) << "the key hint lies over " << name;
    }
    EXPECT_GE(h.min().x, 0.0f);
    EXPECT_LE(h.max().x, s.w);
}

// The sizes span the shapes 16:9, a much wider phone and 4:3. Only the wide one has room for the
// panel to stay centred.
INSTANTIATE_TEST_SUITE_P(Sizes, PursuitLayoutTest,
                         testing::Values(ScreenSize{1280, 720, false}, ScreenSize{1920, 1080, false},
                                         ScreenSize{2340, 1080, true}, ScreenSize{2048, 1536, false}),
                         [](const testing::TestParamInfo<ScreenSize>& i) {
                             // The casts to int matter: test names may hold only letters, digits
                             // and underscores, and a float turned into text would bring in a
                             // decimal point.
                             return std::to_string(int(i.param.w)) + "x" + std::to_string(int(i.param.h));
                         });
