/*
 * Runs the garage showroom: one hub object parks the cars, shows the current one and keeps the
 * panel, the camera and the stored profile in step with it. awake registers the hub, and start
 * then runs init, which settles carIndex before it places the character and the cars. A later
 * change goes through setActiveCar and setCurrentCustomizableVehicle, whose event reaches
 * onCarChanged. The state they share is carIndex, an index into both carsName and cars, so it has
 * to be right before the event is raised.
 */
#include "garage/MainMenuManager.h"

#include <algorithm>
#include <memory>

#include "garage/CameraController.h"
#include "garage/GaragePlayerScript.h"
#include "garage/VehicleCustomizer.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/process_wide.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "services/AdsController.h"
#include "services/StatisticsUtil.h"
#include "state/CarData.h"
#include "state/GameData.h"
#include "state/GameManager.h"
#include "state/Money.h"
#include "state/PlayerModel.h"
#include "state/TimerUtil.h"

using namespace engine;

void LowQuality::setQuality() { QualitySettings::setQualityLevel(0); }
void MediumQuality::setQuality() { QualitySettings::setQualityLevel(2); }
void HighQuality::setQuality() { QualitySettings::setQualityLevel(3); }

namespace {
// Empty while no garage runs: awake fills it and onDestroy clears it.
Ref<MainMenuManager>& runningHub() {
    static ProcessWide<Ref<MainMenuManager>> hub;
    return hub;
}
// Kept apart from the running hub so that running() can still answer nullptr after a bare hub has
// been made.
std::unique_ptr<MainMenuManager>& bare() {
    static ProcessWide<std::unique_ptr<MainMenuManager>> hub;
    return hub;
}
// Skipping an empty reference here, and in setText below, is what lets the panel methods run on a
// bare hub.
void setActive(const Ref<GameObject>& g, bool on) {
    if (GameObject* o = g.get()) o->setActive(on);
}
void setText(const Ref<Text>& t, const std::string& s) {
    if (Text* x = t.get()) x->setText(s);
}
}  // namespace

// The slot order is the one qualityFactoryIndex counts on: 0 low, 1 medium, 2 high.
MainMenuManager::MainMenuManager() {
    qualityFactory[0] = std::make_unique<LowQuality>();
    qualityFactory[1] = std::make_unique<MediumQuality>();
    qualityFactory[2] = std::make_unique<HighQuality>();
}

// The choice is made afresh on each call, so a reference taken before the garage's awake may be to
// the bare hub and should not be kept.
MainMenuManager& MainMenuManager::Instance() {
    if (MainMenuManager* m = runningHub().get()) return *m;
    auto& b = bare();
    if (!b) b = std::make_unique<MainMenuManager>();
    return *b;
}

MainMenuManager* MainMenuManager::running() { return runningHub().get(); }

// ---- current car -------------------------------------------------------------------------------------------

VehicleCustomizer* MainMenuManager::CurrentCustomizableVehicle() const { return _currentCustomizableVehicle.get(); }

// The controller and the selected car are set before the event, so its handlers already see the
// new car. An empty or unattached customizer raises no event, and callers that need the panel
// refreshed must do it themselves.
void MainMenuManager::setCurrentCustomizableVehicle(VehicleCustomizer* v) {
    _currentCustomizableVehicle = Ref<VehicleCustomizer>(v);
    if (!v || !v->isAttached()) return;
    setTorq_CarController(v->gameObject().getComponent<CarController>());
    // init looks this stored name up in the car data on the next visit, so it has to be the plain
    // car name without the clone suffix.
    PlayerModel::instance().setSelectedCar(stripCloneSuffix(v->gameObject().name()));
    onCarChangedDelegate.invoke();
}

CarController* MainMenuManager::Torq_CarController() const { return torq_CarController_.get(); }
void MainMenuManager::setTorq_CarController(CarController* c) { torq_CarController_ = Ref<CarController>(c); }

// Answers empty for an index outside carsName and also while no GameData exists, so callers have
// to test the result.
std::shared_ptr<CarData> MainMenuManager::carDataAt(int index) const {
    if (index < 0 || index >= static_cast<int>(carsName.size())) return nullptr;
    return Vantori::GameData::instance() ? Vantori::GameData::instance()->getCarData(carsName[static_cast<std::size_t>(index)]) : nullptr;
}

// ---- panel -----------------------------------------------------------------------------------------------------

std::string MainMenuManager::moneyText(int amount) { return Money::balanceText(amount); }

// A second message restarts the display time. With one message at 0 s and another at 2 s, the old
// timer would hide the panel at 2.6 s; stopping it first keeps the second message up until 4.6 s.
void MainMenuManager::showMessage(const std::string& message) {
    Log::info("garage: " + message);
    setText(messageText, message);
    setActive(messagePanel, true);
    if (messageTimer_) stopSequence(messageTimer_);
    if (isAttached()) messageTimer_ = startSequence(hideMessageLater());
}

Sequence MainMenuManager::hideMessageLater() {
    co_await waitRealSeconds(2.6f);
    setActive(messagePanel, false);
}

void MainMenuManager::showMoney() { setText(playerMoney, moneyText(PlayerModel::instance().money())); }

// Mind the names: LockElements are the parts shown for an owned car, and unlockElements those
// shown with the lock.
void MainMenuManager::setLockPanel(bool state) {
    setActive(Lock, state);
    for (auto& e : LockElements) setActive(e, !state);
    for (auto& e : unlockElements) setActive(e, state);
    setActive(customizeButton, !state);
}

// Works from carIndex alone and has three outcomes: no car or no data, an owned car, and a car for
// sale. Data and showroom object are tested separately, because a car can have data and still lack
// its template.
void MainMenuManager::showCarTexts() {
    std::shared_ptr<CarData> data = carDataAt(carIndex);
    bool hasCar = carIndex >= 0 && carIndex < static_cast<int>(cars.size()) && cars[static_cast<std::size_t>(carIndex)];
    setActive(missingCarMessage, !hasCar);
    if (!data || !hasCar) {
        // Nothing to sell or drive: no lock, no price, no customising.
        setText(carNameText, carIndex >= 0 && carIndex < static_cast<int>(carsName.size())
                                 ? carsName[static_cast<std::size_t>(carIndex)]
                                 : std::string());
        // This call hides the lock but also shows customizeButton and LockElements, so the two
        // steps after it must stay after it to hide them again.
        setLockPanel(false);
        setActive(customizeButton, false);
        for (auto& e : LockElements) setActive(e, false);
        setText(carPrice, "");
        setText(fuelTank, "");
        return;
    }
    bool bought = data->isBoughtVehicle();
    setText(carNameText, data->carName);
    setLockPanel(!bought);
    // An owned car shows no price: beside "OWNED" it would read as still to pay.
    setText(carPrice, bought ? std::string() : Money::priceText(data->price));
    if (GameObject* car = cars[static_cast<std::size_t>(carIndex)].get())
        if (auto* cc = car->getComponent<CarController>())
            setText(fuelTank, std::to_string(mathf::roundToInt(cc->fuelTankCapacity)) + " L");
}

// The owned state is brought up to date first, because showCarTexts reads it to choose between
// lock and price.
void MainMenuManager::onCarChanged() {
    if (std::shared_ptr<CarData> data = carDataAt(carIndex)) data->setBoughtVehicle(carIndex);
    showCarTexts();
    PlayerModel::instance().setSelectedCarIndexInMenu(carIndex);
    // An index outside cars gives the camera an empty target instead of leaving it on the previous
    // car.
    if (CameraController* cam = CameraController::Instance())
        cam->target = carIndex >= 0 && carIndex < static_cast<int>(cars.size()) ? cars[static_cast<std::size_t>(carIndex)]
                                                                                 : Ref<GameObject>();
}

// ---- start-up --------------------------------------------------------------------------------------------------

void MainMenuManager::awake() { runningHub() = Ref<MainMenuManager>(this); }

void MainMenuManager::start() {
    TimerUtil::release();
    AdsController::applyStoredSwitch();
    StatisticsUtil::trackEvent(AnalyticsEvents::game_entered_garage);
    init();
    onCarChangedDelegate.subscribe(*this, [this] { onCarChanged(); });
    // The start-up above set the current car before the handler existed: show it now.
    onCarChanged();
}

void MainMenuManager::onDestroy() {
    // The comparison keeps a hub that is destroyed late from clearing the entry of a newer hub
    // that has already registered.
    if (runningHub().get() == this) runningHub().reset();
}

void MainMenuManager::init() {
    PlayerModel& profile = PlayerModel::instance();
    GameManager& state = GameManager::Instance();
    Audio::setPaused(profile.soundOFF());
    MobileControls::setUILocked(false);
    std::string nickname = profile.PlayerName();
    setText(nicknameText, nickname.empty() ? profile.Character() : nickname);
    showMoney();

    // Example: with 4 cars a stored index of 7 or -1 becomes 0. With no cars the index is left as
    // it is, and the range checks in initCar and showCarTexts deal with it.
    int count = static_cast<int>(carsName.size());
    carIndex = profile.SelectedCarIndexInMenu();
    if (count > 0 && (carIndex < 0 || carIndex >= count)) {
        Log::info("garage: stored car index " + std::to_string(carIndex) + " is outside the showroom; showing the first car");
        carIndex = 0;
    }
    // A selected car without data (a damaged or old save) falls back to the default car.
    const std::string& selected = profile.SelectedCar();
    // This overrides the index checked above. If the default car is not in carsName either, the
    // first car is taken, which is valid because count is above 0.
    if (count > 0 && (!Vantori::GameData::instance() || !Vantori::GameData::instance()->getCarData(selected))) {
        auto it = std::find(carsName.begin(), carsName.end(), std::string(PlayerModel::defaultCar));
        int fallback = it == carsName.end() ? 0 : static_cast<int>(it - carsName.begin());
        Log::info("garage: the selected car '" + selected + "' has no car data; showing '" +
                     carsName[static_cast<std::size_t>(fallback)] + "'");
        carIndex = fallback;
    }

    // Read before initValues() so that the answer still describes the drive just finished. For the
    // same reason blockRaycast is set only after that call, where the reset cannot overwrite it.
    const bool afterPursuit = state.fromGameToGarage && state.gameType == Enums::GameType::Pursuit;
    state.initValues();
    if (afterPursuit) {
        // Back from a pursuit: its start screen, with the room held behind it as when the
        // screen is opened from the room (no walking, no circle hint).
        state.blockRaycast = true;
        setActive(choosePolicePursuitCanvas, true);
    }
    setQuality(profile.Quality());
    initCharacter();
    initCar();
}

// An unknown character name falls back to the default one. If that is missing too, the garage runs
// on without a character, and person and the camera's target stay as they were.
void MainMenuManager::initCharacter() {
    std::string name = PlayerModel::instance().Character();
    auto prefab = Resources::load("Characters/" + name);
    if (!prefab) {
        Log::info("garage: there is no character '" + name + "'; the default driver walks instead");
        prefab = Resources::load(std::string("Characters/") + PlayerModel::defaultCharacter);
    }
    if (!prefab) return;
    // These defaults stand when the scene has no object tagged "StartPosition".
    Vec3 at{};
    Quat rot{};
    if (GameObject* start = GameObject::findWithTag("StartPosition")) {
        at = start->transform().position();
        rot = start->transform().rotation();
    }
    GameObject* p = instantiate(*prefab, at, rot);
    if (!p) return;
    // The script is attached before the object is switched on, so a character whose prefab is
    // stored inactive starts with it in place.
    p->addComponent<GaragePlayerScript>();
    p->setActive(true);
    person = Ref<GameObject>(p);
    if (ThirdPersonCamera* cam = thirdPersonCamera.get()) cam->setTarget(*p);
}

// All cars share one spot, so each is parked inactive first and only the current one is switched
// on afterwards.
void MainMenuManager::initCar() {
    Transform* spot = placeToInstantiate ? &placeToInstantiate->transform() : nullptr;
    for (auto& ref : cars) {
        GameObject* car = ref.get();
        if (!car) continue;
        if (spot) {
            // The car is attached without keeping its world position, then zeroed locally, so it
            // stands exactly on the spot and turns with it.
            car->transform().setParent(spot, false);
            car->transform().setLocalPosition(Vec3::zero());
            car->transform().setLocalRotation(Quat());
        }
        // A parked car must neither answer the driving controls nor run its engine.
        if (auto* cc = car->getComponent<CarController>()) {
            cc->canControl = false;
            cc->engineRunning = false;
        }
        if (auto* rb = car->getComponent<Rigidbody>()) {
            rb->setMass(10000);
            rb->setIsKinematic(true);  // it stands on the turning spot, not on the floor
        }
        car->setName(stripCloneSuffix(car->name()));
        car->setTag("Untagged");  // a showroom car is no player car
        car->setActive(false);
    }
    // With no valid index every car stays hidden; start still refreshes the panel through
    // onCarChanged.
    if (carIndex < 0 || carIndex >= static_cast<int>(cars.size())) return;
    currentCar = cars[static_cast<std::size_t>(carIndex)];
    if (GameObject* car = currentCar.get()) {
        car->setActive(true);
        setCurrentCustomizableVehicle(car->getComponent<VehicleCustomizer>());
    }
    showCarTexts();
}

// An index outside cars is ignored, not wrapped round. The old car is hidden before the new one is
// shown, so a call with the same index twice leaves that car visible; the other order would hide
// it.
void MainMenuManager::setActiveCar(int oldIndex, int newIndex) {
    int n = static_cast<int>(cars.size());
    if (newIndex < 0 || newIndex >= n) return;
    if (oldIndex >= 0 && oldIndex < n) setActive(cars[static_cast<std::size_t>(oldIndex)], false);
    // Set before the customizer below, because the event that raises runs onCarChanged, which
    // reads carIndex.
    carIndex = newIndex;
    currentCar = cars[static_cast<std::size_t>(newIndex)];
    if (GameObject* car = currentCar.get()) {
        car->setActive(true);
        setCurrentCustomizableVehicle(car->getComponent<VehicleCustomizer>());
    } else {
        // A car without a template: nothing to select, but the panel and the stored index follow.
        onCarChangedDelegate.invoke();
    }
    // A car without a customizer raises no event, and then this is the only refresh of the panel.
    showCarTexts();
}

// ---- quality ---------------------------------------------------------------------------------------------------

int MainMenuManager::qualityFactoryIndex(Enums::Quality quality) {
    // The stored values are 0, 2 and 3; Ultra (5) and anything above take the last class.
    return std::clamp(static_cast<int>(quality) - 1, 0, 2);
}

// Stored value 0 gives slot 0 and engine level 0, 2 gives slot 1 and level 2, and 3 gives slot 2
// and level 3. Ultra, 5, would give slot 4 and is clamped to 2, so the array is never read past
// its end.
void MainMenuManager::setQuality(Enums::Quality quality) {
    GameManager::Instance().gameQuality = quality;
    qualityFactory[static_cast<std::size_t>(qualityFactoryIndex(quality))]->setQuality();
}
