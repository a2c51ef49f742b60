#include "garage/MainMenuManager.h"

#include <algorithm>
#include <memory>

#include "garage/VehicleCustomizer.h"
#include "platform/engine.h"
#include "platform/process_wide.h"
#include "platform/render.h"
#include "platform/vehicle.h"
#include "state/GameManager.h"
#include "state/PlayerModel.h"

using namespace engine;

void LowQuality::setQuality() { QualitySettings::setQualityLevel(0); }
void MediumQuality::setQuality() { QualitySettings::setQualityLevel(2); }
void HighQuality::setQuality() { QualitySettings::setQualityLevel(3); }

MainMenuManager::MainMenuManager() {
    qualityFactory[0] = std::make_unique<LowQuality>();
    qualityFactory[1] = std::make_unique<MediumQuality>();
    qualityFactory[2] = std::make_unique<HighQuality>();
}

int MainMenuManager::qualityFactoryIndex(Enums::Quality quality) {
    // The stored values are 0, 2 and 3; Ultra (5) and anything above take the last class.
    return std::clamp(static_cast<int>(quality) - 1, 0, 2);
}

void MainMenuManager::setQuality(Enums::Quality quality) {
    GameManager::Instance().gameQuality = quality;
    qualityFactory[static_cast<std::size_t>(qualityFactoryIndex(quality))]->setQuality();
}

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
