// The drive controller: the free-drive start, stunt money for air time, the wheel and body
// contacts that decide it, the pursuit's police cars and its failure, the way back to the
// garage and the clean-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drive/drive_fixture.h"
#include "garage/MainMenuManager.h"
#include "garage/VehicleCustomizer.h"
#include "hud/ReadyPanelScript.h"
#include "loading/AdditiveSceneManager.h"
#include "multiplayer/ArenaPlayerScript.h"
#include "multiplayer/VehicleScript.h"
#include "pickups/WheelContactScript.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "pursuit/PolicePursuitManager.h"
#include "state/CarData.h"
#include "state/GameData.h"

using namespace engine;
using drive_testing::DriveTest;

namespace {

// ---- the free-drive start -----------------------------------------------------------------------

TEST_F(DriveTest, FreeDriveStandsTheCarOnTheStartAndHandsItToThePlayer) {
    // startDrive() returns once car() finds an active controller, so the lines below may use the
    // car at once. With a fresh store the selected car is the Jeep Wrangler, and "(Clone)" marks
    // the object as an instance of the template.
    startDrive();
    CarController* c = car();
    GameObject& g = c->gameObject();
    EXPECT_EQ(g.name(), std::string(drive_testing::kCar) + "(Clone)");
    EXPECT_TRUE(g.compareTag("Player"));
    EXPECT_EQ(VehiclePackage::activePlayerVehicle(), c);
    // The bottom point stands on the start position, turned as it.
    auto* vs = g.getComponent<VehicleScript>();
    ASSERT_TRUE(vs && vs->bottom);
    EXPECT_NEAR(vs->bottom->transform().position().x, 0.0f, 0.05f);
    EXPECT_NEAR(vs->bottom->transform().position().z, 0.0f, 0.05f);
    // Outside the arena the arena script goes; the police spawn points go too.
    frames(1);
    // Looked for one frame after placement, not right away, so removals that take effect with the
    // next frame are through.
    EXPECT_EQ(g.getComponent<ArenaPlayerScript>(), nullptr);
    EXPECT_EQ(GameObject::findWithTag("PolicePositions"), nullptr);
    // The garage hub knows the car; the loading screen is gone; the controls are open.
    EXPECT_EQ(MainMenuManager::Instance().CurrentCustomizableVehicle(), g.getComponent<VehicleCustomizer>());
    EXPECT_EQ(PlayerModel::instance().SelectedCar(), drive_testing::kCar);
    EXPECT_FALSE(menu().loader->activeSelf());
    EXPECT_FALSE(MobileControls::uiLocked());
    EXPECT_EQ(SceneManager::activeScene()->name(), drive_testing::kFlatWorld);
    EXPECT_EQ(GameManager::Instance().gamePhase, Enums::GamePhase::Started);
}

TEST_F(DriveTest, AStoredCarWithoutATemplateDrivesTheDefaultCar) {
    // The name has to be stored before the drive starts, because the choice of template is made
    // while the car is being placed.
    PlayerModel::instance().setSelectedCar("Old Removed Car");
    startDrive();
    EXPECT_EQ(car()->gameObject().name(), std::string(PlayerModel::defaultCar) + "(Clone)");
    // The fallback is written back to the player's selection as well, so the stored name and the
    // car on the road agree afterwards.
    EXPECT_EQ(PlayerModel::instance().SelectedCar(), PlayerModel::defaultCar);
    EXPECT_TRUE(Log::contains("no car template 'Vehicles/Old Removed Car'; driving 'Jeep Wrangler' instead"));
}

TEST_F(DriveTest, AStoredCarWithNoTemplateDrivesAsTheDefaultCar) {
    PlayerModel::instance().setSelectedCar("Car Nobody Ships");
    // Emptying the recent log first makes the count below cover just this start, without lines
    // from the set-up.
    Log::clearRecent();
    startDrive();
    EXPECT_EQ(car()->gameObject().name(), std::string(PlayerModel::defaultCar) + "(Clone)");
    EXPECT_FALSE(menu().loader->activeSelf()) << "the loading screen gives way to the drive";
    int lines = 0;
    // Matches the quoted resource path and not the whole message, so the wording may change. A
    // load tried again on every frame would show up here as a count above 1.
    for (const std::string& l : Log::recent())
        if (l.find("'Vehicles/Car Nobody Ships'") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1) << "one log line names the missing car";
}

TEST_F(DriveTest, TheGamepadRumblesWhenTheCarHitsAWallNotWhileItDrives) {
    startDrive();
    seconds(4);  // the ready count; the car settles on its wheels
    float strength = 0, secs = 0;
    // Takes whatever rumble the settling car may have left, so the check after the first stretch
    // of driving sees new requests only.
    Input::takeRumble(strength, secs);
    GameObject& wall = GameObject::create("Wall");
    // With its centre at y 1 and a height of 4 the wall reaches from y -1 to 3, so the car can go
    // neither under nor over it. Its near face is at z 29.5, and at 40 m wide it still catches a
    // car that drifts sideways.
    wall.transform().setPosition({0, 1, 30});
    wall.addComponent<BoxCollider>().setSize({40, 4, 1});
    Input::setKey(Key::W, true);
    // 90 frames from a standstill: long enough to be driving, short enough to be still on the way
    // to the wall. A faster car or a nearer wall would make the check below fail for the wrong
    // reason.
    seconds(1.5);
    EXPECT_FALSE(Input::takeRumble(strength, secs)) << "driving on the flat is no hit";
    // The loop ends at the first frame that yields a rumble, so this holds the strength of the
    // first hit and secs is its length. Without a hit in 360 frames, six seconds, it stays 0 and
    // misses the lower bound.
    float hardest = 0;
    for (int i = 0; i < 360 && hardest == 0; ++i) {
        frames(1);
        if (Input::takeRumble(strength, secs)) hardest = strength;
    }
    Input::setKey(Key::W, false);
    EXPECT_GE(hardest, 0.25f) << "the hit at speed rumbles";
    EXPECT_LE(hardest, 1.0f);
    EXPECT_GT(secs, 0.08f);
}

TEST_F(DriveTest, TheReadyCountRunsOnceTheCarIsPlaced) {
    startDrive();
    Text* ready = GameObject::find("Ready_Text")->getComponent<Text>();
    GameObject* panel = menu().uiPanel.get();
    // Holds the text's changes, not its frames: a text is added when it differs from the last one,
    // so a "3" shown for many frames counts once. The empty check comes first because back() needs
    // an element.
    std::vector<std::string> seen;
    bool panelHiddenBeforeThree = false;
    for (int i = 0; i < 240; ++i) {
        frames(1);
        const std::string& t = ready->text();
        if (seen.empty() || seen.back() != t) seen.push_back(t);
        if (t == "READY?" && !panel->activeSelf()) panelHiddenBeforeThree = true;
    }
    // The blank at each end belongs to the sequence: the text is empty before the count begins and
    // is cleared again after "GO!". The 240 frames above, four seconds, have to cover the whole
    // run.
    std::vector<std::string> expected = {"", "READY?", "3", "2", "1", "GO!", ""};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(panelHiddenBeforeThree);
    EXPECT_TRUE(panel->activeSelf());
}

TEST_F(DriveTest, PausingDuringTheReadyCountKeepsTheDrivingPanelUnderThePauseHidden) {
    startDrive();
    press("Pause");
    GameObject* panel = menu().uiPanel.get();
    Text* ready = GameObject::find("Ready_Text")->getComponent<Text>();
    // "GO!" is the moment to look at, since in an unpaused drive the count has the driving panel
    // showing by its end. Paused, the panel has to stay hidden there and comes back with the
    // continue button.
    ASSERT_TRUE(Engine::runUntil([&] { return ready->text() == "GO!"; }, 300)) << "the count goes on in real time";
    EXPECT_FALSE(panel->activeSelf());
    press("ContinueButton");
    EXPECT_TRUE(panel->activeSelf());
}

TEST_F(DriveTest, ReadyPanelWaitsUntilItMayCountAndForgetsThatWhenHidden) {
    GameObject& g = GameObject::create("Ready");
    GameObject& textObj = GameObject::create("Ready_Text", g.transform());
    Text& text = textObj.addComponent<Text>();
    // The object is inactive while the component is added, so its text reference and the flag are
    // both set before it first wakes. Added to an active object, it could start without a text.
    g.setActive(false);
    auto& ready = g.addComponent<ReadyPanelScript>();
    ready.mainText = Ref<Text>(text);
    ReadyPanelScript::canCount() = false;
    g.setActive(true);
    // Two seconds with the flag off, far more than the 20 frames that later bring up "READY?", so
    // the blank text is due to the flag and not to a short wait.
    frames(120);
    EXPECT_EQ(text.text(), "");
    ReadyPanelScript::canCount() = true;
    // The count is in real time: a frozen game still counts.
    Time::setTimeScale(0);
    frames(20);
    EXPECT_EQ(text.text(), "READY?");
    g.setActive(false);
    // The flag is reached through the class, not the object, so it would carry over to the next
    // drive. Hiding the panel clears it, and the next count waits for its own car.
    EXPECT_FALSE(ReadyPanelScript::canCount());
}

// ---- car templates ------------------------------------------------------------------------------------

TEST_F(DriveTest, EveryCarAssetHasAnInactiveTemplateWithTheDrivesPieces) {
    std::vector<std::string> cars = content::drive::carAssetNames();
    ASSERT_GE(cars.size(), 6u);
    for (const std::string& name : cars) {
        SCOPED_TRACE(name);
        auto prefab = Resources::load("Vehicles/" + name);
        ASSERT_TRUE(prefab);
        EXPECT_FALSE(prefab->activeSelf());
        // An instance takes over the template's inactive state, so whoever places a car has to
        // switch it on. This is why the fixture's car() also asks whether the controller is
        // active.
        GameObject* g = instantiate(*prefab);
        ASSERT_TRUE(g);
        EXPECT_FALSE(g->activeSelf());
        EXPECT_TRUE(g->compareTag("Player"));
        EXPECT_EQ(Layers::layerToName(g->layer()), "Car");
        auto* c = g->getComponent<CarController>();
        ASSERT_TRUE(c);
        EXPECT_EQ(c->wheelColliders().size(), 4u);
        auto* vs = g->getComponent<VehicleScript>();
        ASSERT_TRUE(vs);
        EXPECT_TRUE(vs->bottom);
        EXPECT_TRUE(vs->walk);
        auto* vc = g->getComponent<VehicleCustomizer>();
        ASSERT_TRUE(vc);
        EXPECT_TRUE(vc->bodyColorRenderer);
        EXPECT_TRUE(vc->windowGlassRenderer);
        EXPECT_EQ(vc->caliperRenderers.size(), 4u);
        EXPECT_EQ(vc->diskRenderers.size(), 4u);
        EXPECT_TRUE(g->getComponent<ArenaPlayerScript>());
        for (const char* w : {"FrontLeft", "FrontRight", "RearLeft", "RearRight"}) {
            // For "FrontLeft" this gives "Wheels/FrontLeftWheel/FrontLeftHolder", while the
            // caliper sits in the other branch, at "WheelColliders/FrontLeft/Caliper". The paths
            // are looked up by name, so renaming a part in a template breaks them.
            Transform* holder = g->transform().find(std::string("Wheels/") + w + "Wheel/" + w + "Holder");
            ASSERT_TRUE(holder) << w;
            EXPECT_TRUE(holder->find("Tyre"));
            EXPECT_TRUE(holder->find("Disk"));
            EXPECT_TRUE(holder->find("Brake"));
            EXPECT_TRUE(g->transform().find(std::string("WheelColliders/") + w + "/Caliper"));
        }
        g->destroy();
    }
    frames(1);
}

TEST_F(DriveTest, APlacedCarWearsItsStoredColours) {
    auto data = Vantori::GameData::instance()->getCarData(drive_testing::kCar);
    ASSERT_TRUE(data);
    Color red{0.9f, 0.1f, 0.1f, 1};
    // Stored before the drive begins, because the car takes its colours from the car data as it is
    // placed. The glass is left alone and compared with whatever the data holds for it.
    data->setCarSpecificColor(Enums::Colors::Body, red);
    startDrive();
    frames(2);
    auto* vc = car()->gameObject().getComponent<VehicleCustomizer>();
    ASSERT_TRUE(vc && vc->bodyColorRenderer);
    EXPECT_EQ(vc->bodyColorRenderer->activeMaterial()->color, red);
    EXPECT_EQ(vc->windowGlassRenderer->activeMaterial()->color, data->getCarSpecificColor(Enums::Colors::Glass));
}

// ---- stunt money -------------------------------------------------------------------------------------

TEST_F(DriveTest, StuntMoneyRoundsAirTimeToWholeSecondsHalfToEven) {
    startDrive();
    struct Case {
        float airTime;
        int paid;
    };
    // Each whole second pays 100. Halves go to the even neighbour: 0.5 gives 0, 1.5 and 2.5 both
    // give 2 and so 200, 3.5 gives 4 and so 400. These halves are exact as floats, so they are
    // true ties.
    for (Case k : {Case{0.4f, 0}, Case{0.5f, 0}, Case{0.6f, 100}, Case{2.4f, 200}, Case{2.5f, 200}, Case{3.5f, 400},
                   Case{1.5f, 200}}) {
        SCOPED_TRACE(k.airTime);
        int before = money();
        // Sets the measured time directly, so the payment is tested without flying. The balance
        // grows from case to case, which is why the difference is compared and not the total.
        drive()._airTime = k.airTime;
        drive().giveMoney();
        EXPECT_EQ(money() - before, k.paid);
    }
}

/// Takes the wheel and body reports out of the car's hands, so a test sets the flags.
void holdStill(GameObject& car) {
    // Left on, the reporter would overwrite the flags a test sets with the real wheel contacts.
    if (auto* reporter = car.getComponent<WheelContactScript>()) reporter->setEnabled(false);
    // A kinematic body is not moved by gravity or forces, so the car neither falls nor tips over
    // while the flags say it flies.
    if (auto* body = car.getComponent<Rigidbody>()) body->setIsKinematic(true);
}

// Sets all eight slots, the four spare ones included, because the car counts as airborne only when
// no slot is on the ground. One grounded slot is enough to end a jump.
void allWheels(GameScript& d, bool inAir) {
    for (int i = 0; i < 8; ++i) inAir ? d.wheelInAir(i) : d.wheelOnGround(i);
}

TEST_F(DriveTest, TheMeasuredJumpPaysOnLanding) {
    startDrive();
    holdStill(car()->gameObject());
    // Begins from a grounded car whatever the wheels reported before, so the jump starts at the
    // change to the air below.
    allWheels(drive(), false);
    frames(2);
    int before = money();
    allWheels(drive(), true);
    seconds(2.0);
    EXPECT_EQ(money(), before) << "nothing is paid in the air";
    drive().wheelOnGround(2);
    frames(1);
    // The tolerance is three frames, as the flags are acted on in the frame after they are set.
    // Anything between 1.95 and 2.05 rounds to 2 seconds and pays 200.
    EXPECT_NEAR(drive()._airTime, 2.0f, 0.05f);
    EXPECT_EQ(money(), before + 200);
    // The body touching the ground ends a jump as the wheels do.
    drive().wheelInAir(2);
    // Wheel 2 was the one slot on the ground, so lifting it makes the car airborne again. The
    // second that follows adds 100, for 300 in all.
    frames(1);
    seconds(1.0);
    drive().bodyTouchedGround();
    frames(1);
    EXPECT_EQ(money(), before + 300);
    // A car lying on its roof is not in the air.
    seconds(2.0);
    EXPECT_EQ(money(), before + 300);
    EXPECT_FALSE(drive()._airTimerStarted);
}

TEST_F(DriveTest, ARepairNeitherStartsNorPaysAJump) {
    startDrive();
    holdStill(car()->gameObject());
    allWheels(drive(), false);
    frames(2);
    int before = money();
    menu().isRepairing = true;
    allWheels(drive(), true);
    seconds(1.5);
    menu().isRepairing = false;
    drive().wheelOnGround(0);
    frames(1);
    EXPECT_EQ(money(), before);
    // A jump under way when the repair begins is dropped, not paid.
    allWheels(drive(), true);
    seconds(1.5);
    menu().isRepairing = true;
    // The drive needs a frame in which it sees the repair. Set and cleared between two frames, the
    // flag would go unnoticed and the jump would be paid.
    frames(1);
    menu().isRepairing = false;
    drive().wheelOnGround(0);
    frames(1);
    EXPECT_EQ(money(), before);
}

TEST_F(DriveTest, NoAirTimeBeforeTheCarIsPlaced) {
    // Wheel flags start "in air"; without a car on the start there is nothing to time.
    GameManager::Instance().choosedSceneName = "NoSuchWorld";
    // Loads the scene directly, because startDrive() waits for a car and would fail in a world
    // that does not exist.
    loadNow("game");
    int before = money();
    seconds(2.0);
    EXPECT_FALSE(drive()._airTimerStarted);
    drive().bodyTouchedGround();
    frames(1);
    EXPECT_EQ(money(), before);
}

TEST_F(DriveTest, NoAirTimeInNetworkedDrives) {
    for (Enums::GameType type : {Enums::GameType::Online, Enums::GameType::Arena}) {
        SCOPED_TRACE(static_cast<int>(type));
        startDrive(type);
        GameObject& stand = GameObject::create("StandIn");
        // Fills the reference that is empty in the test before this one. The timer therefore stays
        // off because of the game type and not for want of a car. Any component will do, since
        // nothing here drives it.
        GameManager::Instance().torq_CarController = Ref<Component>(&stand.addComponent<Rigidbody>());
        int before = money();
        allWheels(drive(), true);
        seconds(2.0);
        drive().bodyTouchedGround();
        frames(1);
        EXPECT_FALSE(drive()._airTimerStarted);
        EXPECT_EQ(money(), before);
    }
}

TEST_F(DriveTest, WheelsAndBodyReportTheirGroundContact) {
    startDrive();
    frames(30);
    // On the ground: the four wheels down, the four spare slots "in air".
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(drive()._wheelsInAir[static_cast<std::size_t>(i)]) << i;
    for (int i = 4; i < 8; ++i) EXPECT_TRUE(drive()._wheelsInAir[static_cast<std::size_t>(i)]) << i;
    EXPECT_FALSE(drive().isAirborne());
    // Lifted high, every wheel reports it is off the ground.
    car()->transform().setPosition({0, 30, 0});
    frames(3);
    EXPECT_TRUE(drive().isAirborne());
    EXPECT_TRUE(drive()._airTimerStarted);
    // Dropped on its roof: the body reports the ground, which ends the flight.
    car()->transform().setPositionAndRotation({0, 2.5f, 0}, Quat::euler(0, 0, 180));
    // Polled because the fall takes a varying number of frames; 180 of them allow three seconds.
    EXPECT_TRUE(Engine::runUntil([&] { return drive()._bodyIsTouchingGround; }, 180));
    frames(2);
    EXPECT_FALSE(drive().isAirborne());
}

TEST_F(DriveTest, DrivingOffARampPaysStuntMoney) {
    // The city's first kicker is 50 m ahead of the start.
    startDrive(Enums::GameType::Local, "ModernCity");
    frames(150);  // the ready count
    // Read after the count, so nothing from the car's settling is mixed into the jump's pay. The
    // two seconds of coasting at the end give the car time to land, as a jump pays on landing.
    int before = money();
    Input::setKey(Key::W, true);
    seconds(6.0);
    Input::setKey(Key::W, false);
    seconds(2.0);
    EXPECT_GT(car()->transform().position().z, -100.0f) << "the car passed the kicker";
    EXPECT_GT(money(), before);
}

// ---- the way back, clean-up ----------------------------------------------------------------------------

TEST_F(DriveTest, GoToGarageWaitsThenLeavesThroughTheMenu) {
    startDrive();
    drive().startSequence(GameScript::goToGarage(2));
    seconds(1.9);
    EXPECT_FALSE(GameManager::Instance().fromGameToGarage);
    // 1.9 of the 2 seconds have passed, so the 120 frames cover the last tenth and the loading of
    // the garage.
    EXPECT_TRUE(Engine::runUntil([] { return SceneManager::activeScene()->name() == "Garage"; }, 120));
    EXPECT_TRUE(GameManager::Instance().fromGameToGarage);
}

TEST_F(DriveTest, LeavingTheDriveCleansUp) {
    GameManager::Instance().gameType = Enums::GameType::Pursuit;
    loadNow("game");
    // The action is reached without an instance and outlives the scene. A subscription left behind
    // would still be called after its drive is gone, so the count must be back at 0 in the garage.
    EXPECT_EQ(GameScript::enterNewLevelAction().subscriberCount(), 1);
    EXPECT_TRUE(GameManager::Instance().gameScript);
    loadNow("Garage");
    EXPECT_EQ(GameScript::Instance(), nullptr);
    EXPECT_FALSE(GameManager::Instance().gameScript);
    EXPECT_EQ(GameScript::enterNewLevelAction().subscriberCount(), 0);
    EXPECT_EQ(GameMenuManager::instance(), nullptr);
}

// ---- pursuit ---------------------------------------------------------------------------------------------

/// A police car stand-in: a robot-driven car with a siren, under "Vehicles/Police".
void registerPoliceTemplate() {
    Resources::registerPrefab(
        "Vehicles/Police",
        [](GameObject& root) {
            root.setTag("Police");
            root.addComponent<Rigidbody>();
            root.addComponent<AudioSource>();
            root.addComponent<AIDriver>();
        },
        /*active=*/true);
}

TEST_F(DriveTest, PursuitPlacesThePoliceByDifficultyAndLevel) {
    registerPoliceTemplate();
    struct Case {
        Enums::PursuitType type;
        int first, later;
    };
    // Totals after one passed level: Easy 1 + 1 = 2, Normal 1 + 2 = 3, Hard 4 + 3 = 7. Hard begins
    // with one car for each of the flat world's four police points.
    for (Case k : {Case{Enums::PursuitType::Easy, 1, 1}, Case{Enums::PursuitType::Normal, 1, 2},
                   Case{Enums::PursuitType::Hard, 4, 3}}) {
        SCOPED_TRACE(static_cast<int>(k.type));
        // The reset drops what was registered, so the content, the flat world and the police
        // template are registered again for every case before the scene loads.
        Engine::reset();
        content::registerDriveContent();
        SceneManager::registerScene(drive_testing::kFlatWorld, drive_testing::buildFlatWorld);
        registerPoliceTemplate();
        GameManager::Instance().setPursuitType(k.type);
        // The pursuit world of every difficulty is the flat test world.
        auto levels = std::make_shared<PursuitLevelData>();
        levels->scenes = {drive_testing::kFlatWorld, drive_testing::kFlatWorld, drive_testing::kFlatWorld};
        Resources::putAsset(PursuitLevelData::resourcePath, levels);
        GameManager::Instance().gameType = Enums::GameType::Pursuit;
        loadNow("game");
        GameObject* holder = GameObject::find("PoliceHolder");
        ASSERT_TRUE(holder);
        ASSERT_TRUE(Engine::runUntil([&] { return holder->transform().childCount() == k.first; }, 600));
        EXPECT_TRUE(MobileControls::uiLocked()) << "the controls stay locked while the run is prepared";
        // Before the chase the robots wait; the first car stands on the first police point.
        Transform* first = holder->transform().child(0);
        EXPECT_FALSE(first->gameObject().getComponent<AIDriver>()->enabled());
        EXPECT_EQ(first->gameObject().name(), "Police(Clone)_0_ 0");
        // The points' parent is at z -20 and the first point's row offset is 0, as i / 2 is 0 for
        // i = 0. The third and fourth points would be at -29.
        EXPECT_NEAR(first->position().z, -20.0f, 0.01f);
        GameManager::Instance().pursuitLevelTimer = true;
        frames(2);
        EXPECT_TRUE(first->gameObject().getComponent<AIDriver>()->enabled());
        // A passed level adds the difficulty's number plus one, chasing at once.
        GameScript::enterNewLevelAction().invoke();
        ASSERT_TRUE(Engine::runUntil([&] { return holder->transform().childCount() == k.first + k.later; }, 60));
        // New cars are appended, so index k.first is the first newcomer: child 1 on Easy, child 4
        // on Hard.
        EXPECT_TRUE(holder->transform().child(k.first)->gameObject().getComponent<AIDriver>()->enabled());
    }
}

TEST_F(DriveTest, AFailedPursuitFreezesTheChaseShowsThePopupAndGoesBack) {
    registerPoliceTemplate();
    auto levels = std::make_shared<PursuitLevelData>();
    levels->scenes = {drive_testing::kFlatWorld, drive_testing::kFlatWorld, drive_testing::kFlatWorld};
    Resources::putAsset(PursuitLevelData::resourcePath, levels);
    GameManager::Instance().gameType = Enums::GameType::Pursuit;
    loadNow("game");
    GameObject* holder = GameObject::find("PoliceHolder");
    ASSERT_TRUE(Engine::runUntil([&] { return holder->transform().childCount() == 1 && car(); }, 600));
    GameObject& popup = GameObject::create("FailedPopup");
    popup.setActive(false);
    drive().pursuitLevelFailedPopUpScript = Ref<GameObject>(popup);
    // The preparation keeps the controls locked, so they are opened first; otherwise the lock
    // checked after the death would prove nothing.
    MobileControls::setUILocked(false);

    GameManager::Instance().doDeathAction();
    EXPECT_TRUE(MobileControls::uiLocked());
    frames(1);
    EXPECT_TRUE(holder->transform().child(0)->gameObject().getComponent<Rigidbody>()->isKinematic());
    // The driver component is removed, not just disabled as before the chase, and the kinematic
    // body keeps the car where it stopped.
    EXPECT_EQ(holder->transform().child(0)->gameObject().getComponent<AIDriver>(), nullptr);
    EXPECT_TRUE(car()->rigidbody()->isKinematic());
    // Brackets the popup's delay: hidden at about 0.4 seconds, shown at about 0.6. The next wait
    // brings the time to about 5.4 seconds with the garage not yet loaded.
    seconds(0.4);
    EXPECT_FALSE(popup.activeSelf());
    seconds(0.2);
    EXPECT_TRUE(popup.activeSelf());
    seconds(4.8);
    EXPECT_NE(SceneManager::activeScene()->name(), "Garage");
    EXPECT_TRUE(Engine::runUntil([] { return SceneManager::activeScene()->name() == "Garage"; }, 120));
}

}  // namespace
