// Package-wide state, the input feed, mobile controls, the info label and the customisation
// panel.
//
// Sections: system | VehiclePackage | feed | MobileControls | on-screen controls | small UI
#include <algorithm>
#include <cmath>

#include "engine/vehicle/vehicle_system.h"

namespace engine {

// ---- system -------------------------------------------------------------------------------------

VehicleSystem& VehicleSystem::get() {
    static VehicleSystem* s = nullptr;
    if (!s) {
        s = new VehicleSystem();  // never destroyed: components may go at process exit
        // Runs on the first call only, so the system is registered exactly once however many
        // callers reach get().
        Engine::addSystem(s, SystemOrder::Vehicles);
    }
    return *s;
}

// Only the references are dropped here; the components themselves are untouched. They come back
// into the lists through their own onEnable, and cars through setActivePlayerVehicle.
void VehicleSystem::reset() {
    feed = InputFeed{};
    behaviour = BehaviourType::Racing;
    players.clear();
    cameras.clear();
    labels.clear();
    controls.clear();
    steeringWheels.clear();
    mode = 0;
    locked = false;
    gas.reset();
    brake.reset();
    tilt = 0;
    tiltSensitivity = 1.5f;
    keySteer = 0;
}

// Releases the controls but keeps them registered. A wheel being held loses its grab, so onDrag
// ignores that finger until it presses again.
void VehicleSystem::clearControls() {
    for (auto& r : controls)
        if (OnScreenControl* c = r.get()) {
            c->down_ = c->pressed_ = c->edge_ = false;
            c->input_ = 0;
        }
    for (auto& r : steeringWheels)
        if (OnScreenSteeringWheel* w = r.get()) {
            w->pressed_ = false;
            w->angle_ = 0;
        }
}

namespace {

// A control waiting to be destroyed may still be listed, so being enabled is not enough.
bool counts(const OnScreenControl& c) { return c.isActiveAndEnabled() && !c.isDoomed(); }

}  // namespace

void VehicleSystem::input() {
    // Unscaled time keeps the ramps moving at real speed when game time is slowed or paused.
    float dt = Time::unscaledDeltaTime();
    // The frame is gathered in a local and published in one go at the end, so readers of the feed
    // get a complete set of values.
    InputFeed f;

    // Keyboard.
    bool right = Input::getKey(Key::D) || Input::getKey(Key::Right);
    bool left = Input::getKey(Key::A) || Input::getKey(Key::Left);
    // Holding both directions cancels out to 0, which then counts as returning to the centre.
    float want = (right ? 1.0f : 0.0f) - (left ? 1.0f : 0.0f);
    // Towards full lock in 0.25 s, back to the centre (or across it) in 0.15 s.
    float rate = (want == 0 || want * keySteer < 0) ? 1.0f / 0.15f : 1.0f / 0.25f;
    // keySteer lives on between frames. Starting from 0 with right held and dt 0.05, it moves by 4
    // * 0.05 = 0.2.
    keySteer = mathf::moveTowards(keySteer, want, rate * dt);
    f.throttle = (Input::getKey(Key::W) || Input::getKey(Key::Up)) ? 1.0f : 0.0f;
    f.brake = (Input::getKey(Key::S) || Input::getKey(Key::Down)) ? 1.0f : 0.0f;
    f.steering = keySteer;
    f.handbrake = Input::getKey(Key::Space) ? 1.0f : 0.0f;
    f.boost = Input::getKey(Key::LeftShift) ? 1.0f : 0.0f;
    f.clutch = Input::getKey(Key::LeftCtrl) ? 1.0f : 0.0f;
    f.gear += Input::getKeyDown(Key::E) ? 1 : 0;
    f.gear -= Input::getKeyDown(Key::Q) ? 1 : 0;

    // Gamepad.
    if (Input::gamepadConnected()) {
        // Taking the larger value lets a trigger add to a held key but not weaken it.
        f.throttle = std::max(f.throttle, mathf::clamp01(Input::getGamepadAxis(GamepadAxis::RightTrigger)));
        f.brake = std::max(f.brake, mathf::clamp01(Input::getGamepadAxis(GamepadAxis::LeftTrigger)));
        float x = Input::getGamepadAxis(GamepadAxis::LeftX);
        // The dead zone is cut out and the rest stretched, so steering starts from 0 without a
        // jump: 0.575 gives 0.425 / 0.85 = 0.5, and full stick still gives 1.
        if (std::fabs(x) > 0.15f) f.steering += (x - mathf::sign(x) * 0.15f) / 0.85f;
        if (Input::getGamepadButton(GamepadButton::A)) f.handbrake = 1;
        if (Input::getGamepadButton(GamepadButton::X)) f.boost = 1;
        f.gear += Input::getGamepadButtonDown(GamepadButton::RightShoulder) ? 1 : 0;
        f.gear -= Input::getGamepadButtonDown(GamepadButton::LeftShoulder) ? 1 : 0;
    }

    // A phone's accelerometer is its tilt; a key or a stick steering now wins over it. Tilted
    // to the right, the reaction to gravity leans to the screen's left.
    if (Input::hasAccelerometer()) tilt = MobileControls::tiltFromGravity(-Input::accelerometer().x);
    // Must be read before the on-screen steering is added. As keySteer eases back after a key is
    // let go, tilt stays overruled until it reaches 0.
    const bool deviceSteers = f.steering != 0;

    // On-screen controls.
    if (locked) {
        // Locking also skips the tilt and wheel steering below, while keyboard and gamepad values
        // already in the feed still go through.
        clearControls();
    } else {
        for (auto& r : controls) {
            OnScreenControl* c = r.get();
            if (!c) continue;
            if (!counts(*c)) {
                // Forgets the press, so a control that becomes active again doesn't start out
                // held.
                c->down_ = c->pressed_ = c->edge_ = false;
                c->input_ = 0;
                continue;
            }
            // down_ changes with pointer events between frames; pressed_ is the copy taken once
            // per input().
            c->pressed_ = c->down_;
            bool shift = c->role == OnScreenRole::GearUp || c->role == OnScreenRole::GearDown;
            // Gear buttons switch straight between 0 and 1. The others ramp: sensitivity 4 with dt
            // 0.05 adds 0.2 a frame while held, and gravity sets the rate of the fall after
            // release.
            if (shift) c->input_ = c->down_ ? 1.0f : 0.0f;
            else if (c->down_) c->input_ = mathf::moveTowards(c->input_, 1.0f, c->sensitivity * dt);
            else c->input_ = mathf::moveTowards(c->input_, 0.0f, c->gravity * dt);
        }
        for (auto& r : steeringWheels) {
            OnScreenSteeringWheel* w = r.get();
            // A held wheel stays where the finger put it; a released one unwinds to the centre.
            if (!w || w->pressed_) continue;
            w->angle_ = mathf::moveTowards(w->angle_, 0.0f, w->resetSpeed * dt);
        }
        float screenSteer = 0;
        for (auto& r : controls) {
            OnScreenControl* c = r.get();
            if (!c || !counts(*c)) continue;
            switch (c->role) {
                case OnScreenRole::Gas:
                    // With a gas control assigned, only that one counts. Otherwise every control
                    // in the Gas role does, and the strongest wins. The brake follows the same
                    // rule.
                    if (!gas || gas.get() == c) f.throttle = std::max(f.throttle, c->input_);
                    break;
                case OnScreenRole::Brake:
                    if (!brake || brake.get() == c) f.brake = std::max(f.brake, c->input_);
                    break;
                case OnScreenRole::SteerLeft:
                    // In tilt mode (1) and wheel mode (2) the arrow buttons still ramp but don't
                    // steer.
                    if (mode != 1 && mode != 2) screenSteer -= c->input_;
                    break;
                case OnScreenRole::SteerRight:
                    if (mode != 1 && mode != 2) screenSteer += c->input_;
                    break;
                case OnScreenRole::Handbrake: f.handbrake = std::max(f.handbrake, c->input_); break;
                case OnScreenRole::Boost: f.boost = std::max(f.boost, c->input_); break;
                case OnScreenRole::Clutch: f.clutch = std::max(f.clutch, c->input_); break;
                // edge_ is set by the pointer press and not cleared by the release, so a tap that
                // begins and ends between two frames still shifts once.
                case OnScreenRole::GearUp: f.gear += c->edge_ ? 1 : 0; break;
                case OnScreenRole::GearDown: f.gear -= c->edge_ ? 1 : 0; break;
            }
            // Uses up the press, so holding a gear button shifts once and not every frame.
            c->edge_ = false;
        }
        // Replaces the sum instead of adding to it: tilt 0.4 at sensitivity 1.5 steers 0.6, unless
        // a key or stick is steering.
        if (mode == 1) screenSteer = deviceSteers ? 0.0f : mathf::clamp(tilt * tiltSensitivity, -1.0f, 1.0f);
        if (mode == 2)
            for (auto& r : steeringWheels)
                if (OnScreenSteeringWheel* w = r.get())
                    if (w->isActiveAndEnabled()) screenSteer += w->input();
        f.steering += screenSteer;
    }
    // The sources are summed, so a key and the stick held the same way can reach 2 before this.
    f.steering = mathf::clamp(f.steering, -1.0f, 1.0f);
    // At most one gear step a frame, even when a key and a shoulder button are pressed together.
    f.gear = mathf::clamp(f.gear, -1, 1);
    feed = f;
}

// ---- VehiclePackage -------------------------------------------------------------------------------

void VehiclePackage::install() {
    Physics::gravity();  // the physics world registers itself when first asked for
    VehicleSystem::get();
}

BehaviourType VehiclePackage::behaviourType() { return VehicleSystem::get().behaviour; }
void VehiclePackage::setBehaviourType(BehaviourType t) { VehicleSystem::get().behaviour = t; }

CarController* VehiclePackage::activePlayerVehicle() {
    // Searched from the back because the latest car is appended there. When that one is disabled
    // or doomed, the car registered before it takes over.
    auto& v = VehicleSystem::get().players;
    // Disabled cars leave the list in onDisable; a car doomed this frame no longer counts.
    for (auto it = v.rbegin(); it != v.rend(); ++it)
        if (CarController* c = it->get())
            if (c->isActiveAndEnabled() && !c->isDoomed() && !c->gameObject().isDoomed()) return c;
    return nullptr;
}

void VehiclePackage::setActivePlayerVehicle(CarController* car) {
    auto& s = VehicleSystem::get();
    // Null empties the whole list, so no earlier car takes over.
    if (!car) {
        s.players.clear();
        return;
    }
    // Removing first keeps a single entry per car and moves one already listed to the end, where
    // the search begins.
    VehicleSystem::remove(s.players, car);
    s.players.emplace_back(car);
}

void VehiclePackage::registerPlayerVehicle(CarController& car, bool isControllable) {
    setActivePlayerVehicle(&car);
    car.canControl = isControllable;
}

FollowCamera* VehiclePackage::activePlayerCamera() {
    // The camera enabled last wins; disabling it hands over to the one enabled before.
    auto& v = VehicleSystem::get().cameras;
    for (auto it = v.rbegin(); it != v.rend(); ++it)
        if (FollowCamera* c = it->get())
            if (c->isActiveAndEnabled()) return c;
    return nullptr;
}

VehicleInfoLabel* VehiclePackage::infoLabel() {
    auto& v = VehicleSystem::get().labels;
    for (auto it = v.rbegin(); it != v.rend(); ++it)
        if (VehicleInfoLabel* l = it->get())
            if (l->isActiveAndEnabled()) return l;
    return nullptr;
}

// ---- feed ------------------------------------------------------------------------------------------

const InputFeed& VehicleInput::feed() { return VehicleSystem::get().feed; }

// ---- MobileControls ------------------------------------------------------------------------------

int MobileControls::mode() { return VehicleSystem::get().mode; }
void MobileControls::setMode(int m) { VehicleSystem::get().mode = m; }
bool MobileControls::uiLocked() { return VehicleSystem::get().locked; }

void MobileControls::setUILocked(bool locked) {
    auto& s = VehicleSystem::get();
    s.locked = locked;
    // Clears at once instead of waiting for the next input(). Unlocking restores nothing, so a
    // finger still resting on a control has to press again.
    if (locked) s.clearControls();
}

void MobileControls::setGasControl(OnScreenControl* c) { VehicleSystem::get().gas = Ref<OnScreenControl>(c); }
void MobileControls::setBrakeControl(OnScreenControl* c) { VehicleSystem::get().brake = Ref<OnScreenControl>(c); }
OnScreenControl* MobileControls::gasControl() { return VehicleSystem::get().gas.get(); }
OnScreenControl* MobileControls::brakeControl() { return VehicleSystem::get().brake.get(); }
float MobileControls::tilt() { return VehicleSystem::get().tilt; }
// On a device with an accelerometer, input() overwrites this value on its next run.
void MobileControls::setTilt(float x) { VehicleSystem::get().tilt = mathf::clamp(x, -1.0f, 1.0f); }

// Takes the sideways acceleration in m/s² and returns -1 to 1. With a dead zone of 0.1, half of
// gravity gives (0.5 - 0.1) / 0.9, about 0.44.
float MobileControls::tiltFromGravity(float sideways) {
    constexpr float kGravity = 9.80665f;
    if (std::isnan(sideways)) return 0.0f;  // a sensor's bad reading counts as level
    // Shaking the device can read more than 1 g, hence the clamp.
    const float t = mathf::clamp(sideways / kGravity, -1.0f, 1.0f);
    if (std::fabs(t) <= tiltDeadZone) return 0.0f;
    return mathf::sign(t) * (std::fabs(t) - tiltDeadZone) / (1.0f - tiltDeadZone);
}
float MobileControls::tiltSensitivity() { return VehicleSystem::get().tiltSensitivity; }
// A negative factor would reverse the steering, so it is held at 0, which turns tilt steering off.
void MobileControls::setTiltSensitivity(float s) { VehicleSystem::get().tiltSensitivity = std::max(s, 0.0f); }

// ---- on-screen controls ------------------------------------------------------------------------------

void OnScreenControl::onPointerDown(PointerEventData&) {
    if (VehicleSystem::get().locked) return;
    // A second finger on a control already held is not a new press, so it causes no extra gear
    // shift.
    if (!down_) edge_ = true;
    down_ = true;
}

void OnScreenControl::onPointerUp(PointerEventData&) { down_ = false; }

void OnScreenControl::onEnable() { VehicleSystem::get().controls.emplace_back(this); }

void OnScreenControl::onDisable() {
    down_ = pressed_ = edge_ = false;
    input_ = 0;
    VehicleSystem::remove(VehicleSystem::get().controls, this);
}

float OnScreenSteeringWheel::input() const {
    // Also guards the division below against a maximum angle of 0.
    if (VehicleSystem::get().locked || maximumSteeringAngle <= 0) return 0;
    return mathf::clamp(angle_ / maximumSteeringAngle, -1.0f, 1.0f);
}

float OnScreenSteeringWheel::pointerAngle(Vec2 p) const {
    // Screen y points up; clockwise on screen is a positive wheel turn.
    Vec2 d = p - centre;
    // With x passed first, 0 degrees is straight above the centre, and a pointer directly to the
    // right gives 90.
    return std::atan2(d.x, d.y) * mathf::Rad2Deg;
}

void OnScreenSteeringWheel::onPointerDown(PointerEventData& e) {
    if (VehicleSystem::get().locked) return;
    pressed_ = true;
    // Drags are measured from this start, so the wheel doesn't jump to the finger when grabbed.
    grabAngle_ = angle_;
    // Holds degrees when useCentre is set and pixels otherwise, so useCentre must not change
    // during a drag.
    grabPointer_ = useCentre ? pointerAngle(e.position) : e.position.x;
}

void OnScreenSteeringWheel::onPointerUp(PointerEventData&) { pressed_ = false; }

void OnScreenSteeringWheel::onDrag(PointerEventData& e) {
    if (!pressed_ || VehicleSystem::get().locked) return;
    float a;
    if (useCentre) {
        // deltaAngle goes the short way across the seam: from 170 to -170 degrees is a turn of
        // +20, not -340.
        a = grabAngle_ + mathf::deltaAngle(grabPointer_, pointerAngle(e.position));
    } else {
        // At least one pixel, to avoid dividing by 0. With 200 pixels for full lock and a 450
        // degree maximum, a 100 pixel drag turns the wheel 225 degrees.
        float px = std::max(dragPixelsForFullLock, 1.0f);
        a = grabAngle_ + (e.position.x - grabPointer_) / px * maximumSteeringAngle;
    }
    angle_ = mathf::clamp(a, -maximumSteeringAngle, maximumSteeringAngle);
}

void OnScreenSteeringWheel::onEnable() { VehicleSystem::get().steeringWheels.emplace_back(this); }

void OnScreenSteeringWheel::onDisable() {
    pressed_ = false;
    angle_ = 0;
    VehicleSystem::remove(VehicleSystem::get().steeringWheels, this);
}

// ---- small UI ----------------------------------------------------------------------------------

void VehicleInfoLabel::onEnable() { VehicleSystem::get().labels.emplace_back(this); }
void VehicleInfoLabel::onDisable() { VehicleSystem::remove(VehicleSystem::get().labels, this); }

// Holds the active car by reference, and an empty one when no car is active.
void CustomizerPanel::checkButtons() { shownVehicle = Ref<CarController>(VehiclePackage::activePlayerVehicle()); }

void CustomizerPanel::toggleCustomizationMode(bool on) {
    customizationMode = on;
    if (!on) closeAllMenus();
}

void CustomizerPanel::closeAllMenus() {
    for (auto& m : menus)
        if (GameObject* g = m.get()) g->setActive(false);
}

void CustomizerPanel::openMenu(int index) {
    // Closing first keeps at most one menu of the list open. An index out of range therefore just
    // closes them all.
    closeAllMenus();
    if (index < 0 || index >= static_cast<int>(menus.size())) return;
    if (GameObject* g = menus[index].get()) g->setActive(true);
}

// Asks again every frame, so the panel follows a change of active car without being told.
void CustomizerPanel::update() { checkButtons(); }

}  // namespace engine
