// The input feed, the on-screen controls and their lock, the package-wide state, the camera.
#include <string>
#include <vector>

#include "physics/vehicle_fixture.h"

using namespace engine;
using vehicle_testing::VehicleTest;

namespace {

// Drives the game's controls as a player would (fingers, keys, gamepad, phone tilt) and checks
// what comes out in the shared input feed, the cars and the camera. The tests build controls and
// cars in the scene, inject input, run frames and then read the result. Frames must run between
// injecting and reading, because on-screen pedals and keyboard steering ramp over several of them.
// Fingers, keys and tilt stay as set until they are released, so a test undoes them before
// checking for neutral.
class ControlsTest : public VehicleTest {
protected:
    // Gives the control an object of its own, since Pointer::press takes the object to be touched;
    // the tests get it back through gameObject().
    OnScreenControl& control(const std::string& name, OnScreenRole role) {
        GameObject& g = GameObject::create(name);
        return g.addComponent<OnScreenControl>(role);
    }
    static const InputFeed& feed() { return VehicleInput::feed(); }
    // Runs n frames of a sixtieth of a second: 30 are half a second, 60 a whole one.
    static void frames(int n) { Engine::runFrames(n, 1.0f / 60.0f); }
};

TEST_F(ControlsTest, OnScreenPedalsRampTheFeedAndDriveThePlayersCar) {
    auto& gas = control("Gas", OnScreenRole::Gas);
    auto& brake = control("Brake", OnScreenRole::Brake);
    // The last argument makes this a Player car, which is what connects it to the feed; the test
    // writes none of its inputs itself.
    CarController& c = car(test_track::stripStart(), 0, {}, true);
    // The number is the finger. It stays down until Pointer::release gets the same number, so the
    // pedal is held through all the frames below.
    Pointer::press(gas.gameObject(), 0);
    // One frame catches the ramp on its way: the pedal already counts, but is not yet at half.
    frames(1);
    EXPECT_TRUE(gas.pressed());
    EXPECT_GT(feed().throttle, 0.0f);
    EXPECT_LT(feed().throttle, 0.5f) << "rises at its sensitivity";
    frames(30);
    EXPECT_FLOAT_EQ(feed().throttle, 1.0f);
    seconds(2);
    EXPECT_GT(c.forwardSpeed(), 20);
    // Gas is let go as the brake goes down, so the next 30 frames cover one ramp falling to 0 and
    // another rising to 1.
    Pointer::release(0);
    Pointer::press(brake.gameObject(), 1);
    frames(30);
    EXPECT_FLOAT_EQ(feed().throttle, 0.0f);
    EXPECT_FLOAT_EQ(feed().brake, 1.0f);
    Pointer::release(1);
    frames(30);
    EXPECT_FLOAT_EQ(feed().brake, 0.0f);
}

// Two gas pedals exist at once, as on two control panels; the feed listens to the one handed to
// setGasControl and ignores a press on the other.
TEST_F(ControlsTest, OnlyTheCurrentGasAndBrakeControlsCount) {
    auto& panel0 = control("Gas0", OnScreenRole::Gas);
    auto& panel1 = control("Gas1", OnScreenRole::Gas);
    MobileControls::setGasControl(&panel1);
    EXPECT_EQ(MobileControls::gasControl(), &panel1);
    Pointer::press(panel0.gameObject(), 0);
    // Twenty frames bring the current pedal to full further down, so a zero here means the press
    // is ignored and not that the ramp is slow.
    frames(20);
    EXPECT_FLOAT_EQ(feed().throttle, 0.0f) << "another panel's pedal is not the current one";
    // Finger 0 still rests on the first pedal; the second is pressed with a finger of its own.
    Pointer::press(panel1.gameObject(), 1);
    frames(20);
    EXPECT_FLOAT_EQ(feed().throttle, 1.0f);
}

// Holds a pedal and a steering button, locks the controls under the fingers, tries the wheel and
// the keyboard during the lock, then unlocks. Both the controls' own values and the feed are
// checked, since either could keep an old value.
TEST_F(ControlsTest, TheLockSilencesEveryOnScreenControlButNotTheKeyboard) {
    auto& gas = control("Gas", OnScreenRole::Gas);
    auto& left = control("Left", OnScreenRole::SteerLeft);
    GameObject& wheelObject = GameObject::create("SteeringWheel");
    auto& wheel = wheelObject.addComponent<OnScreenSteeringWheel>();
    Pointer::press(gas.gameObject(), 0);
    Pointer::press(left.gameObject(), 1);
    frames(30);
    // Asserted, not expected: the zeros checked under the lock mean nothing unless both controls
    // were in full use before it.
    ASSERT_FLOAT_EQ(feed().throttle, 1.0f);
    ASSERT_LT(feed().steering, -0.9f);

    MobileControls::setUILocked(true);
    EXPECT_FLOAT_EQ(gas.input(), 0.0f) << "at once, not only from the next frame";
    EXPECT_FALSE(gas.pressed());
    // The fingers are still down, so several frames are run to show that the held presses do not
    // creep back in.
    for (int i = 0; i < 5; ++i) {
        frames(1);
        EXPECT_FLOAT_EQ(gas.input(), 0.0f);
        EXPECT_FALSE(gas.pressed());
        EXPECT_FALSE(left.pressed());
        EXPECT_FLOAT_EQ(wheel.input(), 0.0f);
        EXPECT_FLOAT_EQ(feed().throttle, 0.0f);
        EXPECT_FLOAT_EQ(feed().steering, 0.0f);
    }
    Pointer::release(2);
    // Mode 2 is the one that steers by the wheel, so the zero below comes from the lock and not
    // from a mode that ignores the wheel.
    MobileControls::setMode(2);
    Pointer::press(wheelObject, 2, {100, 100});
    Pointer::drag(2, {300, 100});
    frames(1);
    EXPECT_FLOAT_EQ(wheel.input(), 0.0f) << "a press under the lock does nothing";
    Input::setKey(Key::W, true);
    // A single frame takes the key to full throttle, where an on-screen pedal is still below half.
    frames(1);
    EXPECT_FLOAT_EQ(feed().throttle, 1.0f) << "the keyboard is not locked";
    Input::setKey(Key::W, false);

    MobileControls::setUILocked(false);
    // One frame is enough to lift a pressed pedal above zero, so five would show it if the old
    // press had come back to life.
    frames(5);
    EXPECT_FLOAT_EQ(feed().throttle, 0.0f) << "a finger held through the lock must press again";
    Pointer::press(gas.gameObject(), 0);
    frames(30);
    EXPECT_FLOAT_EQ(feed().throttle, 1.0f);
}

// Button, tilt and wheel are all applied in each mode, with different expected results, so the
// steering value tells which of them the mode listens to.
TEST_F(ControlsTest, MobileModesSteerTheirOwnWay) {
    auto& right = control("Right", OnScreenRole::SteerRight);
    GameObject& wheelObject = GameObject::create("SteeringWheel");
    auto& wheel = wheelObject.addComponent<OnScreenSteeringWheel>();
    // A fixed centre makes the drag's angle exact: from (200, 300) to (300, 200) round (200, 200)
    // is 90 degrees.
    wheel.useCentre = true;
    wheel.centre = {200, 200};
    struct Case {
        int mode;
        float expected;  // steering with the button held, a tilt of 0.4 and the wheel a quarter turned
    };
    // Mode 0: the button; 1: tilt x sensitivity (0.4 x 1.5); 2: 90 of 270 degrees; 7: like 0.
    std::vector<Case> cases = {{0, 1.0f}, {1, 0.6f}, {2, 1.0f / 3.0f}, {7, 1.0f}};
    // The cases share the controls, so each pass has to let go of everything and get back to zero
    // steering before the next mode is set.
    for (const Case& k : cases) {
        MobileControls::setMode(k.mode);
        EXPECT_EQ(MobileControls::mode(), k.mode) << "kept as given";
        MobileControls::setTilt(0.4f);
        Pointer::press(right.gameObject(), 0);
        Pointer::press(wheelObject, 1, {200, 300});  // straight above the centre
        Pointer::drag(1, {300, 200});                // a quarter turn clockwise
        frames(30);
        EXPECT_NEAR(feed().steering, k.expected, 0.02f) << "mode " << k.mode;
        Pointer::release(0);
        Pointer::release(1);
        MobileControls::setTilt(0);
        frames(60);
        EXPECT_NEAR(feed().steering, 0.0f, 0.01f) << "mode " << k.mode << ": back to the centre";
    }
    EXPECT_FLOAT_EQ(wheel.angle(), 0.0f);
}

// In tilt mode a key or a stick outside its dead zone replaces the tilt instead of adding to it; a
// stick resting inside its dead zone leaves the tilt in charge.
TEST_F(ControlsTest, KeysAndSticksWinOverTiltWhichHasADeadZone) {
    MobileControls::setMode(1);
    // Switches the gamepad on before the cases set its stick axis.
    Input::setGamepad(true);
    struct Case {
        const char* what;
        Key key;
        float stick;
        float expected;  // with the phone tilted 0.4 to the right (0.6 of steering)
    };
    // The stick value fits a dead zone of 0.15 with the rest stretched to full range: (0.575 -
    // 0.15) / 0.85 = 0.5.
    const Case cases[] = {
        {"tilt alone", Key::None, 0.0f, 0.6f},
        {"left key", Key::A, 0.0f, -1.0f},
        {"stick half left", Key::None, -0.575f, -0.5f},
        {"stick inside its own dead zone", Key::None, 0.1f, 0.6f},
    };
    for (const Case& c : cases) {
        MobileControls::setTilt(0.4f);
        if (c.key != Key::None) Input::setKey(c.key, true);
        Input::setGamepadAxis(GamepadAxis::LeftX, c.stick);
        frames(30);
        EXPECT_NEAR(feed().steering, c.expected, 0.02f) << c.what;
        if (c.key != Key::None) Input::setKey(c.key, false);
        Input::setGamepadAxis(GamepadAxis::LeftX, 0);
        MobileControls::setTilt(0);
        // A second at rest, so that no steering is left over to help or hinder the next case.
        frames(60);
    }

    // The accelerometer's reading: level within the dead zone, full at 90 degrees, scaled between.
    const float g = 9.80665f;
    // The halfway pair fits a dead zone of 0.06 g: (0.53 - 0.06) / 0.94 = 0.5. Beyond 1 g the
    // result stays at full, and a reading that is not a number counts as level.
    const std::pair<float, float> readings[] = {
        {0.0f, 0.0f}, {0.05f * g, 0.0f}, {-0.05f * g, 0.0f}, {g, 1.0f}, {-g, -1.0f}, {2 * g, 1.0f},
        {0.53f * g, 0.5f}, {-0.53f * g, -0.5f}, {std::nanf(""), 0.0f},
    };
    for (auto [sideways, tilt] : readings)
        EXPECT_NEAR(MobileControls::tiltFromGravity(sideways), tilt, 1e-4f) << sideways;
}

// The keyboard steers with a ramp, while trigger, stick and button reach their values within one
// frame.
TEST_F(ControlsTest, KeyboardAndGamepadFeedTheSameInput) {
    Input::setKey(Key::D, true);
    frames(5);
    EXPECT_GT(feed().steering, 0.2f);
    EXPECT_LT(feed().steering, 0.9f) << "keyboard steering ramps";
    frames(20);
    EXPECT_FLOAT_EQ(feed().steering, 1.0f);
    Input::setKey(Key::D, false);
    frames(20);
    EXPECT_FLOAT_EQ(feed().steering, 0.0f);

    Input::setGamepad(true);
    Input::setGamepadAxis(GamepadAxis::RightTrigger, 0.7f);
    Input::setGamepadAxis(GamepadAxis::LeftX, -0.575f);
    Input::setGamepadButton(GamepadButton::A, true);
    frames(1);
    EXPECT_FLOAT_EQ(feed().throttle, 0.7f);
    EXPECT_NEAR(feed().steering, -0.5f, 1e-4f) << "dead zone taken out";
    EXPECT_FLOAT_EQ(feed().handbrake, 1.0f);
    // The stick goes straight from half left to a small reading on the right, which must give
    // exactly zero and not a slight turn.
    Input::setGamepadAxis(GamepadAxis::LeftX, 0.1f);
    frames(1);
    EXPECT_FLOAT_EQ(feed().steering, 0.0f) << "inside the dead zone";
    // The button stays down over both frames, so the second one shows that holding it does not ask
    // for another shift.
    Input::setGamepadButton(GamepadButton::RightShoulder, true);
    frames(1);
    EXPECT_EQ(feed().gear, 1);
    frames(1);
    EXPECT_EQ(feed().gear, 0) << "a shift request lasts one frame";
}

// The active vehicle behaves like a stack: the car enabled or registered last is on top, and when
// it goes the one before it takes over.
TEST_F(ControlsTest, ActivePlayerVehicleFollowsEnabledPlayerCars) {
    EXPECT_EQ(VehiclePackage::activePlayerVehicle(), nullptr);
    CarController& first = car({0, 0, 5}, 0, {}, true);
    EXPECT_EQ(VehiclePackage::activePlayerVehicle(), &first) << "a Player car is adopted when enabled";
    CarController& police = car({10, 0, 5});
    EXPECT_EQ(VehiclePackage::activePlayerVehicle(), &first) << "other tags are not";
    CarController& second = car({20, 0, 5}, 0, {}, true);
    EXPECT_EQ(VehiclePackage::activePlayerVehicle(), &second);
    // Switching the object off takes effect at once, with no frame run in between.
    second.gameObject().setActive(false);
    EXPECT_EQ(VehiclePackage::activePlayerVehicle(), &first) << "back to the one before";
    // This car has no Player tag, so it has to be registered by hand; afterwards it is under
    // player control as well.
    VehiclePackage::registerPlayerVehicle(police, true);
    EXPECT_EQ(VehiclePackage::activePlayerVehicle(), &police);
    EXPECT_TRUE(police.canControl);
    police.gameObject().destroy();
    // A destroyed object goes at the end of the frame, so one frame has to pass before the first
    // car is back.
    frames(1);
    EXPECT_EQ(VehiclePackage::activePlayerVehicle(), &first);
    second.gameObject().setActive(true);
    EXPECT_EQ(VehiclePackage::activePlayerVehicle(), &second);
}

// The key is held from start to end and canControl alone changes, so the two halves differ by
// nothing else. Without control the car also pulls its own handbrake.
TEST_F(ControlsTest, CarWithoutControlHoldsStill) {
    CarController& c = car(test_track::stripStart(), 0, {}, true);
    c.canControl = false;
    Input::setKey(Key::W, true);
    seconds(2);
    EXPECT_LT(c.speed(), 0.5f) << "the feed does not reach a car without player control";
    EXPECT_FLOAT_EQ(c.handbrakeInput, 1.0f);
    c.canControl = true;
    seconds(2);
    EXPECT_GT(c.speed(), 10.0f);
    Input::setKey(Key::W, false);
}

// Walks the camera through its modes without giving it a target: it finds the active player car by
// itself.
TEST_F(ControlsTest, FollowCameraModesCycleAndFollowTheCar) {
    CarController& c = car(test_track::stripStart(), 0, {}, true);
    GameObject& camObject = GameObject::create("torqCamera");
    auto& cam = camObject.addComponent<FollowCamera>();
    EXPECT_EQ(VehiclePackage::activePlayerCamera(), &cam);
    std::vector<CameraMode> seen;
    // The mode is noted before each step, so the list begins with the starting mode and the last
    // step has to lead back to it.
    for (int i = 0; i < FollowCamera::modeCount; ++i) {
        seen.push_back(cam.mode);
        cam.nextMode();
    }
    EXPECT_EQ(cam.mode, CameraMode::Chase) << "next mode wraps round";
    EXPECT_EQ(seen.size(), 5u);
    frames(1);
    // Points from the camera to the car; its dot product with the car's forward direction is how
    // many metres the camera is behind, negative if it were in front.
    Vec3 behind = c.transform().position() - camObject.transform().position();
    EXPECT_GT(Vec3::dot(behind, c.transform().forward()), 4.0f) << "chase: behind the car without a target set";
    EXPECT_GT(camObject.transform().position().y, 1.5f);
    // The car turns round; the chase camera swings round behind it.
    c.transform().setRotation(Quat::euler(0, 180, 0));
    // Two seconds for the swing, as the chase camera eases round; the top and hood modes below are
    // in place after one frame.
    frames(120);
    behind = c.transform().position() - camObject.transform().position();
    EXPECT_GT(Vec3::dot(behind, c.transform().forward()), 4.0f);
    cam.setMode(CameraMode::Top);
    frames(1);
    EXPECT_NEAR(camObject.transform().position().y, cam.topHeight, 0.5f);
    EXPECT_LT(camObject.transform().forward().y, -0.99f) << "looking down";
    cam.setMode(CameraMode::Hood);
    frames(1);
    EXPECT_LT(Vec3::distance(camObject.transform().position(), c.transform().transformPoint(cam.hoodOffset)), 0.01f);
    // Paused: the camera stands still.
    cam.setMode(CameraMode::Orbit);
    // Lets the camera take up its orbit place before time stops; otherwise the change of mode
    // could pass for movement during the pause.
    frames(1);
    Time::setTimeScale(0);
    Vec3 held = camObject.transform().position();
    frames(10);
    EXPECT_TRUE(camObject.transform().position() == held);
    Time::setTimeScale(1);
    camObject.setActive(false);
    EXPECT_EQ(VehiclePackage::activePlayerCamera(), nullptr);
}

// Colour and preview are set once on the car and must arrive at all four wheels; after that, smoke
// has to come from real wheel spin.
TEST_F(ControlsTest, WheelSmokeColourAndPreviewReachEveryWheel) {
    CarController& c = car(test_track::stripStart());
    auto wheels = c.allWheels();
    ASSERT_EQ(wheels.size(), 4u);
    ASSERT_FALSE(wheels[0]->particleEffects.empty()) << "the first wheel has its smoke";
    Color disk{0.2f, 0.4f, 0.9f, 1};
    c.setWheelSmokeColor(0, disk);
    for (CarWheel* w : wheels) EXPECT_EQ(w->particleEffects[0]->color, disk);
    frames(2);
    EXPECT_FLOAT_EQ(wheels[0]->particleEffects[0]->emission, 0.0f) << "no smoke standing still";
    c.setWheelSmokeParticles(true);
    frames(1);
    for (CarWheel* w : wheels) EXPECT_FLOAT_EQ(w->particleEffects[0]->emission, 1.0f);
    c.setWheelSmokeParticles(false);
    // A burnout smokes the driven (rear) wheels.
    c.TCS = false;
    c.gasInput = 1;
    c.brakeInput = 0;
    c.handbrakeInput = 0;
    float rearSmoke = 0;
    // Keeps the highest emission of half a second, so the check does not depend on the frame in
    // which the wheels spin most.
    for (int i = 0; i < 30; ++i) {
        frames(1);
        rearSmoke = std::max(rearSmoke, wheels[2]->particleEffects[0]->emission);
    }
    EXPECT_GT(rearSmoke, 0.2f);
}

// The last part sets a panel with empty overrides beside a plain one, both holding the same menu
// object, to show that the menu does react when the operations are not overridden.
TEST_F(ControlsTest, InfoLabelAndCustomizerPanelOverrides) {
    EXPECT_EQ(VehiclePackage::infoLabel(), nullptr) << "no label in the scene";
    GameObject& labelObject = GameObject::create("InfoLabel");
    auto& label = labelObject.addComponent<VehicleInfoLabel>();
    ASSERT_EQ(VehiclePackage::infoLabel(), &label);
    label.text = "Joined Lobby";
    // Read through the interface, as code that knows only ITextDisplay would.
    EXPECT_EQ(static_cast<ITextDisplay&>(label).displayedText(), "Joined Lobby");

    // A game panel that switches the package's own panel off by overriding its four operations.
    struct QuietPanel : CustomizerPanel {
        void checkButtons() override {}
        void toggleCustomizationMode(bool) override {}
        void closeAllMenus() override {}
        void openMenu(int) override {}
    };
    GameObject& menu = GameObject::create("Menu");
    GameObject& quietObject = GameObject::create("Panel");
    auto& quiet = quietObject.addComponent<QuietPanel>();
    quiet.menus.emplace_back(menu);
    quiet.closeAllMenus();
    quiet.toggleCustomizationMode(true);
    frames(1);
    EXPECT_TRUE(menu.activeSelf()) << "the overridden panel touches nothing";
    EXPECT_FALSE(quiet.customizationMode);
    CustomizerPanel& base = GameObject::create("BasePanel").addComponent<CustomizerPanel>();
    base.menus.emplace_back(menu);
    base.closeAllMenus();
    EXPECT_FALSE(menu.activeSelf());
    base.openMenu(0);
    EXPECT_TRUE(menu.activeSelf());
}

}  // namespace
