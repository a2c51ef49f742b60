// The garage hub, as far as a drive uses it: the current customisable car and the event that
// announces a change of it. The garage's screens, showroom cars, character and quality come
// with the garage hub itself.
#pragma once

#include "platform/event.h"
#include "platform/object.h"

class VehicleCustomizer;

namespace engine {
class CarController;
}

class MainMenuManager : public engine::Component {
public:
    /// The hub of the running garage scene; outside a garage a bare hub, made on first use and
    /// kept until Engine::reset(), so callers always have one.
    static MainMenuManager& Instance();

    /// Raised whenever the current car changes.
    engine::Event<> onCarChangedDelegate;
    /// Index of the current car in the garage's list.
    int carIndex = 0;

    VehicleCustomizer* CurrentCustomizableVehicle() const;
    /// Makes `v` the current car: its controller becomes Torq_CarController, its object's name
    /// without "(Clone)" the selected car (PlayerModel::SelectedCar); then onCarChangedDelegate.
    /// An empty customizer clears the current car and changes nothing else.
    void setCurrentCustomizableVehicle(VehicleCustomizer* v);
    engine::CarController* Torq_CarController() const;
    void setTorq_CarController(engine::CarController* c);

    /// Registers as the running hub.
    void awake() override;
    void onDestroy() override;

private:
    engine::Ref<VehicleCustomizer> _currentCustomizableVehicle;
    engine::Ref<engine::CarController> torq_CarController_;
};
