// The controller of one drive, in the drive scene "game". By the game type it runs a start:
// the free drive (also in traffic worlds) places the player's car once the world has loaded;
// the pursuit places the car and the first police cars; the online race and the arena wait for
// their world's start places. It pays stunt money for air time in free drives, locks and
// unlocks the on-screen driving controls, and sends the player back to the garage.
//
// Reached as GameScript::Instance() or GameManager::gameScript while a drive scene is loaded.
//
// Sections: wake | free drive | pursuit | networked drives | every frame | air time
//
// Decisions:
//  - Wheel contacts are reported: every car template carries a WheelContactScript that
//    tells this controller, every physics step, which of the car's wheels are off the ground
//    (wheelInAir / wheelOnGround); slots without a wheel stay "in air". The car's body
//    reports ground contact (BodyCollisonScript). So a car counts as airborne when all its
//    wheels are off the ground and its body touches nothing.
//  - Air time is measured only while the drive has a player car (GameManager::torq_CarController):
//    before the car is placed there is nothing in the air, and the flags' initial "in air"
//    would otherwise time the loading screen.
//  - A refresh of the car (GameMenuManager::isRepairing) neither starts a measurement nor
//    pays one that was running: the refresh lifts or moves the car, which is no stunt.
//  - The free-drive start lets the ready count begin (ReadyPanelScript::canCount) when it
//    activates the car, and hides the loading screen then too (not before placing the car),
//    so the world never shows for a frame without the car.
//  - The networked drives (online race, arena) wait for their world's StartPosition holder as
//    described; what they do once it is there (joining a room, spawning cards, the result
//    popups) comes with the networked drives: those operations are declared here and do
//    nothing yet.
//  - The pursuit's screens are reached through the small interfaces of PursuitScreenHooks.h
//    (the camera flight, the level display, the failed pop-up), which the pursuit's screen
//    components implement; a screen object without one is only shown and hidden.
//  - The police robots get the world's route container (the one whose chase target is the
//    player's car), so they hunt the player and fall back to the route when they lose sight.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/object.h"
#include "platform/resources.h"
#include "platform/sequence.h"
#include "state/DriveController.h"
#include "state/Enums.h"

namespace engine {
class AIDriver;
class AudioSource;
class CarController;
class Slider;
class Text;
}  // namespace engine

class TimerUI;

class GameScript : public engine::Component, public DriveController {
public:
    // ---- class-wide ----
    /// The running drive controller; nullptr outside a drive.
    static GameScript* Instance();
    /// Raised by the pursuit bookkeeping when a level is passed; pursuit drives subscribe
    /// enterNewLevel to it.
    static engine::Event<>& enterNewLevelAction();
    /// Unlock / lock every on-screen driving control (the vehicle package's lock).
    static void openInputs();
    static void closeInputs();
    /// Waits `seconds` of game time, then goes back to the garage through the in-game menu.
    /// Run it on a component: component.startSequence(GameScript::goToGarage(5)).
    static engine::Sequence goToGarage(float seconds);

    /// Runs before the world loader and the menus' companions, after the in-game menu.
    int executionOrder() const override { return -50; }

    // ---- set in the scene ----
    /// Default world of the drive scene; its name is the fallback world name.
    Enums::Scenes scenes = Enums::Scenes::ModernCity;
    engine::Ref<engine::GameObject> customizeCarCanvas;
    /// The in-drive UI root; when empty it is looked up as the object tagged "GameUI".
    engine::Ref<engine::GameObject> gameMenuPanel;
    engine::Ref<engine::GameObject> joystickCanvas, charCamera;
    engine::Ref<engine::GameObject> changeWheelsPanel;
    /// The vehicle package's following camera.
    engine::Ref<engine::GameObject> torqCamera;
    /// Holder of the pursuit director; kept inactive until a pursuit has placed the car.
    engine::Ref<engine::GameObject> pursuitManager;
    // The pursuit screens' objects.
    engine::Ref<engine::GameObject> pursuitLevelFailedPopUpScript, pursuitLevelPassedPopUp, pursuitLevelInfoScript,
        pursuitStartTimerScript, policePursuitCameraScript;
    /// Parent of all police cars.
    engine::Ref<engine::GameObject> policeHolder;
    /// Online countdown display (a CountDownTimer), switched on when an online drive starts.
    engine::Ref<engine::GameObject> Timer;
    /// Online result popups; when empty, children 2 and 3 of gameMenuPanel.
    engine::Ref<engine::GameObject> winPopup, losePopup;
    /// Arena match clock.
    engine::Ref<TimerUI> arenaTimer;
    /// Arena health bar; its parent object is shown only in the arena.
    engine::Ref<engine::Slider> healthSlider;
    engine::Ref<engine::Text> healthText;
    engine::Ref<engine::GameObject> dashBoardParent, dashBoardCard;

    // ---- found or made at run time ----
    /// "Characters/" + the chosen character: the walking driver's template.
    std::shared_ptr<engine::Prefab> dynamicCharacter;
    /// The object tagged "PolicePositions": its children are the police spawn points, in order.
    engine::Ref<engine::GameObject> policePositionsHolder;
    /// Audio source (siren) of the police car created last.
    engine::Ref<engine::AudioSource> policeAudio;
    /// The player's car once created.
    engine::Ref<engine::GameObject> playerCar;

    bool _isOnline = false;
    /// Set when the online room is full.
    bool startGameStatus = false;
    /// Raised with the room's player count to start the online countdown.
    engine::Event<int> startTimer;
    std::vector<engine::Ref<engine::GameObject>> startPositionArray;
    int startPosIndex = 0;
    std::vector<engine::Ref<engine::GameObject>> spawnPlaforms;

    // Air time, seconds of game time.
    float _airTimeStart = 0, _airTimeStop = 0, _airTime = 0;
    bool _airTimerStarted = false;
    /// Per wheel slot: the wheel is off the ground.
    std::array<bool, 8> _wheelsInAir{true, true, true, true, true, true, true, true};
    bool _bodyIsTouchingGround = false;

    /// Money per whole second of air time.
    static constexpr int stuntMoneyPerSecond = 100;

    bool IsOnline() const { return _isOnline; }

    // ---- for the modules above the drive (they subscribe; see docs/architecture.md) ----
    /// Raised once the player's car has been made (inactive), before it is placed: the garage
    /// hub takes it as its current car.
    engine::Event<engine::GameObject&> onPlayerCarCreated;
    /// Raised when a pursuit has placed the player's car on its start: the pursuit starts
    /// measuring the distance there.
    engine::Event<engine::GameObject&> onPursuitCarPlaced;
    /// Raised for each police car made, with its index in the wave, before it is placed: the
    /// pursuit names it after its level.
    engine::Event<engine::GameObject&, int> onPoliceCarCreated;

    // ---- what the game state asks (DriveController) ----
    /// scenes.
    Enums::Scenes defaultWorld() const override { return scenes; }

    // ---- engine hooks ----
    void awake() override;
    void update() override;
    void onDestroy() override;

    // ---- body and wheel contacts ----
    void bodyTouchedGround() { _bodyIsTouchingGround = true; }
    void bodyStopedTouchingGround() { _bodyIsTouchingGround = false; }
    /// Slots outside 0..7 are ignored.
    void wheelInAir(int wheelIndex);
    void wheelOnGround(int wheelIndex);
    /// All eight wheel flags set and the body touching nothing.
    bool isAirborne() const;
    /// Pays the measured air time: to the nearest whole second (an exact half to the even
    /// neighbour) times stuntMoneyPerSecond.
    void giveMoney();

    // ---- pursuit ----
    /// End of a pursuit run: camera off, controls locked, police and car frozen, the failed
    /// popup after an interstitial and 0.5 s, the garage 5 s later.
    void levelFailedAction() override;
    /// Next pursuit level: the passed popup, then more police cars.
    void enterNewLevel();

    // ---- networked drives (the online race and the arena; nothing yet) ----
    void checkGameStartStatus(int ignoreThis);
    void putVechilesInStartPos(int ignoreThi);
    void setCustomProperties(int ignoreThis);
    void spawnTesselCard(int startPositionIndex);
    void showWinPopup(int ignorethis);
    void showLosePopup();
    void showLosePopupOnly();
    /// The arena spawn platform number `platformId` (1-based); nullptr out of range.
    engine::GameObject* getSpawnPlatform(int platformId) const;

private:
    engine::Sequence AwakeAsync();
    engine::Sequence awakePursuitMode();
    engine::Sequence setupPoliceCar();
    engine::Sequence enableChasingCar(engine::Ref<engine::AIDriver> controller);
    engine::Sequence activateFailedLevelPopUp();
    engine::Sequence wait(bool arena);
    /// Creates the player's car (inactive, as stored) and registers it with the garage hub.
    /// A stored car with no template drives as PlayerModel::defaultCar (one log line); with
    /// neither, the drive goes back to the garage after noCarSeconds.
    engine::GameObject* createPlayerCar();
    static constexpr float noCarSeconds = 3.0f;
    /// Stands the car's bottom point on `start`, turned as `start`.
    void placeCar(engine::GameObject& car, const engine::GameObject& start) const;
    void updateAirTime();
    void showHealthBar(bool show);
    engine::GameObject* menuPanel();
    void togglePanels();

    engine::Subscription enterNewLevelSubscription_ = 0;
};
