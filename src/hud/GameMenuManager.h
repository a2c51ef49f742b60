// The head-up display and menu of the drive scene "game": the panels that suit the game type,
// the speedometer in the chosen unit, the tachometer needle, the money, the loading overlay;
// the drive buttons (drift mode, headlights, camera, slow motion, car refresh and recovery,
// control type) and the pause menu (continue, restart, back to the garage).
//
// Buttons are read from the InputManager registry by name, once per press, every frame in
// this order: "DriftMode", "FrontLights", "Gyroscope", "LR", "Wheel", "Pause",
// "ContinueButton", "RestartButton", "BackToGarage", "Refresh", "Switch Camera", "SlowMo".
//
// Decisions:
//  - The player's car is GameManager::torq_CarController when that is a car controller,
//    else the vehicle package's active player vehicle; in an online race the speedometer
//    reads GameManager::localVehicle's controller.
//  - isRepairing stays set from a refresh press until the pressed button shows again
//    (refreshButtonHideTime), so the drop of a reset or a recovery is no stunt.
//  - The networked drives' steps (room player count, kills money, clearing properties,
//    destroying network views, disconnecting) and the contracts board's "contract taken" have
//    no service to talk to yet: with no room there is no player to wait for and no contract.
#pragma once

#include <array>
#include <string>

#include "drive/DriveMenu.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/sequence.h"
#include "state/Enums.h"

namespace engine {
class CarController;
class Text;
}  // namespace engine

class GameMenuManager : public engine::Component, public DriveMenu {
public:
    /// The menu of the running drive; nullptr outside a drive.
    static GameMenuManager* instance();

    /// Wakes before the drive controller, which asks for this menu in its own wake.
    int executionOrder() const override { return -100; }

    // ---- set in the scene ----
    /// The driving panel of free drive and online drives.
    engine::Ref<engine::GameObject> uiPanel;
    engine::Ref<engine::GameObject> pausedPanel;
    /// The button to leave the car and walk (free drive).
    engine::Ref<engine::GameObject> walkButton;
    engine::Ref<engine::GameObject> moneyPanel;
    engine::Ref<engine::Text> moneyText;
    /// The notice, in online drives, that the other players are awaited.
    engine::Ref<engine::GameObject> waitingForPlayers;
    /// The control-type panels in Enums::ControlType order (LR, Gyro, Wheel).
    std::array<engine::Ref<engine::GameObject>, 3> controlTypeMenus;
    engine::Ref<engine::GameObject> dashBoard, refresh;
    engine::Ref<engine::Text> speedometer, kmOrMiPerhour;
    engine::Ref<engine::Text> lightsOnOff, driftOnOff;
    /// Control points of the tachometer needle's path (their local positions).
    engine::Ref<engine::GameObject> point0, point1, point2;
    /// The tachometer needle.
    engine::Ref<engine::GameObject> arrow;
    /// The loading overlay.
    engine::Ref<engine::GameObject> loader;

    // ---- state ----
    /// True while a refresh press is being handled (see the decisions above).
    bool isRepairing = false;
    /// 1 for km/h, milesPerKilometre for miles per hour.
    float speedMultiplayer = 1.0f;
    bool slowMotion = false;
    /// The refresh window, seconds of game time.
    float changeWaitTime = 2.0f;
    /// Refresh presses in the current window.
    float refreshButtonClickedCount = 0;
    /// Index of the needle's target point on its path.
    int arrayIndex = 49;
    /// Engine speed as a fraction of the maximum (last frame's).
    float currentVehicleSpeedValue = 0;
    /// Needle angle about the screen axis at zero and at maximum engine speed, degrees.
    std::array<float, 2> arrowRotationRange{3.5f, -6.0f};
    static constexpr int numPoints = 50;
    /// The needle's path: a quadratic Bezier curve through the three control points.
    std::array<engine::Vec3, numPoints> positions{};

    static constexpr float milesPerKilometre = 0.621371f;
    /// Time scale of slow motion.
    static constexpr float slowMotionScale = 0.2f;
    /// How long the refresh button stays hidden after a press, seconds of game time.
    static constexpr float refreshButtonHideTime = 1.0f;
    static constexpr engine::Color32 driftOnColor{249, 255, 0, 255};
    static constexpr engine::Color32 driftOffColor{200, 234, 234, 255};

    // ---- operations ----
    void setLoader(bool state) override;
    /// Hides the walk button when `state` is true, shows it when false.
    void hideWalkButton(bool state);
    /// moneyText = the player's money followed by " $".
    void updateMoney() override;
    void turnOnUIPanel();
    void turnOffUIPanel();
    /// Hides the driving panel and the pause menu.
    void closeAllPanels();
    void Pause(bool pause);
    /// Reloads the drive, unpaused.
    void Restart();
    /// Back to the garage, unpaused.
    void Garage() override;
    /// Shows the panel of `value` only and sets the vehicle package's mobile mode.
    void changeControlType(Enums::ControlType value);
    /// The player's car (see the decisions above), nullptr when there is none.
    engine::CarController* playerCar() const;

    // ---- what the drive controller asks (DriveMenu) ----
    bool isRepairingCar() const override { return isRepairing; }
    /// Shows waitingForPlayers.
    void showWaitingForPlayers() override;
    /// ReadyPanelScript::canCount().
    void allowReadyCount() override;

    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    void toggleDriftMode();
    void cycleHeadlights();
    void onRefreshPressed(engine::GameObject* button);
    engine::Sequence refreshWindow();
    void updateSpeedometer();
    void toggleSlowMotion();
    void updateNeedle();
};
