// The drive scene's menu: the refresh window, headlights, drift mode, camera, slow motion,
// pause and continue, restart, the way back to the garage, the speedometer's unit, the
// tachometer needle, the stored control type, and the small timers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "drive/drive_fixture.h"
#include "hud/CountDownTimer.h"
#include "hud/TimerUI.h"
#include "loading/AdditiveSceneManager.h"
#include "platform/ui.h"
#include "state/TimerUtil.h"

using namespace engine;
using drive_testing::DriveTest;

namespace {

// Tests press controls by name and then read the menu's public fields or the state behind them.
// Preferences such as the unit or control type must be stored before startDrive(), because the
// tests check what the drive picks up as it begins.
class MenuTest : public DriveTest {
protected:
    /// A free drive past its ready count, so the driving panel is up.
    void startFreeDrive() {
        startDrive();
        seconds(3.0);
        // A failed ASSERT in a helper leaves the helper, not the test that called it. The check
        // that the panel is up marks the end of the ready count, which the driving buttons need.
        ASSERT_TRUE(menu().uiPanel->activeInHierarchy());
    }
    // The named object must exist and carry a Text, since both lookups are dereferenced. The
    // failure message gives the name that was asked for.
    static Text& text(const std::string& name) {
        GameObject* g = GameObject::find(name);
        EXPECT_TRUE(g) << name;
        return *g->getComponent<Text>();
    }
    // A roll of 90 degrees lays the car's up vector flat, so its y is about 0 and upright() turns
    // false. The velocity is cleared so that old motion does not carry the car away, and one frame
    // lets the new pose take effect.
    static void tipOver(CarController& c) {
        c.transform().setRotation(Quat::euler(0, 30, 90));
        c.rigidbody()->setVelocity({});
        frames(1);
    }
    // The y of the unit up vector is the cosine of the lean, so 0.95 accepts a lean of up to about
    // 18 degrees. This leaves room for suspension and slope, but not for a car on its side.
    static bool upright(const CarController& c) { return c.transform().up().y > 0.95f; }
};

// ---- refresh -------------------------------------------------------------------------------------

TEST_F(MenuTest, RefreshInFreeDriveResetsThenRecoversToTheNearestRepairPoint) {
    startFreeDrive();
    CarController& c = *car();
    // The place is 10 m off the line of the repair point at x 0. A press that only rights the car
    // therefore keeps x near 10, and one that moves it to the repair point shows clearly.
    c.transform().setPosition({10, 0.6f, 5});
    tipOver(c);
    tap("Refresh");
    EXPECT_TRUE(upright(c)) << "the first press puts the car back on its wheels";
    EXPECT_NEAR(c.transform().position().x, 10.0f, 0.5f);
    EXPECT_EQ(menu().refreshButtonClickedCount, 1);
    EXPECT_FLOAT_EQ(menu().changeWaitTime, 4.0f);
    EXPECT_TRUE(menu().isRepairing);
    // The button hides for a second, so presses are at least that far apart.
    EXPECT_FALSE(menu().refresh->activeSelf());
    // Slightly more than the second for which the button hides, so the check does not depend on
    // the exact frame of its return.
    seconds(1.05);
    EXPECT_TRUE(menu().refresh->activeSelf());
    EXPECT_FALSE(menu().isRepairing);

    // Together with the 1.05 s above this makes about 1.5 s since the first press, well inside the
    // 4.0 s of changeWaitTime, so the next press counts as the second one of the same window.
    seconds(0.45);
    tipOver(c);
    tap("Refresh");
    // The second press in the window moves it to the nearest repair point (40 m ahead, not
    // the one 120 m to the side), above it and upright, and closes the window.
    Vec3 p = c.transform().position();
    EXPECT_NEAR(p.x, 0.0f, 0.3f);
    EXPECT_NEAR(p.z, 40.0f, 0.3f);
    // The car is put down from above the ground, so right after the press its height is still over
    // 2 m. The later check below 0.5 m shows that it has landed.
    EXPECT_GT(p.y, 2.0f);
    EXPECT_TRUE(upright(c));
    EXPECT_EQ(menu().refreshButtonClickedCount, 0);
    EXPECT_FLOAT_EQ(menu().changeWaitTime, 4.0f);
    // It comes down on its wheels, held still for a moment first.
    seconds(2.0);
    EXPECT_TRUE(upright(c));
    EXPECT_LT(c.transform().position().y, 0.5f);
    EXPECT_LT(c.speed(), 2.0f);
    // Both windows over: back to the start values.
    seconds(3.0);
    // About 5 s have passed since the second press (2.0 + 3.0), more than the 4.0 s that
    // changeWaitTime held then, so it has gone back to 2.0.
    EXPECT_EQ(menu().refreshButtonClickedCount, 0);
    EXPECT_FLOAT_EQ(menu().changeWaitTime, 2.0f);
}

TEST_F(MenuTest, RefreshOnlineSkipsTheSecondPressAndResetsOnTheThird) {
    startDrive(Enums::GameType::Online);
    // The test supplies the car itself in an online drive. Its controller has to be stored in
    // torq_CarController before the presses, and the 30 frames give the car half a second to
    // settle on its wheels.
    GameObject* g = instantiate("Vehicles/" + std::string(drive_testing::kCar), {0, 0.05f, 0}, Quat{});
    ASSERT_TRUE(g);
    g->setActive(true);
    GameManager::Instance().torq_CarController = Ref<Component>(g->getComponent<CarController>());
    CarController& c = *g->getComponent<CarController>();
    frames(30);
    ASSERT_TRUE(menu().refresh->activeInHierarchy()) << "online drives show the refresh button";

    tipOver(c);
    tap("Refresh");
    EXPECT_TRUE(upright(c));
    // The presses are 1.5 s apart, longer than the one second for which the free drive test sees
    // the button hidden.
    seconds(1.5);
    tipOver(c);
    // Taken after the car was tipped, so the distance below measures the press alone. The 0.8 m
    // allows for the car settling on its side, yet is far less than a move to a repair point would
    // be.
    Vec3 before = c.transform().position();
    tap("Refresh");
    EXPECT_FALSE(upright(c)) << "the second press does nothing online";
    EXPECT_LT((c.transform().position() - before).length(), 0.8f) << "nor moves the car";
    seconds(1.5);
    tap("Refresh");
    EXPECT_TRUE(upright(c)) << "the third press resets the car again";
}

// ---- drive buttons ------------------------------------------------------------------------------------

TEST_F(MenuTest, HeadlightsCycleLowHighOff) {
    startFreeDrive();
    CarController& c = *car();
    EXPECT_EQ(text("Lights_State").text(), "Off");
    struct Step {
        const char* shown;
        bool low, high;
    };
    // The steps share one car and build on each other: from Off the presses give Low, High and Off
    // again. High keeps the low beam on as well, so both flags are true there.
    for (Step s : {Step{"Low", true, false}, Step{"High", true, true}, Step{"Off", false, false}}) {
        SCOPED_TRACE(s.shown);
        tap("FrontLights");
        EXPECT_EQ(text("Lights_State").text(), s.shown);
        EXPECT_EQ(c.lowBeamHeadLightsOn, s.low);
        EXPECT_EQ(c.highBeamHeadLightsOn, s.high);
    }
}

TEST_F(MenuTest, DriftModeTogglesWithItsColours) {
    startFreeDrive();
    // The reference is read after both presses, so the menu has to change this same label in
    // place.
    Text& state = text("Drift_State");
    tap("DriftMode");
    EXPECT_EQ(VehiclePackage::behaviourType(), BehaviourType::Drift);
    EXPECT_EQ(state.text(), "ON");
    // The colour is compared in whole bytes, which avoids differences in the last digits of the
    // float channels.
    EXPECT_EQ(Color32::from(state.color), (Color32{249, 255, 0, 255}));
    tap("DriftMode");
    EXPECT_EQ(VehiclePackage::behaviourType(), BehaviourType::Racing);
    EXPECT_EQ(state.text(), "OFF");
    EXPECT_EQ(Color32::from(state.color), (Color32{200, 234, 234, 255}));
}

TEST_F(MenuTest, SwitchCameraStepsTheFollowingCamera) {
    startFreeDrive();
    // The pointer is fetched once before the press. The test thus shows that the camera in use
    // changes its mode, not that another camera takes over.
    FollowCamera* cam = VehiclePackage::activePlayerCamera();
    ASSERT_TRUE(cam);
    EXPECT_EQ(cam->mode, CameraMode::Chase);
    tap("Switch Camera");
    EXPECT_EQ(cam->mode, CameraMode::Far);
}

TEST_F(MenuTest, SlowMotionTwiceIsNormalSpeedWithTheSoundSetting) {
    startFreeDrive();
    press("SlowMo");
    EXPECT_FLOAT_EQ(Time::timeScale(), GameMenuManager::slowMotionScale);
    press("SlowMo");
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    // Returning to normal speed also decides whether sound plays. With the sound setting
    // untouched, audio must be running again.
    EXPECT_FALSE(Audio::paused());
    // A muted player stays muted.
    PlayerModel::instance().setSoundOFF(true);
    press("SlowMo");
    press("SlowMo");
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    // The two presses bring the time scale back to 1, but the player's sound setting wins over the
    // return to normal speed, so audio stays paused.
    EXPECT_TRUE(Audio::paused());
}

// ---- pause, restart, garage --------------------------------------------------------------------------

TEST_F(MenuTest, PauseAndContinueKeepThePauseWhileTheContractsBoardShows) {
    startFreeDrive();
    GameObject& paused = *menu().pausedPanel;
    GameObject& panel = *menu().uiPanel;
    // The contracts board needs the game stopped for itself. Continue then closes the pause panel
    // and brings back the driving panel as usual, but the time scale stays 0 instead of returning
    // to 1.
    struct Case {
        bool contracts;
        float scaleAfterContinue;
    };
    for (Case k : {Case{false, 1.0f}, Case{true, 0.0f}}) {
        SCOPED_TRACE(k.contracts);
        TimerUtil::release();
        GameManager::Instance().isShowingContracts = k.contracts;
        tap("Pause");
        EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
        EXPECT_TRUE(paused.activeSelf());
        EXPECT_FALSE(panel.activeSelf());
        tap("ContinueButton");
        EXPECT_FLOAT_EQ(Time::timeScale(), k.scaleAfterContinue);
        EXPECT_FALSE(paused.activeSelf());
        EXPECT_TRUE(panel.activeSelf());
    }
}

TEST_F(MenuTest, EscapePausesAndContinues) {
    startFreeDrive();
    // A key stays down until it is set up again. It is released after one frame so that the second
    // Escape further down counts as a new press and not as the first one still held.
    Input::setKey(Key::Escape, true);
    frames(1);
    Input::setKey(Key::Escape, false);
    frames(2);
    EXPECT_TRUE(menu().pausedPanel->activeSelf());
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
    Input::setKey(Key::Escape, true);
    frames(1);
    Input::setKey(Key::Escape, false);
    // Frames go on running at time scale 0, which is why a key can still end the pause.
    frames(3);
    EXPECT_FALSE(menu().pausedPanel->activeSelf());
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(MenuTest, RestartFromThePauseStartsANewDriveUnpaused) {
    startFreeDrive();
    // The handle turns false when the old drive's object is destroyed. Waiting for that, and for a
    // new GameScript and car, keeps the checks below from looking at the drive that is being left.
    Ref<GameScript> old(GameScript::Instance());
    // Moves the car 30 m from the start, so a z near 0 at the end can only come from a new drive.
    car()->transform().setPosition({30, 0.5f, 30});
    tap("Pause");
    ASSERT_FLOAT_EQ(Time::timeScale(), 0.0f);
    tap("RestartButton");
    // The scale is back at once, before the new scene has loaded. It is checked again after the
    // load, since the new drive must not bring the pause back.
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    ASSERT_TRUE(Engine::runUntil([&] { return !old && GameScript::Instance() && car(); }, 600));
    EXPECT_NEAR(car()->transform().position().z, 0.0f, 0.2f) << "the new drive starts on the start";
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(MenuTest, BackToTheGarageUnpausesAndDropsThePlayServiceObject) {
    startFreeDrive();
    GameObject& playService = GameObject::create("PlayServiceUtilScript");
    // An object marked this way survives scene changes, so loading the garage would not remove it.
    // It is gone at the end only if the way back destroys it on purpose.
    playService.dontDestroyOnLoad();
    tap("Pause");
    tap("BackToGarage");
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    // The loading screen is already up while the garage still loads.
    EXPECT_TRUE(menu().loader->activeSelf());
    ASSERT_TRUE(Engine::runUntil([] { return SceneManager::activeScene()->name() == "Garage"; }, 600));
    EXPECT_EQ(GameObject::find("PlayServiceUtilScript"), nullptr);
}

// ---- displays ------------------------------------------------------------------------------------------

TEST_F(MenuTest, SpeedometerShowsTheChosenUnit) {
    struct Case {
        // 0 stands for kilometres and 1 for miles. The same speed is used in both rounds: 100 km/h
        // is 62.1 miles per hour, shown as the whole number 62.
        int kmMile;
        const char* unit;
        const char* shown;
    };
    for (Case k : {Case{0, "Km/h", "100"}, Case{1, "Ml/h", "62"}}) {
        SCOPED_TRACE(k.unit);
        PlayerModel::instance().setKmMile(k.kmMile);
        // Each round starts a new drive after its unit was stored, so the label is checked as the
        // drive sets it up.
        startFreeDrive();
        EXPECT_EQ(text("Speed_Unit").text(), k.unit);
        // In the air, so that nothing but a little gravity changes the speed for a frame.
        car()->transform().setPosition({0, 40, 0});
        // The body's velocity is in metres per second: 100 / 3.6 is about 27.8.
        car()->rigidbody()->setVelocity(car()->transform().forward() * (100.0f / 3.6f));
        frames(1);
        EXPECT_EQ(text("Speed_Text").text(), k.shown);
    }
}

TEST_F(MenuTest, TheNeedleFollowsTheEngineAlongItsCurve) {
    startFreeDrive();
    GameMenuManager& m = menu();
    // The path is the quadratic Bezier curve through the three points; its end is point 2.
    Vec3 p2 = m.point2->transform().localPosition();
    EXPECT_NEAR((m.positions.back() - p2).length(), 0.0f, 1e-3f);
    Vec3 p0 = m.point0->transform().localPosition(), p1 = m.point1->transform().localPosition();
    // Halfway along a quadratic Bezier curve the three points weigh 0.25, 0.5 and 0.25. Entry 24
    // as this middle fits t = (i + 1) / 50, that is 25 / 50 here and 50 / 50 at index 49, the
    // greatest arrayIndex allowed below.
    Vec3 mid = p0 * 0.25f + p1 * 0.5f + p2 * 0.25f;
    EXPECT_NEAR((m.positions[24] - mid).length(), 0.0f, 1e-3f);

    Input::setKey(Key::W, true);
    seconds(2.0);
    Input::setKey(Key::W, false);
    float v = m.currentVehicleSpeedValue;
    EXPECT_GT(v, 0.2f);
    // The cast drops the fraction: a value of 0.5 gives 24.5 and so index 24, and 1.0 gives 49.
    // The clamp keeps values outside 0 to 1 from indexing past the ends of the path.
    EXPECT_EQ(m.arrayIndex, static_cast<int>(std::fabs(std::clamp(v, 0.0f, 1.0f)) * 49.0f) ) ;
    float angle = m.arrow->transform().localEulerAngles().z;
    // Euler angles are read back between 0 and 360, so a needle at -2 degrees reads 358. Folding
    // the upper half down makes it comparable with the signed value below.
    if (angle > 180) angle -= 360;
    // The needle turns in a straight line from 3.5 degrees at value 0 to -6 degrees at value 1; a
    // value of 0.5 gives -1.25.
    EXPECT_NEAR(angle, 3.5f + v * (-6.0f - 3.5f), 0.05f);
}

TEST_F(MenuTest, TheStoredControlTypeAppliesOnTheFirstFrame) {
    PlayerModel::instance().setControlType("Gyroscope");
    startDrive();
    frames(1);
    GameMenuManager& m = menu();
    EXPECT_FALSE(m.controlTypeMenus[0]->activeSelf());
    EXPECT_TRUE(m.controlTypeMenus[1]->activeSelf());
    EXPECT_FALSE(m.controlTypeMenus[2]->activeSelf());
    EXPECT_EQ(MobileControls::mode(), 1);
    // The gas control must be the one inside the layout now showing. Another layout's button would
    // be hidden and could not be pressed.
    EXPECT_EQ(MobileControls::gasControl(), m.controlTypeMenus[1]->transform().find("Gas")->gameObject().getComponent<OnScreenControl>());
    // A press of another type's button switches and stores it.
    press("Wheel");
    EXPECT_TRUE(m.controlTypeMenus[2]->activeSelf());
    EXPECT_EQ(PlayerModel::instance().ControlType(), "Wheel");
}

TEST_F(MenuTest, KeyboardGamepadAndOnScreenGasAllDrive) {
    struct Way {
        const char* name;
        std::function<void(bool)> hold;
    };
    const Way ways[] = {
        {"keyboard", [](bool on) { Input::setKey(Key::W, on); }},
        {"gamepad",
         [](bool on) {
             // The gamepad is switched on before its trigger is moved, and stays on for the rounds
             // that follow.
             Input::setGamepad(true);
             Input::setGamepadAxis(GamepadAxis::RightTrigger, on ? 1.0f : 0.0f);
         }},
        {"on-screen gas",
         [](bool on) {
             // The button is looked up at each press, because each round starts a new drive with
             // new objects. Press and release use the same pointer number, 3, so that the release
             // ends this very press.
             GameObject* gas = GameObject::find("Gas");
             ASSERT_TRUE(gas);
             if (on) Pointer::press(*gas, 3);
             else Pointer::release(3);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        startFreeDrive();
        // Measured after the ready count, so the 5 m have to come from the two seconds of gas.
        float z0 = car()->transform().position().z;
        way.hold(true);
        seconds(2.0);
        way.hold(false);
        EXPECT_GT(car()->transform().position().z, z0 + 5.0f);
    }
}

TEST_F(MenuTest, TheLoadingScreenShowsUntilTheCarIsPlacedWithAFullBar) {
    // The scene is loaded directly, so the test can see the loading screen while there is no car
    // yet.
    GameManager::Instance().choosedSceneName = drive_testing::kFlatWorld;
    PlayerModel::instance().setSavedPositionSceneName(drive_testing::kFlatWorld);
    loadNow("game");
    EXPECT_TRUE(menu().loader->activeSelf());
    ASSERT_TRUE(Engine::runUntil([] { return car() != nullptr; }, 600));
    // The screen has to be gone by the frame in which the car is first found, without further
    // waiting.
    EXPECT_FALSE(menu().loader->activeSelf());
    auto* loader = GameManager::Instance().additiveSceneManager.get();
    ASSERT_TRUE(loader);
    EXPECT_FLOAT_EQ(loader->loaderSlider->value(), 1.0f);
}

// ---- timers ------------------------------------------------------------------------------------------------

TEST_F(MenuTest, TimerUIShowsMinutesSecondsAndHundredths) {
    struct Case {
        float seconds;
        const char *mm, *ss, *ms;
    };
    // Values are cut, not rounded: 59.999 shows 59 and 99 and does not jump to a full minute.
    // Minutes run on past 59, so 3600.5 s shows 60 minutes, and a negative time shows zeros.
    for (Case k : {Case{125.37f, "02:", "05:", "37"}, Case{0.0f, "00:", "00:", "00"}, Case{59.999f, "00:", "59:", "99"},
                   Case{3600.5f, "60:", "00:", "50"}, Case{-3.0f, "00:", "00:", "00"}}) {
        SCOPED_TRACE(k.seconds);
        std::string mm, ss, ms;
        TimerUI::format(k.seconds, mm, ss, ms);
        EXPECT_EQ(mm, k.mm);
        EXPECT_EQ(ss, k.ss);
        EXPECT_EQ(ms, k.ms);
    }
    GameObject& g = GameObject::create("Arena_Timer");
    auto& timer = g.addComponent<TimerUI>();
    timer.startTimer();
    seconds(2.0);
    // Finishing returns the final time and stops the count; the value is compared again after
    // another second.
    float t = timer.finishTimer();
    EXPECT_NEAR(t, 2.0f, 0.05f);
    seconds(1.0);
    EXPECT_FLOAT_EQ(timer.timer, t) << "a finished timer stands still";
}

TEST_F(MenuTest, CountDownShowsFourPicturesThenUnlocksAndHides) {
    GameObject& g = GameObject::create("Timer");
    // The object stays inactive while it is wired up, so the countdown cannot begin before it has
    // its holder and pictures. Activating it below starts the count.
    g.setActive(false);
    GameObject& holderObj = GameObject::create("Steps", g.transform());
    holderObj.addComponent<RectTransform>();
    Image& holder = holderObj.addComponent<Image>();
    holderObj.setActive(false);
    auto& count = g.addComponent<CountDownTimer>();
    count.timeStepsHolderImage = Ref<Image>(holder);
    // Each entry is a separate sprite, so comparing pointers tells exactly which picture is
    // showing.
    for (std::size_t i = 0; i < count.timeSteps.size(); ++i) count.timeSteps[i] = std::make_shared<Sprite>();
    // The inputs are locked before the count begins, which makes the unlocking at the end the
    // countdown's own work.
    GameScript::closeInputs();
    g.setActive(true);
    for (std::size_t i = 0; i < count.timeSteps.size(); ++i) {
        seconds(1.0);
        EXPECT_TRUE(holderObj.activeSelf()) << i;
        EXPECT_EQ(holder.sprite, count.timeSteps[i]) << i;
        EXPECT_TRUE(MobileControls::uiLocked());
    }
    // The last picture also stands for its full second. About 5.05 s after activation the inputs
    // are free and the timer's object has switched itself off.
    seconds(1.05);
    EXPECT_FALSE(MobileControls::uiLocked());
    EXPECT_FALSE(g.activeSelf());
}

}  // namespace
