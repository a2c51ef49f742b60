// The garage's walking character: the garage's touch targets and what each does, the purchase
// of the shown car, and the car-switching panel shown while the character stands still in the
// display circle (a trigger on layer 10).
//
// Each touch target's action is one small member below; a target whose mode is not part of
// the game yet says "coming soon" on the garage's message line and stays in the garage.
#pragma once

#include <string>

#include "platform/object.h"
#include "state/GameLayers.h"

namespace engine {
class Collider;
}

class GaragePlayerScript : public engine::Component {
public:
    /// Layer of the display circle's trigger.
    static constexpr int circleLayer = GameLayers::DisplayCircle;
    /// True while the character stands inside the display circle.
    bool isInCirlce = false;

    /// Shows the fuel tank and registers the joystick listeners (when a garage hub runs).
    void start() override;
    void update() override;
    /// Clears both class-wide joystick listener lists.
    void onDisable() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

    // ---- the touch targets ----
    void leftArrow();
    void rightArrow();
    void customize();
    void online();
    void policePursuit();
    void traffic();
    void arena();
    /// Buys the shown car when the money is enough; true when it was bought.
    bool buyShownCar();
    void startButton();
    void chooseCharacter();
    void settings();
    void lockIcon();
    void noAds();

    /// Shows the car at `newIndex` and, when it is not owned, the lock panel.
    void switchShownCar(int newIndex);
    /// The on-screen joystick let go (or the keys and stick came back to rest): in the circle
    /// the car panel shows; outside it hides.
    void joystickReleased();
    /// The joystick pressed (or the keys or stick moved): the car panel hides.
    void joystickPressed();

private:
    bool walking_ = false;  ///< keys or stick deflected last frame
    /// Tracking at the start of a mode: the mode's event, then the selected car's.
    static void startOfModeTracking(const std::string& event);
    bool inGarage() const;
};
