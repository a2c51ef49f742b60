/*
 * Turns the state of the drive and the player's button presses into what the head-up display
 * shows. Waking picks the panels from the game type, fixes the speed unit and computes the
 * needle's path; after that each frame reads the buttons, acts on them, and refreshes the speed
 * text and the needle. Game type and contract state are read afresh from GameManager, while the
 * clock is stopped and released through TimerUtil. Scene references may be left empty, as the code
 * tests them before use. A refresh press runs on over later frames through a timed call and a
 * sequence.
 */
#include "hud/GameMenuManager.h"

#include <cmath>
#include <optional>
#include <string>

#include "controls/ControlTypes.h"
#include "controls/Controls.h"
#include "controls/InputManager.h"
#include "drive/DrivenCar.h"
#include "drive/GameScript.h"
#include "hud/ReadyPanelScript.h"
#include "loading/AdditiveSceneManager.h"
#include "platform/engine.h"
#include "platform/process_wide.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "state/GameManager.h"
#include "state/Money.h"
#include "state/PlayerModel.h"
#include "state/SoundEffects.h"
#include "state/TimerUtil.h"

using namespace engine;

namespace {
Ref<GameMenuManager>& running() {
    static ProcessWide<Ref<GameMenuManager>> menu;
    return menu;
}

void click() {
    if (SoundEffects* s = SoundEffects::instance()) SoundEffects::playSound(s->buttonClick2);
}

void setActive(const Ref<GameObject>& g, bool on) {
    if (GameObject* o = g.get()) o->setActive(on);
}

Enums::GameType gameType() { return GameManager::Instance().gameType; }

/// The game types whose drive shows the driving panel and answers with it. A pursuit shows it
/// too: its pedals, speedometer, pause and reset are the chase's, and its level display sits
/// on it.
bool drivesWithPanel(Enums::GameType t) {
    return t == Enums::GameType::Local || t == Enums::GameType::Online || t == Enums::GameType::Pursuit;
}

/// Players in the current room; there is no room service yet, so there is never a room.
int roomPlayerCount() { return 0; }

/// Whether a contract of the contracts board is taken.
bool contractTaken() { return GameManager::Instance().isContractTaken; }

/// The free-drive world name of the networked race.
constexpr const char* kOnlineWorld = "Online";
}  // namespace

GameMenuManager* GameMenuManager::instance() { return running().get(); }

// ---- creation ------------------------------------------------------------------------------------

void GameMenuManager::awake() {
    running() = Ref<GameMenuManager>(this);
    registerRunningMenu(*this);
    const Enums::GameType type = gameType();
    setActive(dashBoard, drivesWithPanel(type));
    setActive(refresh, drivesWithPanel(type));
    // The overlay goes up here and stays until setLoader(false) is called.
    setLoader(true);
    ControlTypes::registerStoredType();

    // Just the value 1 chooses miles; everything else gives km/h. The unit is read here alone, so
    // a changed setting shows when a menu next wakes.
    if (PlayerModel::instance().KmMile() == 1) {
        if (Text* t = kmOrMiPerhour.get()) t->setText("Ml/h");
        speedMultiplayer = milesPerKilometre;
    } else {
        if (Text* t = kmOrMiPerhour.get()) t->setText("Km/h");
        speedMultiplayer = 1.0f;
    }

    // An unset control point counts as the local origin.
    auto local = [](const Ref<GameObject>& g) { return g ? g->transform().localPosition() : Vec3{}; };
    const Vec3 p0 = local(point0), p1 = local(point1), p2 = local(point2);
    // t runs from 0.02 to 1, so the last point is p2 itself and p0 is not stored. At i = 25 both t
    // and u are 0.5, and positions[24] becomes 0.25 p0 + 0.5 p1 + 0.25 p2.
    for (int i = 1; i <= numPoints; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(numPoints);
        float u = 1.0f - t;
        positions[static_cast<std::size_t>(i - 1)] = p0 * (u * u) + p1 * (2.0f * u * t) + p2 * (t * t);
    }

    setActive(uiPanel, drivesWithPanel(type));
    setActive(walkButton, type == Enums::GameType::Local);
    setActive(moneyPanel, type == Enums::GameType::Local);
}

void GameMenuManager::onDestroy() {
    // A newer menu may have registered before this one is destroyed; clearing without the test
    // would drop the newer one.
    if (running().get() == this) running().reset();
}

// ---- panels -----------------------------------------------------------------------------------------

void GameMenuManager::setLoader(bool state) { setActive(loader, state); }
void GameMenuManager::hideWalkButton(bool state) { setActive(walkButton, !state); }

void GameMenuManager::updateMoney() {
    if (Text* t = moneyText.get()) t->setText(Money::balanceText(PlayerModel::instance().money()));
}

void GameMenuManager::turnOnUIPanel() { setActive(uiPanel, true); }
void GameMenuManager::turnOffUIPanel() { setActive(uiPanel, false); }

void GameMenuManager::closeAllPanels() {
    setActive(uiPanel, false);
    setActive(pausedPanel, false);
}

void GameMenuManager::changeControlType(Enums::ControlType value) { ControlTypes::changeControlType(controlTypeMenus, value); }

CarController* GameMenuManager::playerCar() const {
    // A controller of another class fails the cast and a disabled one is passed over. Both cases
    // fall back to the package's active vehicle, which may be null, so callers test the result.
    if (auto* c = dynamic_cast<CarController*>(GameManager::Instance().torq_CarController.get()))
        if (c->isActiveAndEnabled()) return c;
    return VehiclePackage::activePlayerVehicle();
}

// ---- pause, restart, garage -----------------------------------------------------------------------

void GameMenuManager::Pause(bool pause) {
    const Enums::GameType type = gameType();
    // These game types do not use the driving panel, so continuing must not bring it up; just the
    // clock and the pause menu change.
    if (!drivesWithPanel(type)) {
        if (pause) TimerUtil::pause();
        else TimerUtil::release();
        setActive(pausedPanel, pause);
        return;
    }
    if (pause) {
        TimerUtil::pause();
        setActive(walkButton, false);
        setActive(uiPanel, false);
        setActive(pausedPanel, true);
        return;
    }
    // Continuing while the contracts are showing keeps the clock stopped, since they hold the game
    // paused as well.
    if (GameManager::Instance().isShowingContracts) TimerUtil::pause();
    else TimerUtil::release();
    setActive(pausedPanel, false);
    setActive(uiPanel, true);
    if (type == Enums::GameType::Local) setActive(walkButton, !contractTaken());
    else setActive(walkButton, false);
}

void GameMenuManager::Restart() {
    // The clock outlives the scene, so it is released before the reload; otherwise the new drive
    // would begin paused.
    TimerUtil::release();
    closeAllPanels();
    // The drive's own scene: "game", or a traffic world, which is a drive scene of its own.
    const std::string& own = AdditiveSceneManager::mainSceneName;
    // The world loader fills this name when it wakes. An empty or unregistered one falls back to
    // "game".
    SceneManager::loadSceneAsync(!own.empty() && SceneManager::isRegistered(own) ? own : "game", LoadSceneMode::Single);
}

void GameMenuManager::Garage() {
    SceneManager::loadSceneAsync("Garage", LoadSceneMode::Single);
    // The load is asynchronous and this scene keeps running meanwhile, so the overlay covers it.
    setLoader(true);
    TimerUtil::release();
    // The arena's kill money, the room properties and the disconnect need the room service;
    // without one there is nothing to settle.
    if (GameObject* playService = GameObject::find("PlayServiceUtilScript")) playService->destroy();
}

// ---- every frame ----------------------------------------------------------------------------------

void GameMenuManager::update() {
    if (InputManager::getSingleTouchBool(Controls::DriftMode)) toggleDriftMode();
    if (InputManager::getSingleTouchBool(Controls::FrontLights)) cycleHeadlights();
    ControlTypes::update(controlTypeMenus);
    // Pause is tested before continue, so when both are pressed in one frame, continue has the
    // last word.
    if (InputManager::getSingleTouchBool(Controls::Pause)) {
        click();
        setActive(waitingForPlayers, false);
        Pause(true);
    }
    if (InputManager::getSingleTouchBool(Controls::ContinueButton)) {
        click();
        if (PlayerModel::instance().savedPositionSceneName() == kOnlineWorld && roomPlayerCount() == 1)
            setActive(waitingForPlayers, true);
        Pause(false);
    }
    if (InputManager::getSingleTouchBool(Controls::RestartButton)) {
        click();
        Restart();
    }
    if (InputManager::getSingleTouchBool(Controls::BackToGarage)) {
        click();
        Garage();
    }
    // The press data carries the button object, because that very button is hidden and later shown
    // again.
    if (std::optional<InputManager::ClickInfo> press = InputManager::getSingleTouchData(Controls::Refresh))
        onRefreshPressed(press->gameObject.get());
    if (InputManager::getSingleTouchBool(Controls::SwitchCamera)) {
        if (FollowCamera* cam = VehiclePackage::activePlayerCamera()) cam->nextMode();
        click();
    }
    updateSpeedometer();
    if (InputManager::getSingleTouchBool(Controls::SlowMo)) toggleSlowMotion();
    updateNeedle();
}

void GameMenuManager::toggleDriftMode() {
    click();
    // The mode is read from the vehicle package, not from a flag kept here. Every behaviour other
    // than Drift turns to Drift, and Drift goes back to Racing.
    bool drift = VehiclePackage::behaviourType() != BehaviourType::Drift;
    VehiclePackage::setBehaviourType(drift ? BehaviourType::Drift : BehaviourType::Racing);
    if (Text* t = driftOnOff.get()) {
        t->setText(drift ? "ON" : "OFF");
        t->color = drift ? Color(driftOnColor) : Color(driftOffColor);
    }
}

void GameMenuManager::cycleHeadlights() {
    click();
    CarController* car = playerCar();
    if (!car) return;
    const char* shown;
    // Presses step through off, low, high and off again. High leaves the low beam flag set too, so
    // the high beam must be tested first; with low tested first the lights would never reach off.
    if (car->highBeamHeadLightsOn) {
        car->highBeamHeadLightsOn = false;
        car->lowBeamHeadLightsOn = false;
        shown = "Off";
    } else if (car->lowBeamHeadLightsOn) {
        car->highBeamHeadLightsOn = true;
        shown = "High";
    } else {
        car->lowBeamHeadLightsOn = true;
        shown = "Low";
    }
    if (Text* t = lightsOnOff.get()) t->setText(shown);
}

void GameMenuManager::onRefreshPressed(GameObject* button) {
    click();
    isRepairing = true;
    // A press that brings no button object hides the standard refresh button instead.
    Ref<GameObject> pressed(button ? button : refresh.get());
    setActive(pressed, false);
    // A further press restarts the hiding time. With presses at 0 s and 0.6 s the repair ends at
    // 1.6 s; without the cancel, the first timer would clear isRepairing at 1 s.
    cancelInvoke("showRefresh");
    invoke("showRefresh", refreshButtonHideTime, [this, pressed] {
        setActive(pressed, true);
        isRepairing = false;
    });

    refreshButtonClickedCount += 1;
    // The first press counts 1 and resets the car. A second in the same window counts 2 and skips
    // the reset, because in free drive refreshWindow takes the car to a repair point instead.
    if (refreshButtonClickedCount != 2)
        if (CarController* car = playerCar()) car->resetVehicle();

    startSequence(refreshWindow());
    // refreshWindow compares against this field on every pass, so the addition also lengthens a
    // window already running: a first press makes it 2 + 2 = 4 seconds.
    changeWaitTime += 2.0f;
}

Sequence GameMenuManager::refreshWindow() {
    if (gameType() == Enums::GameType::Local && refreshButtonClickedCount == 2) {
        if (CarController* car = playerCar())
            if (auto* driven = car->gameObject().getComponent<DrivenCar>()) driven->recoverToNearestRepairPoint();
        changeWaitTime = 2.0f;
        // The next press counts as a first one again, even when there was no car or no DrivenCar
        // component to recover.
        refreshButtonClickedCount = 0;
        co_return;
    }
    float elapsed = 0;
    while (elapsed < changeWaitTime) {
        co_await nextFrame();
        elapsed += Time::deltaTime();
    }
    changeWaitTime = 2.0f;
    refreshButtonClickedCount = 0;
}

void GameMenuManager::updateSpeedometer() {
    Text* text = speedometer.get();
    if (!text) return;
    CarController* car = nullptr;
    if (GameManager::Instance().isOnline) {
        if (GameObject* v = GameManager::Instance().localVehicle.get()) car = v->getComponent<CarController>();
    } else {
        car = playerCar();
    }
    // Without a car the text keeps its last number.
    if (!car) return;
    // A speed of 100 shows as 100 in km/h and, times 0.621371, as 62 in miles per hour.
    text->setText(std::to_string(mathf::roundToInt(car->speed() * speedMultiplayer)));
}

void GameMenuManager::toggleSlowMotion() {
    slowMotion = !slowMotion;
    // At a scale of 0.2, one second of game time takes five real seconds.
    if (slowMotion) Time::setTimeScale(slowMotionScale);
    else TimerUtil::release();
}

void GameMenuManager::updateNeedle() {
    CarController* car = VehiclePackage::activePlayerVehicle();
    if (!car) return;
    if (GameObject* needle = arrow.get()) {
        // Works from the previous frame's engine speed. The clamp keeps the index inside
        // positions, 0 to 49: a fraction of 0.5 gives 24.5, cut to 24.
        arrayIndex = static_cast<int>(std::fabs(mathf::clamp(currentVehicleSpeedValue, 0.0f, 1.0f)) * 49.0f);
        Transform& t = needle->transform();
        // The needle covers a share of the remaining distance, so it eases in: a frame of 0.02 s
        // closes a tenth of it.
        t.setLocalPosition(Vec3::lerp(t.localPosition(), positions[static_cast<std::size_t>(arrayIndex)],
                                      Time::deltaTime() * 5.0f));
    }
    // A car with no maximum engine speed reads as 0, which avoids dividing by zero.
    currentVehicleSpeedValue = car->maxEngineRPM > 0 ? car->engineRPM() / car->maxEngineRPM : 0.0f;
    // The angle runs linearly between the two ends of the range. With the default range, 0.5 gives
    // 3.5 + 0.5 * (-9.5) = -1.25 degrees.
    if (GameObject* needle = arrow.get())
        needle->transform().setLocalEulerAngles(
            {0, 0, arrowRotationRange[0] + currentVehicleSpeedValue * (arrowRotationRange[1] - arrowRotationRange[0])});
}

void GameMenuManager::showWaitingForPlayers() { setActive(waitingForPlayers, true); }

// Writes through the returned reference into the flag that the ready count waits for.
void GameMenuManager::allowReadyCount() { ReadyPanelScript::canCount() = true; }
