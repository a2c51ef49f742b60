/*
 * Connects the walking player in the garage to the menus: the joystick and the circle decide when
 * the car panel shows, and touch buttons open menus, change or buy cars and start drives. update
 * polls the buttons and hands each press to its own method. Those methods work on the
 * MainMenuManager, which holds the shown car's index and the canvases, and on GameManager, where
 * blockRaycast marks that a menu has taken over. A menu whose canvas is not set gives a message
 * instead and leaves blockRaycast alone.
 */
#include "garage/GaragePlayerScript.h"

#include "garage/CameraController.h"
#include "garage/GarageSounds.h"
#include "controls/Controls.h"
#include "controls/InputManager.h"
#include "garage/MainMenuManager.h"
#include "garage/VehicleCustomizer.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "services/AdsController.h"
#include "state/CarData.h"
#include "state/GameManager.h"
#include "state/Money.h"
#include "state/PlayerModel.h"

using namespace engine;

namespace {
void show(const Ref<GameObject>& g, bool on) {
    // An empty reference is skipped, so callers need not check canvases that a scene may lack.
    if (GameObject* o = g.get()) o->setActive(on);
}
constexpr float kAxisRest = 0.1f;
}  // namespace

bool GaragePlayerScript::inGarage() const {
    Scene* s = SceneManager::activeScene();
    return s && s->name() == "Garage";
}

void GaragePlayerScript::start() {
    MainMenuManager* hub = MainMenuManager::running();
    // Without a hub no listeners are added, so the joystick never reaches the car panel.
    if (!hub) return;
    hub->showCarTexts();
    joystickReleased();  // the car panel shows only in the circle
    Joystick::pointerUpListeners().addListener(*this, [this] { joystickReleased(); });
    Joystick::pointerDownListeners().addListener(*this, [this] { joystickPressed(); });
}

void GaragePlayerScript::onDisable() {
    Joystick::pointerUpListeners().removeAllListeners();
    Joystick::pointerDownListeners().removeAllListeners();
}

void GaragePlayerScript::onTriggerEnter(Collider& other) {
    // Only records the change. The panel follows at the next joystickReleased, so walking through
    // the circle without stopping does not open it.
    if (other.gameObject().layer() == circleLayer) isInCirlce = true;
}

void GaragePlayerScript::onTriggerExit(Collider& other) {
    if (other.gameObject().layer() == circleLayer) isInCirlce = false;
}

// ---- the car panel -------------------------------------------------------------------------------------------

void GaragePlayerScript::joystickReleased() {
    // Checked before the hub is fetched, because the joystick events are shared and can also
    // arrive in another scene.
    if (!inGarage()) return;
    MainMenuManager& hub = MainMenuManager::Instance();
    std::shared_ptr<CarData> data = hub.carDataAt(hub.carIndex);
    // A slot without car data counts as bought, so the lock panel is left as it is.
    bool bought = !data || data->isBoughtVehicle();
    if (isInCirlce) {
        show(hub.changeCarsUI, true);
        hub.showCarTexts();
    } else {
        show(hub.changeCarsUI, false);
        if (!bought) hub.setLockPanel(false);
    }
}

// The counterpart of joystickReleased: hides the panel as the player sets off, along with the lock
// panel of a car not yet bought.
void GaragePlayerScript::joystickPressed() {
    if (!inGarage() || !isInCirlce) return;
    MainMenuManager& hub = MainMenuManager::Instance();
    show(hub.changeCarsUI, false);
    std::shared_ptr<CarData> data = hub.carDataAt(hub.carIndex);
    if (data && !data->isBoughtVehicle()) hub.setLockPanel(false);
}

void GaragePlayerScript::switchShownCar(int newIndex) {
    MainMenuManager& hub = MainMenuManager::Instance();
    hub.setActiveCar(hub.carIndex, newIndex);
    // Reads carIndex again after the switch, so the test concerns the car the hub now shows and
    // not the one before.
    if (std::shared_ptr<CarData> data = hub.carDataAt(hub.carIndex); data && !data->isBoughtVehicle())
        hub.setLockPanel(true);
}

// ---- the touch targets ---------------------------------------------------------------------------------------

void GaragePlayerScript::update() {
    // Keys and the gamepad stick walk as the joystick does: moving hides the car panel,
    // coming to rest shows it again in the circle.
    bool walking = std::abs(Input::getAxis("Horizontal")) > kAxisRest || std::abs(Input::getAxis("Vertical")) > kAxisRest;
    // Reacts only when walking starts or stops; otherwise the panel would be refreshed in every
    // frame.
    if (!GameManager::Instance().blockRaycast && walking != walking_) {
        if (walking) joystickPressed();
        else joystickReleased();
    }
    // Stored even while a menu blocks input, so a start or stop made meanwhile is not acted on
    // late when the menu closes.
    walking_ = walking;

    // The checks are independent of each other and of blockRaycast, so two buttons pressed in the
    // same frame both take effect.
    if (InputManager::getSingleTouchBool(Controls::LeftArrow)) leftArrow();
    if (InputManager::getSingleTouchBool(Controls::RightArrow)) rightArrow();
    if (InputManager::getSingleTouchBool(Controls::CustomizeButton)) customize();
    if (InputManager::getSingleTouchBool(Controls::OnlineButton)) online();
    if (InputManager::getSingleTouchBool(Controls::PolicePursuit)) policePursuit();
    if (InputManager::getSingleTouchBool(Controls::Traffic)) traffic();
    if (InputManager::getSingleTouchBool(Controls::ArenaButton)) arena();
    if (InputManager::getSingleTouchBool(Controls::BuyButton)) {
        // The click belongs to the button, not to buyShownCar, which itself only makes the failure
        // sound.
        garage_sounds::click();
        buyShownCar();
    }
    if (InputManager::getSingleTouchBool(Controls::StartButton)) startButton();
    if (InputManager::getSingleTouchBool(Controls::ChooseCharacterButton)) chooseCharacter();
    if (InputManager::getSingleTouchBool(Controls::GarageSettings)) settings();
    if (InputManager::getSingleTouchBool(Controls::LockIcon)) lockIcon();
    if (InputManager::getSingleTouchBool(Controls::NoAds)) noAds();
}

void GaragePlayerScript::leftArrow() {
    garage_sounds::click();
    MainMenuManager& hub = MainMenuManager::Instance();
    int n = static_cast<int>(hub.carsName.size());
    // With no cars the wrap below would ask for index -1.
    if (n == 0) return;
    int i = hub.carIndex - 1;
    // Wraps around: with 5 cars, going left from 0 leads to 4.
    if (i < 0) i = n - 1;
    switchShownCar(i);
}

void GaragePlayerScript::rightArrow() {
    garage_sounds::click();
    MainMenuManager& hub = MainMenuManager::Instance();
    int n = static_cast<int>(hub.carsName.size());
    // With no cars the wrap below would select index 0, which does not exist.
    if (n == 0) return;
    int i = hub.carIndex + 1;
    if (i >= n) i = 0;
    switchShownCar(i);
}

void GaragePlayerScript::customize() {
    garage_sounds::track("menu_customize");
    garage_sounds::click();
    MainMenuManager& hub = MainMenuManager::Instance();
    // Tested before any state changes, so a missing canvas cannot leave the joystick hidden or the
    // markers blocked.
    if (!hub.customizeCarCanvas) {
        hub.showMessage("Customising is coming soon");
        return;
    }
    GameManager& state = GameManager::Instance();
    // Also stops CameraController from taking taps on the room's markers while the menu is open.
    state.blockRaycast = true;
    show(hub.joystickCanvas, false);
    show(hub.changeCarsUI, false);
    show(hub.customizeCarCanvas, true);
    if (CameraController* cam = CameraController::Instance()) {
        // Post-processing is switched on only at the two highest quality settings; on lower ones
        // it is left as it was.
        if (state.gameQuality == Enums::Quality::High || state.gameQuality == Enums::Quality::Ultra)
            cam->setPostProcessing(true);
        VehicleCustomizer* v = hub.CurrentCustomizableVehicle();
        // Gives the camera a car to orbit. Without an attached vehicle the target is cleared, and
        // CameraController::orbitBy then does nothing.
        cam->target = v && v->isAttached() ? Ref<GameObject>(v->gameObject()) : Ref<GameObject>();
    }
}

void GaragePlayerScript::online() {
    // Runs before the canvas test, so the press is tracked even when only the message follows.
    startOfModeTracking("game_start_online");
    MainMenuManager& hub = MainMenuManager::Instance();
    if (!hub.chooseOnline) {
        hub.showMessage("Online races are coming soon");
        return;
    }
    GameManager::Instance().isOnline = true;
    GameManager::Instance().blockRaycast = true;
    show(hub.chooseOnline, true);
}

void GaragePlayerScript::policePursuit() {
    garage_sounds::click();
    MainMenuManager& hub = MainMenuManager::Instance();
    if (!hub.choosePolicePursuitTypeCanvas) {
        hub.showMessage("Police pursuits are coming soon");
        return;
    }
    GameManager::Instance().blockRaycast = true;
    GameManager::Instance().buttonPressed = false;
    show(hub.choosePolicePursuitTypeCanvas, true);
}

void GaragePlayerScript::traffic() {
    garage_sounds::click();
    MainMenuManager& hub = MainMenuManager::Instance();
    if (!hub.chooseTrafficMenu) {
        hub.showMessage("Traffic is coming soon");
        return;
    }
    GameManager::isTraffic = true;
    // The game type is set before the menu opens, so it is already in place for whatever is chosen
    // there.
    GameManager::Instance().gameType = Enums::GameType::Traffic;
    GameManager::Instance().blockRaycast = true;
    show(hub.chooseTrafficMenu, true);
}

void GaragePlayerScript::arena() {
    startOfModeTracking("game_start_arena");
    MainMenuManager& hub = MainMenuManager::Instance();
    if (!hub.arenaReady) {
        hub.showMessage("The arena is coming soon");
        return;
    }
    GameManager& state = GameManager::Instance();
    // CameraStartAnimation reads this in the drive and keeps its fly-in only for arena and online
    // games.
    state.gameType = Enums::GameType::Arena;
    // Undoes what an earlier press of the online button set.
    state.isOnline = false;
    state.blockRaycast = true;
    // The loader goes up before the load starts, because loading runs on in the background while
    // the garage is still on screen.
    show(hub.loader, true);
    // The scene loaded is "game"; the arena is passed on through the profile as the saved scene
    // name.
    PlayerModel::instance().setSavedPositionSceneName("Arena");
    SceneManager::loadSceneAsync("game", LoadSceneMode::Single);
    AdsController::loadAndShowInterstitial(nullptr, "unknown", false);
}

bool GaragePlayerScript::buyShownCar() {
    MainMenuManager& hub = MainMenuManager::Instance();
    std::shared_ptr<CarData> data = hub.carDataAt(hub.carIndex);
    // Nothing to sell, or already owned: a second press must not take the money again.
    if (!data || data->isBoughtVehicle()) return false;
    PlayerModel& profile = PlayerModel::instance();
    // Exactly the price is enough. With 4200 against a price of 5000 the message names the missing
    // 800, and neither the money nor the car has been touched.
    if (profile.money() < data->price) {
        garage_sounds::failClick();
        hub.showMessage("Not enough money: " + Money::priceText(data->price - profile.money()) + " short");
        return false;
    }
    data->setIsBoughtVehicle(true);
    profile.setMoney(profile.money() - data->price);
    // The hub's displays are refreshed by hand after the change: the balance, the lock panel and
    // the car's texts.
    hub.showMoney();
    hub.setLockPanel(false);
    hub.showCarTexts();
    hub.showMessage(data->carName + " is yours!");
    return true;
}

void GaragePlayerScript::startButton() {
    startOfModeTracking("game_start_free");
    MainMenuManager& hub = MainMenuManager::Instance();
    if (!hub.chooseSceneCanvas) {
        hub.showMessage("Free drive is coming soon");
        return;
    }
    // Only the scene choice opens here; no drive is loaded yet.
    GameManager::Instance().blockRaycast = true;
    show(hub.chooseSceneCanvas, true);
}

void GaragePlayerScript::chooseCharacter() {
    garage_sounds::track("Choose_Character_Button");
    garage_sounds::click();
    MainMenuManager& hub = MainMenuManager::Instance();
    GameManager::Instance().blockRaycast = true;
    // Leaves the garage for another scene, so the loader is shown here rather than a menu canvas.
    show(hub.loader, true);
    SceneManager::loadSceneAsync("ChooseCharacter", LoadSceneMode::Single);
}

void GaragePlayerScript::settings() {
    garage_sounds::click();
    MainMenuManager& hub = MainMenuManager::Instance();
    if (!hub.settingsCanvas) {
        hub.showMessage("Settings are coming soon");
        return;
    }
    GameManager::Instance().blockRaycast = true;
    show(hub.settingsCanvas, true);
}

void GaragePlayerScript::lockIcon() {
    // Only explains the lock; the purchase itself goes through the buy button.
    garage_sounds::failClick();
    MainMenuManager::Instance().showMessage("Buy this car to drive and customise it");
}

void GaragePlayerScript::noAds() {
    garage_sounds::click();
    AdsController::turnAdsOffForGood();
    MainMenuManager::Instance().showMessage("Ads are off");
}

void GaragePlayerScript::startOfModeTracking(const std::string& event) {
    garage_sounds::track(event);
    // Names the car selected in the profile, which need not be the one being shown in the garage.
    // Online, arena and free drive share this method, so each start yields two events, one for the
    // mode and one for the car.
    garage_sounds::track("select_car_" + PlayerModel::instance().SelectedCar());
    garage_sounds::click();
}
