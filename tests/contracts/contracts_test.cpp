// Contracts in a free drive: taking them, their deadline and reward, the board's pages and the
// pause, the fuel, and the contract positions of every free-drive world.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "content/contracts_content.h"
#include "contracts/ContractPositionScript.h"
#include "contracts/ContractsDataScript.h"
#include "contracts/ContractsViewUIScript.h"
#include "controls/Controls.h"
#include "drive/drive_fixture.h"
#include "hud/WaypointerScript.h"
#include "platform/ads.h"
#include "platform/analytics.h"
#include "platform/ui.h"
#include "services/AdsController.h"
#include "state/GameManager.h"

namespace {

using namespace engine;
using namespace Vantori::Contracts;
using drive_testing::DriveTest;

constexpr const char* kContractWorld = "TestContracts";

// Arguments run cost, reward, best time, duration, with both times in whole seconds. The
// destination is given by name only; the link to the position itself is made later, once all
// positions exist.
Contract contractTo(const std::string& title, const std::string& to, int cost, int reward, int best, int duration) {
    Contract c;
    c.title = title;
    c.destinationName = to;
    c.cost = cost;
    c.reward = reward;
    c.bestTime = best;
    c.duration = duration;
    return c;
}

/// The flat test world with three positions: Alpha 30 m ahead of the start, Bravo 150 m ahead,
/// Charlie 100 m to the side.
void buildContractWorld() {
    drive_testing::buildFlatWorld();
    GameObject& holder = GameObject::create("ContractPositions");
    PositionData alpha{"Alpha", {0, 0, 30}, 6, {contractTo("Crate to Bravo", "Bravo", 100, 400, 20, 60),
                                               contractTo("Letter to Charlie", "Charlie", 50, 200, 15, 45)}};
    PositionData bravo{"Bravo", {0, 0, 150}, 6, {contractTo("Crate back to Alpha", "Alpha", 100, 400, 20, 60)}};
    PositionData charlie{"Charlie", {100, 0, 0}, 6, {contractTo("Parcel to Bravo", "Bravo", 80, 300, 20, 60)}};
    for (const PositionData& p : {alpha, bravo, charlie}) content::drive::contractPosition(&holder.transform(), p);
    // Destinations are resolved after the loop, not inside it: Alpha's contracts name Bravo and
    // Charlie, which are created after Alpha.
    content::drive::resolveContractDestinations(holder.transform());
}

// Fixture for a drive in the contract world. It holds the wall clock, on which the contract
// deadline runs, so a test moves the deadline by calling wallClock(), while frames() and seconds()
// run the game itself.
class ContractsTest : public DriveTest {
protected:
    void SetUp() override {
        DriveTest::SetUp();
        SceneManager::registerScene(kContractWorld, buildContractWorld);
        // What the tests need is a clock that stands still. With a running clock 59.5 s left could
        // become 58.9 s before the HUD text is read, and the expected whole seconds would no
        // longer hold.
        Time::setWallClockOverride(Time::WallClock::time_point{} + std::chrono::hours(24 * 365 * 50));
        // Ads close by themselves, quickly; only the test that shows one installs the provider.
        Ads::settings() = AdSettings{};
        Ads::settings().finishByItself = true;
        Ads::settings().interstitialSeconds = 0.5f;
        Ads::settings().loadSeconds = 0.1f;
    }
    void TearDown() override {
        // These settings are static and not part of a scene, so each is put back here; otherwise a
        // provider, the short ad times or the recording set by one test would carry over into the
        // next.
        Time::clearWallClockOverride();
        Ads::setProvider(nullptr);
        Ads::settings() = AdSettings{};
        Analytics::setEnabled(false);
        DriveTest::TearDown();
    }

    void startContractDrive() {
        startDrive(Enums::GameType::Local, kContractWorld);
        seconds(6);  // past the ready count
    }
    static std::shared_ptr<ContractsDataScript> data() { return ContractsDataScript::instance(); }
    static ContractsViewUIScript& board() { return *ContractsViewUIScript::Instance(); }
    static ContractPositionScript& position(const std::string& name) {
        GameObject* g = GameObject::find("Contract_" + name);
        EXPECT_NE(g, nullptr) << name;
        return *g->getComponent<ContractPositionScript>();
    }
    // A missing object and an inactive one both give false, and an inactive parent hides its
    // children too. EXPECT_FALSE(shown(...)) therefore does not prove that the object exists.
    static bool shown(const std::string& name) {
        GameObject* g = GameObject::find(name);
        return g && g->activeInHierarchy();
    }
    /// Puts the car, standing still, in a position's zone (or anywhere) and lets physics see it.
    static void carTo(Vec3 at) {
        CarController* c = car();
        // A fatal failure here leaves carTo only; the calling test goes on with its next
        // statement.
        ASSERT_NE(c, nullptr);
        auto* body = c->gameObject().getComponent<Rigidbody>();
        c->transform().setPosition(at + Vec3{0, 0.6f, 0});
        c->transform().setRotation(Quat::identity());
        if (body) {
            // Speed and spin left from before the move would carry the car on during the frames
            // below, possibly out of the zone it was just put in.
            body->setVelocity({});
            body->setAngularVelocity({});
        }
        frames(3);
    }
    // The car is set down at the position without crossing the ground between. To enter a zone it
    // already stands in, a test first moves it out with carTo, so that there is a new entry.
    static void driveInto(const std::string& name) { carTo(position(name).transform().position()); }
    // Seconds become whole milliseconds, 19.5 giving 19500. No frame runs here, so the board can
    // notice the new time only in a later frame; tests that expect a missed deadline run 0.3 s of
    // game time afterwards.
    static void wallClock(double secondsAhead) {
        Time::advanceWallClock(std::chrono::milliseconds(static_cast<long long>(secondsAhead * 1000)));
    }
    static std::vector<std::string> offered() {
        std::vector<Contract> list;
        data()->tryGetContracts(list);
        std::vector<std::string> titles;
        for (const Contract& c : list) titles.push_back(c.title);
        return titles;
    }
    /// Into Alpha, and its first row (to Bravo) taken.
    void takeAlphaToBravo() {
        driveInto("Alpha");
        ASSERT_TRUE(shown("Contracts_Page"));
        tap(std::string(Controls::ContractRow) + "1");
        // z = 90 leaves 60 m to Bravo at z = 150, the distance a test expects on the HUD. The move
        // happens whether or not the contract was taken, so after a refusal the list is still open
        // with the car already 60 m from Alpha.
        carTo({0, 0, 90});  // on the way, between Alpha and Bravo
    }
};

// ---- taking a contract --------------------------------------------------------------------------------------

TEST_F(ContractsTest, EnteringAPositionPausesAndListsItsContracts) {
    startContractDrive();
    EXPECT_EQ(data()->positions.size(), 3u);
    EXPECT_FALSE(shown("Contracts_Page"));
    driveInto("Alpha");
    EXPECT_TRUE(shown("Contracts_Page"));
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(GameManager::Instance().isShowingContracts);
    EXPECT_EQ(GameObject::find("Contracts_Title")->getComponent<Text>()->displayedText(), "Alpha");
    // Two contracts, three rows: N1 and N2 filled, the third hidden.
    EXPECT_EQ(GameObject::find("Contract_Row_1")->getComponent<ContractItemUIScript>()->numberText->displayedText(), "N1");
    auto* row2 = GameObject::find("Contract_Row_2")->getComponent<ContractItemUIScript>();
    EXPECT_EQ(row2->numberText->displayedText(), "N2");
    EXPECT_EQ(row2->costRewardText->displayedText(), "50 / 200");
    EXPECT_EQ(row2->timeText->displayedText(), "00:15 / 00:45");
    EXPECT_FALSE(shown("Contract_Row_3"));
    // Not now: the game runs again, nothing taken.
    tap(Controls::CloseContracts);
    EXPECT_FALSE(shown("Contracts_Page"));
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(GameManager::Instance().isShowingContracts);
    EXPECT_FALSE(ContractsViewUIScript::isContractTaken());
}

TEST_F(ContractsTest, RowTextsFormatMinutesAndSeconds) {
    EXPECT_EQ(ContractItemUIScript::formattedTime(100), "01:40");
    EXPECT_EQ(ContractItemUIScript::formattedTime(200), "03:20");
    EXPECT_EQ(ContractItemUIScript::formattedTime(59), "00:59");
    // 125370 ms are 2 min, 5 s and 370 ms, the last part shown as 37 hundredths. The size tag
    // belongs to the returned string, so a test that wants only minutes and seconds takes the
    // first five characters.
    EXPECT_EQ(ContractsViewUIScript::formatTimer(std::chrono::milliseconds(125370)), "02:05:<size=35>37</size>");
    // A time below zero, as when a deadline has just passed, is shown as zero and not with a minus
    // sign.
    EXPECT_EQ(ContractsViewUIScript::formatTimer(std::chrono::milliseconds(-5)), "00:00:<size=35>00</size>");
}

TEST_F(ContractsTest, TakingWithEnoughMoneyPaysOnceAndPointsTheWay) {
    startContractDrive();
    PlayerModel::instance().setMoney(1000);
    takeAlphaToBravo();
    EXPECT_EQ(money(), 900);
    EXPECT_TRUE(ContractsViewUIScript::isContractTaken());
    EXPECT_FALSE(shown("Contracts_Page"));
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(GameManager::Instance().isShowingContracts);
    EXPECT_TRUE(shown("Contract_Running"));
    // Only the destination shows and reacts.
    EXPECT_TRUE(position("Bravo").enterable());
    EXPECT_FALSE(position("Alpha").enterable());
    EXPECT_FALSE(position("Charlie").enterable());
    EXPECT_FALSE(position("Alpha").renderer->activeSelf());
    EXPECT_TRUE(position("Bravo").renderer->activeSelf());
    // The arrow over the car turns to Bravo, ahead of it.
    auto* way = Vantori::WayPointerDataScript::instance()->waypointer.get();
    ASSERT_NE(way, nullptr);
    EXPECT_TRUE(way->shown());
    frames(10);
    Vec3 toBravo = position("Bravo").transform().position() - way->transform().position();
    EXPECT_LT(Vec3::angle(way->transform().rotation() * Vec3::forward(), toBravo), 3.0f);
    // Timer and distance on the HUD.
    wallClock(0.5);
    seconds(0.3);
    EXPECT_EQ(GameObject::find("Contract_Running_Title")->getComponent<Text>()->displayedText(), "Crate to Bravo");
    EXPECT_EQ(GameObject::find("Contract_Timer")->getComponent<Text>()->displayedText().substr(0, 5), "00:59");
    EXPECT_EQ(GameObject::find("Contract_Distance")->getComponent<Text>()->displayedText(), "60 m to Bravo");
    // Driving through another (switched off) position does nothing and costs nothing.
    carTo(position("Charlie").transform().position());
    EXPECT_FALSE(shown("Contracts_Page"));
    EXPECT_EQ(money(), 900);
}

TEST_F(ContractsTest, TooLittleMoneyLeavesNothingTakenAndTheListOpen) {
    startContractDrive();
    PlayerModel::instance().setMoney(99);
    takeAlphaToBravo();
    EXPECT_EQ(money(), 99);
    EXPECT_FALSE(ContractsViewUIScript::isContractTaken());
    EXPECT_TRUE(shown("Contracts_Page"));
    EXPECT_TRUE(shown("NotEnoughMoney_Popup"));
    EXPECT_FALSE(shown("Contract_Running"));
    EXPECT_FALSE(data()->currentContract.has_value());
    EXPECT_EQ(offered(), (std::vector<std::string>{"Crate to Bravo", "Letter to Charlie"}));
    EXPECT_TRUE(position("Charlie").enterable());
    // The pop-up goes after 3 s of real time although the list keeps the game still.
    seconds(3.2);
    EXPECT_FALSE(shown("NotEnoughMoney_Popup"));
    EXPECT_TRUE(shown("Contracts_Page"));
    // The cheaper one can be paid.
    tap(std::string(Controls::ContractRow) + "2");
    EXPECT_EQ(money(), 49);
    EXPECT_TRUE(ContractsViewUIScript::isContractTaken());
}

// ---- arriving -------------------------------------------------------------------------------------------------

TEST_F(ContractsTest, RewardForTheTimeTaken) {
    struct Row {
        int secondsLeft, reward;
    };
    // The default contract: reward 20, best time 100, duration 200.
    const Row rows[] = {{200, 20}, {150, 20}, {100, 20}, {99, 19}, {40, 12}, {10, 10}, {0, 10}};
    Contract c;
    for (const Row& r : rows) EXPECT_EQ(ContractsDataScript::rewardFor(c, r.secondsLeft), r.reward) << r.secondsLeft;
    Contract noBest = c;
    // All 200 s are still left, so the drive is 0 s and the best time is 0 too. The quotient of
    // the two would be 0 / 0; the full reward is expected instead.
    noBest.bestTime = 0;
    EXPECT_EQ(ContractsDataScript::rewardFor(noBest, 200), 20);  // no division by a zero drive
}

TEST_F(ContractsTest, ArrivingPaysByTheDriveTimeAndPausesUntilCollected) {
    struct Row {
        double driveSeconds;
        int reward;  // Alpha -> Bravo: reward 400, best 20 s, duration 60 s
    };
    // Whole seconds left count: 20.4 s of driving leave 39 s, a drive of 21 s.
    const Row rows[] = {{10, 400}, {19.5, 400}, {20.4, 380}, {21.5, 363}, {45.2, 173}, {59.5, 133}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.driveSeconds);
        // The framework has already called SetUp once and will call TearDown once at the end.
        // Tearing down first and setting up second keeps the two paired however many rows run.
        TearDown();  // a fresh game and save directory for every row
        SetUp();
        startContractDrive();
        PlayerModel::instance().setMoney(1000);
        takeAlphaToBravo();
        wallClock(r.driveSeconds);
        // Walking into the zone does not count; driving in does.
        GameManager::Instance().characterOutOfCar = true;
        driveInto("Bravo");
        EXPECT_FALSE(shown("Contract_Finished"));
        // Out of the zone again, 50 m short of Bravo, so that the next call is a new entry and not
        // a car already standing inside.
        carTo({0, 0, 100});
        GameManager::Instance().characterOutOfCar = false;
        driveInto("Bravo");
        ASSERT_TRUE(shown("Contract_Finished"));
        // The reward is paid on arrival; the same amount is checked after the collect button,
        // which must not pay a second time.
        EXPECT_EQ(money(), 900 + r.reward);
        EXPECT_EQ(GameObject::find("Contract_Finished_Text")->getComponent<Text>()->displayedText(),
                  "Your reward is $" + std::to_string(r.reward));
        EXPECT_FALSE(ContractsViewUIScript::isContractTaken());
        EXPECT_EQ(Time::timeScale(), 0.0f);
        EXPECT_TRUE(GameManager::Instance().isShowingContracts);
        EXPECT_FALSE(shown("Contract_Running"));
        EXPECT_FALSE(Vantori::WayPointerDataScript::instance()->waypointer->shown());
        EXPECT_TRUE(position("Alpha").enterable());
        EXPECT_TRUE(position("Charlie").enterable());
        // Collecting: Bravo's own contract is offered at once.
        tap(Controls::GetReward);
        EXPECT_FALSE(shown("Contract_Finished"));
        EXPECT_FALSE(data()->currentContract.has_value());
        // The car still stands at Bravo, so one page gives way to the next and the game stays
        // still.
        EXPECT_TRUE(shown("Contracts_Page"));
        EXPECT_EQ(offered(), (std::vector<std::string>{"Crate back to Alpha"}));
        EXPECT_EQ(money(), 900 + r.reward);
    }
}

TEST_F(ContractsTest, MissingTheDeadlineFailsAtTheNextPollAfterAnAd) {
    Analytics::setEnabled(true);
    Ads::useLocalProvider();
    GameObject::create("AdsController").addComponent<AdsController>();
    frames(30);
    startContractDrive();
    PlayerModel::instance().setMoney(1000);
    takeAlphaToBravo();
    // The deadline runs on the wall clock: past it while the pause menu is open, nothing
    // happens until the game runs again.
    press(Controls::Pause);
    wallClock(61);
    seconds(1);
    EXPECT_FALSE(shown("Contract_Failed"));
    press(Controls::ContinueButton);
    seconds(0.3);
    ASSERT_TRUE(shown("Contract_Failed"));
    EXPECT_TRUE(shown("Ad_Frame")) << "the ad shows over the failed page";
    // The ad lasts 0.5 s by the fixture's settings and closes by itself. The failed page must
    // outlive it, as the player still has to close that page.
    seconds(1.0);
    EXPECT_FALSE(shown("Ad_Frame"));
    EXPECT_TRUE(shown("Contract_Failed"));
    EXPECT_EQ(money(), 900);
    EXPECT_FALSE(ContractsViewUIScript::isContractTaken());
    EXPECT_FALSE(data()->currentContract.has_value());
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(GameManager::Instance().isShowingContracts);
    EXPECT_FALSE(shown("Contract_Running"));
    EXPECT_FALSE(Vantori::WayPointerDataScript::instance()->waypointer->shown());
    EXPECT_TRUE(position("Alpha").enterable());
    bool adAsked = false;
    for (const std::string& e : Analytics::recorded()) adAsked = adAsked || e.find("contract_failed") != std::string::npos;
    EXPECT_TRUE(adAsked) << "the interstitial of a failed contract";
    tap(Controls::HideFailedPage);
    EXPECT_FALSE(shown("Contract_Failed"));
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(GameManager::Instance().isShowingContracts);
    // Arriving late pays nothing.
    driveInto("Bravo");
    EXPECT_FALSE(shown("Contract_Finished"));
    EXPECT_EQ(money(), 900);
}

TEST_F(ContractsTest, EachContractOncePerVisitOfTheDrive) {
    startContractDrive();
    PlayerModel::instance().setMoney(5000);
    takeAlphaToBravo();
    driveInto("Bravo");
    tap(Controls::GetReward);
    tap(Controls::CloseContracts);
    // Back at Alpha only the other contract is offered; after failing that one, none.
    carTo({0, 0, 90});
    driveInto("Alpha");
    EXPECT_EQ(offered(), (std::vector<std::string>{"Letter to Charlie"}));
    // Rows are filled from the contracts still left, so Letter to Charlie, the second row before,
    // is now row 1.
    tap(std::string(Controls::ContractRow) + "1");
    wallClock(46);
    seconds(0.3);
    tap(Controls::HideFailedPage);
    carTo({0, 0, 90});
    driveInto("Alpha");
    EXPECT_TRUE(offered().empty());
    EXPECT_FALSE(shown("Contracts_Page"));
    EXPECT_EQ(Time::timeScale(), 1.0f);
    // A new visit of the drive offers everything again.
    press(Controls::Pause);
    press(Controls::RestartButton);
    ASSERT_TRUE(Engine::runUntil([] { return car() != nullptr; }, 600));
    seconds(6);
    driveInto("Alpha");
    EXPECT_EQ(offered(), (std::vector<std::string>{"Crate to Bravo", "Letter to Charlie"}));
}

TEST_F(ContractsTest, LeavingTheDriveMidContractLeavesNothingBehind) {
    startContractDrive();
    PlayerModel::instance().setMoney(1000);
    takeAlphaToBravo();
    ASSERT_TRUE(data()->currentContract.has_value());
    press(Controls::Pause);
    press(Controls::BackToGarage);
    ASSERT_TRUE(Engine::runUntil([] { return GameObject::find("Garage_Marker") != nullptr; }, 600));
    frames(2);
    // The data object can still be asked in the garage, after the drive scene has gone. What it
    // held of that scene must be let go, or the next drive would start with a contract, positions
    // and a board that no longer exist.
    EXPECT_FALSE(data()->currentContract.has_value());
    EXPECT_FALSE(data()->enteredPosition);
    EXPECT_TRUE(data()->positions.empty());
    EXPECT_FALSE(data()->viewUIScript);
    EXPECT_FALSE(ContractsViewUIScript::isContractTaken());
    EXPECT_FALSE(GameManager::Instance().isShowingContracts);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    // The next drive starts Idle: every position open, no timer, the list full.
    startContractDrive();
    EXPECT_FALSE(shown("Contract_Running"));
    EXPECT_TRUE(position("Charlie").enterable());
    // Twice the 60 s of the contract left behind: had its deadline survived, the failed page would
    // come up in the second that follows.
    wallClock(120);
    seconds(1);
    EXPECT_FALSE(shown("Contract_Failed"));
    driveInto("Alpha");
    EXPECT_EQ(offered().size(), 2u);
}

TEST_F(ContractsTest, ThePauseMenuOverABoardPageKeepsTheGameStill) {
    enum class Page { List, Finished, Failed };
    struct Case {
        const char* name;
        Page page;
        const char* pageObject;
        const char* closeControl;
    };
    const Case cases[] = {{"list", Page::List, "Contracts_Page", Controls::CloseContracts},
                          {"finished", Page::Finished, "Contract_Finished", Controls::GetReward},
                          {"failed", Page::Failed, "Contract_Failed", Controls::HideFailedPage}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();  // a fresh game and save directory for every row
        SetUp();
        startContractDrive();
        PlayerModel::instance().setMoney(1000);
        if (c.page == Page::List) driveInto("Alpha");
        else {
            takeAlphaToBravo();
            if (c.page == Page::Finished) driveInto("Bravo");
            else {
                wallClock(61);
                seconds(0.3);
            }
        }
        ASSERT_TRUE(shown(c.pageObject));
        press(Controls::Pause);
        EXPECT_TRUE(shown("PausedPanel"));
        // The board's buttons wait while the pause menu stands over them.
        tap(c.closeControl);
        EXPECT_TRUE(shown(c.pageObject));
        press(Controls::ContinueButton);
        EXPECT_FALSE(shown("PausedPanel"));
        EXPECT_TRUE(shown(c.pageObject));
        // Closing the pause menu must not simply set the time scale back to 1: the page beneath
        // has stopped the game too, and that stop lasts until the page is closed.
        EXPECT_EQ(Time::timeScale(), 0.0f);
        EXPECT_TRUE(GameManager::Instance().isShowingContracts);
        tap(c.closeControl);
        EXPECT_FALSE(shown(c.pageObject));
        // Collecting a reward at Bravo opens Bravo's own list, which keeps the game still, so the
        // time scale is checked for the other two pages only.
        if (c.page != Page::Finished) {
            EXPECT_EQ(Time::timeScale(), 1.0f);
        }
    }
}

// ---- fuel --------------------------------------------------------------------------------------------------------

TEST_F(ContractsTest, NoFuelIsUsedWhileAContractIsTaken) {
    struct Case {
        const char* name;
        bool fuelUseBefore;
        bool finish;  // else the deadline passes
    };
    // The third row starts with fuel use already off. It tells putting back the earlier value
    // apart from simply switching fuel use on when the contract ends.
    const Case cases[] = {{"finished", true, true}, {"failed", true, false}, {"fuel use was off", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();  // a fresh game and save directory for every row
        SetUp();
        startContractDrive();
        PlayerModel::instance().setMoney(1000);
        car()->useFuelConsumption = c.fuelUseBefore;
        takeAlphaToBravo();
        EXPECT_FALSE(car()->useFuelConsumption);
        if (c.finish) {
            driveInto("Bravo");
            ASSERT_TRUE(shown("Contract_Finished"));
        } else {
            wallClock(61);
            seconds(0.3);
            ASSERT_TRUE(shown("Contract_Failed"));
        }
        EXPECT_EQ(car()->useFuelConsumption, c.fuelUseBefore);
    }
}

// ---- where contracts are offered ---------------------------------------------------------------------------

TEST_F(ContractsTest, OnlyAFreeDriveWithAnOwnedCarOffersContracts) {
    startDrive(Enums::GameType::Pursuit, kContractWorld);
    // The second condition ends the wait after frame 400 even if no such object turns up, so its
    // absence is not a failure here; the checks below accept both a missing and an inactive
    // position.
    ASSERT_TRUE(Engine::runUntil([] { return GameObject::find("Contract_Alpha") != nullptr || Time::frameCount() > 400; }, 600));
    frames(5);
    EXPECT_TRUE(data()->positions.empty());
    EXPECT_FALSE(shown("Contract_Alpha"));
}

TEST_F(ContractsTest, EveryFreeDriveWorldOffersContractsThatCanBeDrivenInTime) {
    auto all = data();
    ASSERT_TRUE(all);
    const float fairSpeed = 40.0f / 3.6f;  // m/s, a calm drive through the streets
    const float detour = 1.4f;             // the streets' way round against the straight line
    for (const std::string& scene : content::drive::worldNames()) {
        SCOPED_TRACE(scene);
        const WorldContracts* world = all->worldContracts(scene);
        ASSERT_NE(world, nullptr);
        EXPECT_GE(world->positions.size(), 5u);
        // Contracts name their destination by position name, so two equal names would leave the
        // target unclear. The set drops duplicates, which then show as a smaller size.
        std::set<std::string> names;
        for (const PositionData& p : world->positions) names.insert(p.name);
        EXPECT_EQ(names.size(), world->positions.size()) << "position names are unique";
        for (const PositionData& p : world->positions) {
            SCOPED_TRACE(p.name);
            EXPECT_GE(p.contracts.size(), 2u);
            EXPECT_LE(p.contracts.size(), 3u);
            std::set<std::string> titles;
            for (const Contract& c : p.contracts) {
                SCOPED_TRACE(c.title);
                titles.insert(c.title);
                const PositionData* to = nullptr;
                for (const PositionData& q : world->positions)
                    if (q.name == c.destinationName) to = &q;
                ASSERT_NE(to, nullptr) << "destination " << c.destinationName;
                EXPECT_NE(to, &p);
                // Distance along the two street axes, height left out, with 40% added. For a
                // destination 300 m away in x and 200 m in z that is 500 * 1.4 = 700 m, and at
                // 11.1 m/s 63 s, which the duration must allow.
                float route = (std::fabs(to->position.x - p.position.x) + std::fabs(to->position.z - p.position.z)) * detour;
                EXPECT_LE(route / fairSpeed, static_cast<float>(c.duration));
                // Dividing by the detour gives the plain axis distance back, 500 m in the same
                // example. At 40 m/s that takes 12.5 s, cut to 12, so a best time under 12 s would
                // fail the check.
                EXPECT_GE(c.bestTime, static_cast<int>(route / detour / 40.0f)) << "best time beyond 144 km/h";
                EXPECT_LT(c.bestTime, c.duration);
                EXPECT_GT(c.cost, 0);
                EXPECT_GT(c.reward, c.cost);
            }
            EXPECT_EQ(titles.size(), p.contracts.size());
        }
        // In the world itself every position registers and every destination is found.
        startDrive(Enums::GameType::Local, scene);
        frames(5);
        EXPECT_EQ(data()->positions.size(), world->positions.size());
        for (auto& ref : data()->positions)
            for (const Contract& c : ref->contracts) EXPECT_TRUE(c.destination) << c.title;
        // The first position lies ahead of the start, on the way.
        press(Controls::Pause);
        press(Controls::BackToGarage);
        ASSERT_TRUE(Engine::runUntil([] { return GameObject::find("Garage_Marker") != nullptr; }, 600));
    }
}

}  // namespace
