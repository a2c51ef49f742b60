/*
 * Runs a drive from its start to its end. awake() registers the drive and starts the sequence for
 * the game type: free drive and traffic share one, pursuit has its own, and the online race and
 * the arena share wait(). The sequences wait for the world's tagged objects, then create, place
 * and activate the car. They share state through GameManager, whose car controller also switches
 * on the air-time count in update(). Police creation and the failure path meet in policeHolder,
 * whose children are the police cars.
 */
#include "drive/GameScript.h"

#include <cmath>
#include <string>

#include "controls/Controls.h"
#include "controls/InputManager.h"
#include "drive/DriveMenu.h"
#include "drive/DrivenCar.h"
#include "drive/PursuitScreenHooks.h"
#include "drive/StartPosition.h"
#include "loading/AdditiveSceneManager.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/process_wide.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "services/AdsController.h"
#include "state/GameManager.h"
#include "state/PlayerModel.h"

using namespace engine;

namespace {
Ref<GameScript>& running() {
    static ProcessWide<Ref<GameScript>> drive;
    return drive;
}

void setActive(const Ref<GameObject>& g, bool on) {
    if (GameObject* o = g.get()) o->setActive(on);
}

// Reads the object's own flag, not its parents', and an unset or destroyed object counts as
// inactive.
bool isActive(const Ref<GameObject>& g) {
    GameObject* o = g.get();
    return o && o->activeSelf();
}

void destroyObject(const Ref<GameObject>& g) {
    if (GameObject* o = g.get()) o->destroy();
}

bool networked(Enums::GameType t) { return t == Enums::GameType::Online || t == Enums::GameType::Arena; }
}  // namespace

// ---- class-wide ------------------------------------------------------------------------------------

GameScript* GameScript::Instance() { return running().get(); }

// The event belongs to the process and not to one drive, so it can be raised without a GameScript
// at hand, and a subscription has to be removed when its drive ends.
Event<>& GameScript::enterNewLevelAction() {
    static ProcessWide<Event<>> action;
    return action;
}

void GameScript::openInputs() { MobileControls::setUILocked(false); }
void GameScript::closeInputs() { MobileControls::setUILocked(true); }

Sequence GameScript::goToGarage(float seconds) {
    co_await waitSeconds(seconds);
    // The flag is set before the menu is asked to leave, so it is already in place when the garage
    // loads. The menu is looked up after the wait because it may have changed or gone meanwhile.
    GameManager::Instance().fromGameToGarage = true;
    if (DriveMenu* menu = DriveMenu::runningMenu()) menu->Garage();
}

// ---- wake ------------------------------------------------------------------------------------------

void GameScript::awake() {
    // This reference and state.gameScript both name the newest drive; onDestroy() clears each one
    // if it still points here.
    running() = Ref<GameScript>(this);
    GameManager& state = GameManager::Instance();
    // Taken from the saved scene name, whereas the switch below goes by gameType.
    _isOnline = PlayerModel::instance().savedPositionSceneName() == "Online";

    VehiclePackage::setBehaviourType(BehaviourType::Racing);

    state.gameScript = Ref<GameScript>(this);
    state.gameFinished = false;
    openInputs();
    state.gamePhase = Enums::GamePhase::Started;

    dynamicCharacter = Resources::load("Characters/" + PlayerModel::instance().Character());

    // Outside a pursuit its camera, manager, timer and level info are destroyed.
    if (state.gameType != Enums::GameType::Pursuit) {
        destroyObject(policePursuitCameraScript);
        destroyObject(pursuitManager);
        destroyObject(pursuitStartTimerScript);
        destroyObject(pursuitLevelInfoScript);
    }

    switch (state.gameType) {
        case Enums::GameType::Pursuit:
            // The returned handle is kept so that onDestroy() can take the subscription off the
            // process-wide event.
            enterNewLevelSubscription_ = enterNewLevelAction().subscribe(*this, [this] { enterNewLevel(); });
            showHealthBar(false);
            startSequence(awakePursuitMode());
            break;
        case Enums::GameType::Arena:
            showHealthBar(true);
            if (Slider* s = healthSlider.get())
                s->onValueChanged.addListener(*this, [this](float value) {
                    // The arena's health lives on the player's networked behaviour, which comes
                    // with the arena; the text follows the bar meanwhile.
                    if (Text* t = healthText.get()) t->setText(std::to_string(mathf::roundToInt(std::max(value, 0.0f))) + "%");
                });
            startSequence(wait(true));
            break;
        case Enums::GameType::Online:
            showHealthBar(false);
            if (DriveMenu* menu = DriveMenu::runningMenu()) menu->showWaitingForPlayers();
            state.gameFinished = false;
            startSequence(wait(false));
            break;
        case Enums::GameType::Local:
        case Enums::GameType::Traffic:
            showHealthBar(false);
            startSequence(AwakeAsync());
            break;
    }
}

// Switches the slider's parent, so everything under that parent appears and disappears with the
// bar.
void GameScript::showHealthBar(bool show) {
    if (Slider* s = healthSlider.get())
        if (Transform* parent = s->transform().parent()) parent->gameObject().setActive(show);
}

// Loads the template of the selected car, creates the car and announces it before it has been
// placed. When no template can be loaded it starts the return to the garage itself and returns
// null, so a caller just has to stop.
GameObject* GameScript::createPlayerCar() {
    PlayerModel& profile = PlayerModel::instance();
    std::string path = "Vehicles/" + profile.SelectedCar();
    auto prefab = Resources::load(path);
    if (!prefab && profile.SelectedCar() != PlayerModel::defaultCar) {
        // A damaged or old save: drive the default car rather than no car.
        Log::error("GameScript: there is no car template '" + path + "'; driving '" + PlayerModel::defaultCar +
                   "' instead");
        profile.setSelectedCar(PlayerModel::defaultCar);
        path = "Vehicles/" + profile.SelectedCar();
        prefab = Resources::load(path);
    }
    if (!prefab) {
        // A stored car the game no longer ships (an old save, a renamed car) drives as the
        // default car rather than leaving the loading screen up for ever; the stored choice
        // stays as it is for the garage to settle.
        const std::string fallback = std::string("Vehicles/") + PlayerModel::defaultCar;
        if (path != fallback) prefab = Resources::load(fallback);
        if (!prefab) {
            Log::error("GameScript: there is no car template '" + path + "' nor the default '" + fallback +
                       "'; back to the garage");
            startSequence(goToGarage(noCarSeconds));
            return nullptr;
        }
        Log::info("GameScript: there is no car template '" + path + "'; driving the default car '" +
                     std::string(PlayerModel::defaultCar) + "'");
    }
    GameObject* car = instantiate(*prefab);
    // Stored before the event, so listeners already find playerCar set.
    playerCar = Ref<GameObject>(car);
    if (car) onPlayerCarCreated.invoke(*car);
    return car;
}

// Puts the car's standing point, not its pivot, on the start position. With the pivot at height
// 10.0 and the standing point at 9.4 the offset is 0.6, so a start at height 2.0 puts the pivot at
// 2.6. Without a standing point the offset is zero and the pivot itself goes to the start.
void GameScript::placeCar(GameObject& car, const GameObject& start) const {
    Vec3 offset{};
    if (auto* driven = car.getComponent<DrivenCar>())
        if (GameObject* bottom = driven->standingPoint()) offset = car.transform().position() - bottom->transform().position();
    car.transform().setPositionAndRotation(start.transform().position() + offset, start.transform().rotation());
}

// ---- free drive ------------------------------------------------------------------------------------

Sequence GameScript::AwakeAsync() {
    GameManager& state = GameManager::Instance();
    // The loader is read afresh on each poll, since it may not exist yet when the drive wakes.
    co_await waitUntil([&state] {
        AdditiveSceneManager* loader = state.additiveSceneManager.get();
        return loader && loader->canStart;
    });
    if (AdditiveSceneManager* loader = state.additiveSceneManager.get())
        if (Slider* bar = loader->loaderSlider.get()) bar->setValue(1.0f);
    // Gives the full bar a frame to show before the car is loaded.
    co_await nextFrame();

    GameObject* created = createPlayerCar();
    if (!created) co_return;
    // The car may be destroyed during any of the waits below, so it is held by reference and
    // checked again after each wait before use.
    Ref<GameObject> car(created);
    co_await waitUntil([] { return GameObject::findWithTag("StartPosition") != nullptr; });

    if (!car) co_return;
    if (GameObject* start = GameObject::findWithTag("StartPosition")) placeCar(*car, *start);
    // The car is held back until this object exists. This sequence places no police, so the object
    // is then removed.
    co_await waitUntil([] { return GameObject::findWithTag("PolicePositions") != nullptr; });

    if (!car) co_return;
    if (GameObject* police = GameObject::findWithTag("PolicePositions")) police->destroy();
    // Setting the controller also starts the air-time count, because updateAirTime() returns early
    // while it is unset.
    if (auto* controller = car->getComponent<CarController>()) state.torq_CarController = Ref<Component>(controller);
    if (auto* driven = car->getComponent<DrivenCar>()) driven->removeArenaParts();
    car->setActive(true);
    // The loading screen goes with the car's arrival rather than before its placing, so the
    // world is never seen for a frame without the car and its camera.
    if (DriveMenu* menu = DriveMenu::runningMenu()) {
        menu->setLoader(false);
        menu->allowReadyCount();
    }
}

// ---- pursuit ---------------------------------------------------------------------------------------

Sequence GameScript::awakePursuitMode() {
    GameManager& state = GameManager::Instance();
    // The loader has to be registered first and then report that the drive can start. The second
    // wait looks it up again because it may go away in between.
    co_await waitUntil([&state] { return static_cast<bool>(state.additiveSceneManager); });
    co_await waitUntil([&state] {
        AdditiveSceneManager* loader = state.additiveSceneManager.get();
        return loader && loader->canStart;
    });

    DriveMenu* menu = DriveMenu::runningMenu();
    if (menu) menu->setLoader(true);
    GameObject* created = createPlayerCar();
    if (!created) co_return;
    Ref<GameObject> car(created);
    if (auto* driven = car->getComponent<DrivenCar>()) driven->removeArenaParts();
    // Locks the on-screen controls that awake() had opened, so the player cannot drive during the
    // introduction.
    closeInputs();
    setActive(torqCamera, false);
    setActive(pursuitLevelInfoScript, true);
    // The start timer stays off until the last step of this sequence, when the car is active and
    // the loading screen has gone.
    setActive(pursuitStartTimerScript, false);
    co_await waitUntil([] { return GameObject::findWithTag("StartPosition") != nullptr; });

    if (!car) co_return;
    if (GameObject* start = GameObject::findWithTag("StartPosition")) placeCar(*car, *start);
    if (auto* controller = car->getComponent<CarController>()) state.torq_CarController = Ref<Component>(controller);
    // The robots' route container of the world hunts the player's car.
    for (WaypointsContainer* route : findObjectsOfType<WaypointsContainer>()) route->target = car;
    // Listeners receive the car at its start position with the routes already targeting it, and
    // before the pursuit manager is switched on.
    onPursuitCarPlaced.invoke(*car);
    setActive(pursuitManager, true);
    co_await waitUntil([] { return GameObject::findWithTag("PolicePositions") != nullptr; });

    // Kept in a field because setupPoliceCar() needs the positions again when a new level brings
    // more police.
    if (GameObject* holder = GameObject::findWithTag("PolicePositions")) policePositionsHolder = Ref<GameObject>(holder);
    // Runs alongside this sequence. It waits 0.1 seconds and then creates the cars in one go, so
    // they are normally in place before the one-second wait below ends and the loading screen
    // goes.
    startSequence(setupPoliceCar());
    co_await waitSeconds(1.0);

    // Looked up again, because the menu found before the waits may no longer exist.
    if ((menu = DriveMenu::runningMenu())) menu->setLoader(false);
    if (car) car->setActive(true);
    setActive(pursuitStartTimerScript, true);
}

// Creates the police for the opening of a pursuit and again for each new level. Whether the level
// timer is running tells the two situations apart: while it is off, the cars are held still and
// the first one gets the introduction camera; while it runs, they chase at once.
Sequence GameScript::setupPoliceCar() {
    co_await waitSeconds(0.1);
    GameManager& state = GameManager::Instance();
    const bool chasing = state.pursuitLevelTimer;
    const int type = static_cast<int>(state.pursuitType());
    int count;
    // With the timer off, Hard gets four cars and the other types one. With it running, the count
    // is the type's number plus one, so a type numbered 2 gets three cars.
    if (!chasing) count = state.pursuitType() == Enums::PursuitType::Hard ? 4 : 1;
    else count = type + 1;

    auto prefab = Resources::load("Vehicles/Police");
    if (!prefab) {
        Log::error("GameScript: there is no police car template 'Vehicles/Police'; the pursuit has no police");
        co_return;
    }
    GameObject* holder = policePositionsHolder.get();
    WaypointsContainer* route = findObjectOfType<WaypointsContainer>();
    for (int i = 0; i < count; ++i) {
        GameObject* police = instantiate(*prefab);
        if (!police) continue;
        auto* siren = police->getComponent<AudioSource>();
        // Overwritten for each car, so after the loop it refers to the audio source of the last
        // one created.
        policeAudio = Ref<AudioSource>(siren);
        if (auto* driver = police->getComponent<AIDriver>())
            if (route && !driver->waypointsContainer) {
                // A template that brings its own container keeps it; the others get the one found
                // in the world.
                driver->waypointsContainer = Ref<WaypointsContainer>(route);
                // The route names the player's car as the chase target: no need to search.
                if (route->target) driver->targetTag.clear();
            }
        if (!chasing) {
            // The siren's source is switched off together with the driver, but enableChasingCar()
            // later switches on the driver alone.
            if (siren) siren->setEnabled(false);
            if (auto* driver = police->getComponent<AIDriver>()) startSequence(enableChasingCar(Ref<AIDriver>(driver)));
        }
        // Raised before the car is moved to its spot and parented, so listeners cannot rely on its
        // position yet.
        onPoliceCarCreated.invoke(*police, i);
        if (holder)
            if (Transform* spot = holder->transform().child(i))
                police->transform().setPositionAndRotation(spot->position(), spot->rotation());
        // levelFailedAction() finds the police through the children of this holder, so a car left
        // outside it would not be stopped there.
        if (GameObject* parent = policeHolder.get()) police->transform().setParent(&parent->transform());
        // One car is enough for the introduction: the camera gets the first police car's transform
        // and the player car's local position.
        if (i == 0 && !chasing) {
            setActive(policePursuitCameraScript, true);
            if (GameObject* cam = policePursuitCameraScript.get())
                if (auto* intro = cam->getComponent<PursuitCameraIntro>())
                    if (GameObject* car = playerCar.get()) intro->init(police->transform(), car->transform().localPosition());
        }
        // Covers a template that is stored inactive.
        if (!police->activeSelf()) police->setActive(true);
    }
}

// Keeps one police driver switched off until the level timer runs. The reference is taken by value
// because the sequence outlives the call that started it, and it is checked again after the wait
// because the police car may have been destroyed.
Sequence GameScript::enableChasingCar(Ref<AIDriver> controller) {
    if (AIDriver* d = controller.get()) d->setEnabled(false);
    co_await waitUntil([] { return GameManager::Instance().pursuitLevelTimer; });
    if (AIDriver* d = controller.get()) d->setEnabled(true);
}

// Shows the level-passed popup, refreshes the statistics and brings in more police. The cars
// already there are not removed, so the new ones join them.
void GameScript::enterNewLevel() {
    setActive(pursuitLevelPassedPopUp, true);
    if (GameObject* info = pursuitLevelInfoScript.get())
        if (auto* display = info->getComponent<PursuitLevelDisplay>()) display->uploadStatisticsUI();
    startSequence(setupPoliceCar());
}

// Freezes the chase before the advertisement: the camera stops following, the controls lock, the
// police lose their drivers, and their bodies and the player's become kinematic so that physics no
// longer moves them. The popup comes from the advertisement's callback, not from here.
void GameScript::levelFailedAction() {
    if (FollowCamera* cam = VehiclePackage::activePlayerCamera()) cam->setEnabled(false);
    closeInputs();
    if (GameObject* holder = policeHolder.get())
        for (Transform* child : holder->transform().children()) {
            if (auto* driver = child->gameObject().getComponent<AIDriver>()) driver->destroy();
            if (auto* body = child->gameObject().getComponent<Rigidbody>()) body->setIsKinematic(true);
        }
    // GameManager stores the controller as a plain component, so it has to be cast back to reach
    // its body.
    if (auto* car = dynamic_cast<CarController*>(GameManager::Instance().torq_CarController.get()))
        if (Rigidbody* body = car->rigidbody()) body->setIsKinematic(true);
    // The callback may come after this drive has been destroyed. The reference then reads empty
    // and nothing is started, whereas a captured this would dangle.
    Ref<GameScript> self(this);
    AdsController::loadAndShowInterstitial(
        [self] {
            if (GameScript* drive = self.get())
                if (drive->isActiveAndEnabled()) drive->startSequence(drive->activateFailedLevelPopUp());
        },
        "ploice_lose", true);
}

Sequence GameScript::activateFailedLevelPopUp() {
    co_await waitSeconds(0.5);
    // If the popup is already showing, a second failure neither opens it again nor schedules
    // another return to the garage.
    if (!isActive(pursuitLevelFailedPopUpScript)) {
        GameObject* popup = pursuitLevelFailedPopUpScript.get();
        PursuitFailedPopUp* failed = popup ? popup->getComponent<PursuitFailedPopUp>() : nullptr;
        // A popup with its own behaviour is left to show itself through init(); otherwise its
        // object is simply switched on.
        if (failed) failed->init();
        else setActive(pursuitLevelFailedPopUpScript, true);
        // Runs as its own sequence, so the garage follows about five seconds after the popup.
        startSequence(goToGarage(5));
    }
}

// ---- networked drives ----------------------------------------------------------------------------

Sequence GameScript::wait(bool arena) {
    // The world's holders may arrive after the drive has woken, so they are awaited before their
    // lists are read; the arena also waits for its spawn platforms.
    co_await waitUntil([] { return findObjectOfType<StartPosition>() != nullptr; });
    if (arena) {
        co_await waitUntil([] { return findObjectOfType<PlayerSpawnPlatforms>() != nullptr; });
        if (auto* platforms = findObjectOfType<PlayerSpawnPlatforms>()) spawnPlaforms = platforms->spawnPlatforms;
    }
    if (auto* holder = findObjectOfType<StartPosition>()) startPositionArray = holder->startPositions;
    Log::info(std::string("GameScript: the ") + (arena ? "arena" : "online race") +
              " needs the room service, which this build does not have; the drive waits");
}

void GameScript::checkGameStartStatus(int) {}
void GameScript::putVechilesInStartPos(int) {}
void GameScript::setCustomProperties(int) {}
void GameScript::spawnTesselCard(int) {}
void GameScript::showWinPopup(int) {}
void GameScript::showLosePopup() {}
void GameScript::showLosePopupOnly() {}

// Platform ids count from 1, so id 1 is the first entry. An id of 0 or below, or one beyond the
// list, gives null.
GameObject* GameScript::getSpawnPlatform(int platformId) const {
    int i = platformId - 1;
    if (i < 0 || i >= static_cast<int>(spawnPlaforms.size())) return nullptr;
    return spawnPlaforms[static_cast<std::size_t>(i)].get();
}

// ---- every frame -----------------------------------------------------------------------------------

GameObject* GameScript::menuPanel() {
    // Searched by tag on first use and again whenever the stored reference reads empty.
    if (!gameMenuPanel)
        if (GameObject* ui = GameObject::findWithTag("GameUI")) gameMenuPanel = Ref<GameObject>(ui);
    return gameMenuPanel.get();
}

// Keeps the menu panel and the two customising panels from overlapping. From the plain drive, a
// press hides the menu panel and shows its own panel, and a second press swaps them back. If the
// other customising panel is open, the two change places and the menu panel is left as it is.
void GameScript::togglePanels() {
    auto toggle = [](const Ref<GameObject>& g) {
        if (GameObject* o = g.get()) o->setActive(!o->activeSelf());
    };
    // The press is asked for first, so it is consumed even when the canvas is unset and cannot
    // turn up later as a stale press.
    if (InputManager::getSingleTouchBool(Controls::OpenCustomize) && customizeCarCanvas) {
        if (isActive(changeWheelsPanel)) {
            setActive(changeWheelsPanel, false);
            setActive(customizeCarCanvas, true);
        } else {
            if (GameObject* panel = menuPanel()) panel->setActive(!panel->activeSelf());
            toggle(customizeCarCanvas);
        }
    }
    if (InputManager::getSingleTouchBool(Controls::OpenWheels) && changeWheelsPanel) {
        if (isActive(customizeCarCanvas)) {
            setActive(customizeCarCanvas, false);
            setActive(changeWheelsPanel, true);
        } else {
            if (GameObject* panel = menuPanel()) panel->setActive(!panel->activeSelf());
            toggle(changeWheelsPanel);
        }
    }
}

void GameScript::update() {
    if (DriveMenu* menu = DriveMenu::runningMenu()) menu->updateMoney();
    togglePanels();
    // Online and arena drives stop here, so they earn no stunt money.
    if (networked(GameManager::Instance().gameType)) return;
    updateAirTime();
}

// ---- air time --------------------------------------------------------------------------------------

void GameScript::wheelInAir(int wheelIndex) {
    // An index outside the wheel list is ignored, here and in wheelOnGround().
    if (wheelIndex >= 0 && wheelIndex < static_cast<int>(_wheelsInAir.size()))
        _wheelsInAir[static_cast<std::size_t>(wheelIndex)] = true;
}

void GameScript::wheelOnGround(int wheelIndex) {
    if (wheelIndex >= 0 && wheelIndex < static_cast<int>(_wheelsInAir.size()))
        _wheelsInAir[static_cast<std::size_t>(wheelIndex)] = false;
}

// The car counts as airborne when no wheel touches the ground and neither does the body, so a car
// lying on its roof does not.
bool GameScript::isAirborne() const {
    for (bool inAir : _wheelsInAir)
        if (!inAir) return false;
    return !_bodyIsTouchingGround;
}

void GameScript::updateAirTime() {
    // Nothing is timed until a start sequence has stored the car's controller.
    if (!GameManager::Instance().torq_CarController) return;
    DriveMenu* menu = DriveMenu::runningMenu();
    const bool repairing = menu && menu->isRepairingCar();
    const bool airborne = isAirborne();
    const float now = static_cast<float>(Time::time());
    if (repairing) {
        // Drops a running jump without paying for it, so being lifted by a refresh earns nothing.
        // If the car is still in the air afterwards, timing starts anew from that moment.
        _airTimerStarted = false;
        return;
    }
    // The flag makes the start time be taken once, on the first airborne frame, and the payment be
    // made once, on the first frame back on the ground. Leaving the ground at 12.0 and landing at
    // 14.6 gives 2.6 seconds.
    if (airborne && !_airTimerStarted) {
        _airTimeStart = now;
        _airTimerStarted = true;
    } else if (_airTimerStarted && !airborne) {
        _airTimeStop = now;
        _airTime = _airTimeStop - _airTimeStart;
        _airTimerStarted = false;
        giveMoney();
    }
}

void GameScript::giveMoney() {
    // The time is rounded to whole seconds before it is paid: 2.6 seconds pays for 3, while a hop
    // of 0.4 rounds to 0 and pays nothing.
    int seconds = mathf::roundToInt(_airTime);
    if (seconds <= 0) return;
    PlayerModel::instance().earnCurrency(seconds * stuntMoneyPerSecond, Enums::Currency::Money);
}

// ---- clean-up ----------------------------------------------------------------------------------------

void GameScript::onDestroy() {
    GameManager& state = GameManager::Instance();
    // Another drive may have registered itself before this one is destroyed, so each reference is
    // cleared only if it still names this drive.
    if (state.gameScript.get() == this) state.gameScript.reset();
    if (running().get() == this) running().reset();
    // Zero means there is no subscription, which is the case for every type but the pursuit.
    // Leaving one behind would let the process-wide event call into a destroyed drive.
    if (enterNewLevelSubscription_) {
        enterNewLevelAction().unsubscribe(enterNewLevelSubscription_);
        enterNewLevelSubscription_ = 0;
    }
    // The networked drives made no subscriptions yet; their clean-up comes with them.
}
