/*
 * Runs the settings panel used during a drive: driving aids, sound, control type, speed unit and
 * engine balance. At the start each control takes its stored value, and its listener then sends
 * changes both to the running car or display and to the store. The four aids share one table, so
 * the toggles and applyStoredAids work from the same rows. Control type and unit are restored by
 * clicking their buttons from code, which runs whatever those buttons are wired to.
 */
#include "menus/SettingsPanelScript.h"

#include <functional>

#include "controls/Controls.h"
#include "controls/InputManager.h"
#include "hud/GameMenuManager.h"
#include "menus/MenuFeedback.h"
#include "platform/audio.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "state/CarData.h"
#include "state/GameManager.h"
#include "state/PlayerModel.h"
#include "state/TimerUtil.h"

using namespace engine;

namespace {
/// The car the aids apply to: the drive's car, else the package's active player vehicle.
CarController* playerCar() {
    // The cast gives null for an empty reference as well as for another kind of object, and both
    // cases fall through to the package's vehicle.
    if (auto* c = dynamic_cast<CarController*>(GameManager::Instance().torq_CarController.get())) return c;
    return VehiclePackage::activePlayerVehicle();
}

// One row ties an aid's toggle and label to the car's flag and the profile's getter and setter,
// through pointers to members. A new aid needs just a new row in kAids.
struct Aid {
    Ref<Toggle> SettingsPanelScript::*toggle;
    Ref<Text> SettingsPanelScript::*text;
    bool CarController::*flag;
    bool (PlayerModel::*stored)() const;
    void (PlayerModel::*store)(bool);
};
const Aid kAids[] = {
    {&SettingsPanelScript::AbsToggle, &SettingsPanelScript::absOnOff, &CarController::ABS, &PlayerModel::absOn, &PlayerModel::setAbsOn},
    {&SettingsPanelScript::TcToggle, &SettingsPanelScript::tcOnOff, &CarController::TCS, &PlayerModel::tcsOn, &PlayerModel::setTcsOn},
    {&SettingsPanelScript::EspToggle, &SettingsPanelScript::espOnOff, &CarController::ESP, &PlayerModel::espOn, &PlayerModel::setEspOn},
    {&SettingsPanelScript::ShToggle, &SettingsPanelScript::shOnOff, &CarController::steeringHelper, &PlayerModel::steeringAssistOn,
     &PlayerModel::setSteeringAssistOn},
};
}  // namespace

// Copies the stored aids to the given car without touching toggles or labels, so it does not need
// an open panel.
void SettingsPanelScript::applyStoredAids(CarController& car) {
    PlayerModel& profile = PlayerModel::instance();
    for (const Aid& a : kAids) car.*(a.flag) = (profile.*(a.stored))();
}

// Only the exact positions 0, 1 and 2 name a layout. A position between them, such as 0.5, gives
// -1, which setEngineBalance takes as no change of layout.
int SettingsPanelScript::wheelTypeForBalance(float position) {
    if (position == 0.0f) return static_cast<int>(WheelType::RWD);
    if (position == 1.0f) return static_cast<int>(WheelType::AWD);
    if (position == 2.0f) return static_cast<int>(WheelType::FWD);
    return -1;
}

void SettingsPanelScript::start() {
    PlayerModel& profile = PlayerModel::instance();
    // 1. The aids.
    for (const Aid& a : kAids) {
        Toggle* t = (this->*(a.toggle)).get();
        // An aid without a toggle in the scene is skipped, label included.
        if (!t) continue;
        bool on = (profile.*(a.stored))();
        t->setIsOnWithoutNotify(on);
        if (Text* label = (this->*(a.text)).get()) label->setText(on ? "ON" : "OFF");
        Ref<Text> label = this->*(a.text);
        // The row is captured by value and the label as a Ref, so the listener holds no pointer
        // into this loop and checks at each change that the label still exists.
        t->onValueChanged.addListener(*this, [a, label](bool value) {
            if (CarController* car = playerCar()) car->*(a.flag) = value;
            (PlayerModel::instance().*(a.store))(value);
            if (Text* l = label.get()) l->setText(value ? "ON" : "OFF");
            menus::click();
        });
    }
    // 2. Sound: follows the store at once unless the drive is paused; the release of the pause
    // puts the stored mute on the audio.
    if (Toggle* t = soundToggle.get()) {
        t->setIsOnWithoutNotify(profile.soundOFF());
        // Clears earlier listeners first, so a change is handled by this one alone.
        t->onValueChanged.removeAllListeners();
        t->onValueChanged.addListener(*this, [](bool off) {
            PlayerModel::instance().setSoundOFF(off);
            if (!TimerUtil::paused()) Audio::setPaused(off);
        });
    }
    // 3. The stored control type's button.
    std::string type = profile.ControlType();
    // An unrecognised stored type gives an empty reference, so no button is clicked and the
    // controls stay as they are.
    Ref<Button> typeButton = type == "LR" ? LRButton : type == "Wheel" ? WheelButton : type == "Gyroscope" ? GyroButton : Ref<Button>();
    if (Button* b = typeButton.get()) b->onClick.invoke();
    // 4. The stored unit's button.
    int unit = profile.KmMile();
    // Values other than 0 and 1 click nothing.
    if (Button* b = (unit == 1 ? MileButton : unit == 0 ? KmButton : Ref<Button>()).get()) b->onClick.invoke();
    // 5. Engine balance.
    if (Slider* s = engineBalanceSlider.get()) {
        // Without car data the slider keeps its position from the scene.
        if (auto car = GameManager::Instance().carDataHolder())
            s->setValueWithoutNotify(car->getCarSettingsSliderValue(Enums::Sliders::EngineBalance));
        s->onValueChanged.removeAllListeners();
        s->onValueChanged.addListener(*this, [this](float v) { setEngineBalance(v); });
    }
}

// Stores the position for the car even when it names no layout, then changes the wheels only for
// 0, 1 or 2. At 2 the car gets FWD; at 1.5 the value is saved and the layout stays. Unlike the
// aids, this does not fall back to the package's active vehicle.
void SettingsPanelScript::setEngineBalance(float position) {
    if (auto car = GameManager::Instance().carDataHolder()) car->setCarSettingsSliderValue(position, Enums::Sliders::EngineBalance);
    int layout = wheelTypeForBalance(position);
    if (layout < 0) return;
    if (auto* c = dynamic_cast<CarController*>(GameManager::Instance().torq_CarController.get())) c->setWheelType(layout);
}

// The unit is stored even when no GameMenuManager exists. When one does, its factor and label
// change together, so the number shown always matches its unit.
void SettingsPanelScript::setUnit(int kmMile) {
    menus::click();
    if (GameMenuManager* menu = GameMenuManager::instance()) {
        // The factor for kilometres is 1, so speeds are taken to be in km/h before scaling.
        menu->speedMultiplayer = kmMile == 1 ? GameMenuManager::milesPerKilometre : 1.0f;
        if (Text* t = menu->kmOrMiPerhour.get()) t->setText(kmMile == 1 ? "Ml/h" : "Km/h");
    }
    PlayerModel::instance().setKmMile(kmMile);
}

void SettingsPanelScript::update() {
    // If both units are touched in one frame, miles are applied last and stay.
    if (InputManager::getSingleTouchBool(Controls::Km)) setUnit(0);
    if (InputManager::getSingleTouchBool(Controls::Mile)) setUnit(1);
}
