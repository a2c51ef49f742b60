#include "garage/MainMenuManager.h"

#include <memory>

#include "garage/VehicleCustomizer.h"
#include "platform/engine.h"
#include "platform/process_wide.h"
#include "platform/vehicle.h"
#include "state/PlayerModel.h"

using namespace engine;

namespace {
Ref<MainMenuManager>& running() {
    static ProcessWide<Ref<MainMenuManager>> hub;
    return hub;
}
std::unique_ptr<MainMenuManager>& bare() {
    static ProcessWide<std::unique_ptr<MainMenuManager>> hub;
    return hub;
}
}  // namespace

MainMenuManager& MainMenuManager::Instance() {
    if (MainMenuManager* m = running().get()) return *m;
    auto& b = bare();
    if (!b) b = std::make_unique<MainMenuManager>();
    return *b;
}

VehicleCustomizer* MainMenuManager::CurrentCustomizableVehicle() const { return _currentCustomizableVehicle.get(); }

void MainMenuManager::setCurrentCustomizableVehicle(VehicleCustomizer* v) {
    _currentCustomizableVehicle = Ref<VehicleCustomizer>(v);
    if (!v || !v->isAttached()) return;
    setTorq_CarController(v->gameObject().getComponent<CarController>());
    PlayerModel::instance().setSelectedCar(stripCloneSuffix(v->gameObject().name()));
    onCarChangedDelegate.invoke();
}

CarController* MainMenuManager::Torq_CarController() const { return torq_CarController_.get(); }
void MainMenuManager::setTorq_CarController(CarController* c) { torq_CarController_ = Ref<CarController>(c); }

void MainMenuManager::awake() { running() = Ref<MainMenuManager>(this); }

void MainMenuManager::onDestroy() {
    if (running().get() == this) running().reset();
}
