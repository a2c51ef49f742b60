// The garage hub: the references to the garage's screens, the showroom cars in the order of
// carsName, the current car and the event that announces a change of it, the car's name, price
// and locked state, and the graphics quality.
//
// Outside a garage (a drive, a test) Instance() gives a bare hub whose scene references are all
// empty, so every operation that shows or hides something does nothing there.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/object.h"
#include "platform/sequence.h"
#include "platform/third_person_camera.h"
#include "state/Enums.h"

class VehicleCustomizer;
class CarData;

namespace engine {
class CarController;
class Text;
}  // namespace engine

/// One graphics quality of the settings: sets the engine's quality level.
class IQualityFactory {
public:
    virtual ~IQualityFactory() = default;
    virtual void setQuality() = 0;
};
/// Engine quality level 0.
class LowQuality : public IQualityFactory {
public:
    void setQuality() override;
};
/// Engine quality level 2.
class MediumQuality : public IQualityFactory {
public:
    void setQuality() override;
};
/// Engine quality level 3.
class HighQuality : public IQualityFactory {
public:
    void setQuality() override;
};

class MainMenuManager : public engine::Component {
public:
    MainMenuManager();

    /// The hub of the running garage scene; outside a garage a bare hub, made on first use and
    /// kept until Engine::reset(), so callers always have one.
    static MainMenuManager& Instance();
    /// The running garage's hub, or nullptr outside a garage.
    static MainMenuManager* running();

    /// LowQuality, MediumQuality, HighQuality.
    std::array<std::unique_ptr<IQualityFactory>, 3> qualityFactory;
    /// Raised whenever the current car changes.
    engine::Event<> onCarChangedDelegate;

    /// One name per showroom car; the arrows step through them in this order.
    std::vector<std::string> carsName;
    /// The showroom spot.
    engine::Ref<engine::GameObject> placeToInstantiate;
    /// The car-changing panel (arrows, name, price).
    engine::Ref<engine::GameObject> changeCarsUI;
    /// The showroom cars, one per entry of carsName in the same order; an entry is empty when
    /// that car has no template (the garage then says so instead of showing an empty spot).
    std::vector<engine::Ref<engine::GameObject>> cars;
    engine::Ref<engine::GameObject> joystickCanvas, customizeCarCanvas;
    /// The mode-selection screens; an empty one is a mode not built yet.
    engine::Ref<engine::GameObject> chooseSceneCanvas, chooseOnline, chooseTrafficMenu, choosePolicePursuitTypeCanvas,
        choosePolicePursuitCanvas;
    /// The garage's settings panel (mute, graphics quality).
    engine::Ref<engine::GameObject> settingsCanvas;
    engine::Ref<engine::GameObject> loader;
    /// Parts of the panel that follow the locked state (setLockPanel).
    engine::Ref<engine::GameObject> Lock;
    std::vector<engine::Ref<engine::GameObject>> LockElements, unlockElements;
    engine::Ref<engine::GameObject> customizeButton;
    engine::Ref<engine::Text> carPrice, playerMoney, carNameText, fuelTank, nicknameText;
    /// Shown instead of an empty spot when the current car has no template.
    engine::Ref<engine::GameObject> missingCarMessage;
    /// The garage's message line ("coming soon", "not enough money") and its panel.
    engine::Ref<engine::Text> messageText;
    engine::Ref<engine::GameObject> messagePanel;
    /// Whether the arena drive is part of the game; until it is, its button says so.
    bool arenaReady = false;
    /// Index of the current car in cars.
    int carIndex = 0;
    engine::Ref<engine::GameObject> currentCar;
    /// The player's character in the garage.
    engine::Ref<engine::GameObject> person;
    /// The third-person camera that follows person.
    engine::Ref<engine::ThirdPersonCamera> thirdPersonCamera;

    VehicleCustomizer* CurrentCustomizableVehicle() const;
    /// Makes `v` the current car: its controller becomes Torq_CarController, its object's name
    /// without "(Clone)" the selected car (PlayerModel::SelectedCar); then onCarChangedDelegate.
    /// An empty customizer clears the current car and changes nothing else.
    void setCurrentCustomizableVehicle(VehicleCustomizer* v);
    engine::CarController* Torq_CarController() const;
    void setTorq_CarController(engine::CarController* c);

    /// state true = the car is not owned: Lock and unlockElements shown, LockElements and
    /// customizeButton hidden.
    void setLockPanel(bool state);
    /// Start-up of the hub: sound, texts, the current car index, the pursuit screen after a
    /// pursuit, the per-drive flags, quality, character and cars.
    void init();
    /// Puts the character from "Characters/" + PlayerModel::Character at the object tagged
    /// "StartPosition" and makes it the follow camera's target.
    void initCharacter();
    /// Parks every showroom car on the spot and shows the current one.
    void initCar();
    /// Hides the car at `oldIndex`, shows the one at `newIndex` and makes it current.
    void setActiveCar(int oldIndex, int newIndex);
    /// Stores `quality` as GameManager::gameQuality and applies the quality class at
    /// max(quality - 1, 0), clamped to the last class (Ultra applies HighQuality).
    void setQuality(Enums::Quality quality);
    /// The index setQuality uses for `quality`.
    static int qualityFactoryIndex(Enums::Quality quality);
    /// The car data of carsName[index], or empty.
    std::shared_ptr<CarData> carDataAt(int index) const;
    /// Shows the money in playerMoney.
    void showMoney();
    /// The current car's name, price (none for an owned car), fuel tank and lock panel.
    void showCarTexts();
    /// Shows `message` on the message line for a few seconds.
    void showMessage(const std::string& message);
    /// The player's balance as every screen shows it: "5000 $".
    static std::string moneyText(int amount);

    /// Registers as the running hub.
    void awake() override;
    /// Releases the game time, turns ads off when the player switched them off, and starts
    /// the hub (init) once the scene has set its references.
    void start() override;
    void onDestroy() override;

private:
    engine::Ref<VehicleCustomizer> _currentCustomizableVehicle;
    engine::Ref<engine::CarController> torq_CarController_;
    /// Car-changed handler: owned state, name, price, stored menu index.
    void onCarChanged();
    engine::SequenceHandle messageTimer_;
    engine::Sequence hideMessageLater();
};
