// The drive's settings, opened from the pause menu: sound, speed unit (touches "Km" and
// "Mile"), control type (the buttons "LR", "Gyroscope", "Wheel", whose presses the in-game
// menu applies and stores), the driving aids of the player's car (anti-lock brakes, traction
// control, stability program, steering assist) and the engine balance (drive layout).
//
// Every change is stored at once, the aids too (PlayerModel::absOn ...), so a restart keeps
// them; applyStoredAids puts the stored aids on a car when its drive begins.
#pragma once

#include "platform/object.h"

namespace engine {
class Button;
class CarController;
class Slider;
class Text;
class Toggle;
}  // namespace engine

class SettingsPanelScript : public engine::Component {
public:
    engine::Ref<engine::Button> KmButton, MileButton;
    engine::Ref<engine::Button> LRButton, GyroButton, WheelButton;
    engine::Ref<engine::Toggle> AbsToggle, EspToggle, TcToggle, ShToggle;
    engine::Ref<engine::Text> absOnOff, espOnOff, tcOnOff, shOnOff;
    engine::Ref<engine::Toggle> soundToggle;
    /// Drive layout: 0 rear-wheel, 1 all-wheel, 2 front-wheel drive.
    engine::Ref<engine::Slider> engineBalanceSlider;

    /// The stored aids onto `car`.
    static void applyStoredAids(engine::CarController& car);
    /// The layout of an engine-balance position; -1 for a position that is not 0, 1 or 2.
    static int wheelTypeForBalance(float position);

    void start() override;
    void update() override;

private:
    void setUnit(int kmMile);
    void setEngineBalance(float position);
};
