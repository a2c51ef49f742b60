/*
 * Applies a car's stored paint, body heights and tuning to its renderers and controller. Waking
 * captures the controller and its untuned aids; enabling then schedules the stored look, which
 * needs both. Settings come from one cached data object, shared with the wheel fitter when that
 * has one. A car marked remote before the scheduled call skips the stored values and is painted
 * with the colours passed in.
 */
#include "garage/VehicleCustomizer.h"

#include "garage/CarTuning.h"
#include "garage/VehicleWheelsCustomizer.h"
#include "platform/engine.h"
#include "platform/vehicle.h"
#include "state/GameData.h"
#include "state/GameManager.h"
#include "state/VehicleCustomizerData.h"

using namespace engine;

namespace {
// An empty reference is ignored. The render mode is set on each call, so an opaque colour undoes
// an earlier see-through one: alpha 0.5 gives Transparent, a later 1 gives Opaque.
void paint(const Ref<MeshRenderer>& r, Color c) {
    if (MeshRenderer* m = r.get()) {
        Material& mat = m->material();
        mat.color = c;
        // Glass and any colour the player made see-through blend with what is behind.
        mat.renderMode = c.a < 0.999f ? RenderMode::Transparent : RenderMode::Opaque;
    }
}
}  // namespace

VehicleWheelsCustomizer* VehicleCustomizer::wheelsCustomizer() const {
    return isAttached() ? gameObject().getComponent<VehicleWheelsCustomizer>() : nullptr;
}

// The fitter's data comes first so that both components read and write the same object; the lookup
// by object name is the fallback. An empty result is not remembered as an answer, so the next call
// looks again.
std::shared_ptr<CarData> VehicleCustomizer::carDataHolder() {
    if (data) return data;
    if (!isAttached()) return nullptr;
    if (auto* wheels = wheelsCustomizer())
        if ((data = wheels->carDataHolder())) return data;
    auto registry = Vantori::GameData::instance();
    if (registry) data = registry->getCarData(stripCloneSuffix(gameObject().name()));
    return data;
}

void VehicleCustomizer::awake() {
    torq_CarController = gameObject().getComponent<CarController>();
    if (CarController* c = torq_CarController.get()) {
        GameManager::Instance().torq_CarController = Ref<Component>(c);
        // Must be taken before initialize() runs applyAll, or the baseline would already contain
        // tuning.
        aidBaseline = CarTuning::Baseline::of(*c);
    }
}

void VehicleCustomizer::onEnable() {
    if (auto registry = Vantori::VehicleCustomizerData::instance())
        registry->currentVehicleCustomizer = Ref<VehicleCustomizer>(this);
    invoke("initialize", 0.001f, [this] { initialize(); });
}

void VehicleCustomizer::initialize() {
    if (isRemote) return;
    auto car = carDataHolder();
    // Every stored tuning value reaches the car as it is created, in the garage and in a drive.
    if (CarController* c = torq_CarController.get(); c && car) CarTuning::applyAll(*c, *car, aidBaseline);
    setupVehicleBody();
    if (!car) return;
    setupVehicleColors(car->getCarSpecificColor(Enums::Colors::Body), car->getCarSpecificColor(Enums::Colors::Glass),
                       car->getCarSpecificColor(Enums::Colors::Disk), car->getCarSpecificColor(Enums::Colors::Caliper));
}

void VehicleCustomizer::setupVehicleForOnline(Color bodyColor, Color glassColor, Color diskColor, Color caliperColor) {
    // A pending initialize() returns on this mark instead of painting the stored colours over
    // these.
    isRemote = true;
    setupVehicleColors(bodyColor, glassColor, diskColor, caliperColor);
}

void VehicleCustomizer::setupVehicleColors(Color bodyColor, Color glassColor, Color diskColor, Color caliperColor) {
    setColorByType(Enums::Colors::Body, bodyColor);
    setColorByType(Enums::Colors::Glass, glassColor);
    setColorByType(Enums::Colors::Disk, diskColor);
    setColorByType(Enums::Colors::Caliper, caliperColor);
}

void VehicleCustomizer::setColorByType(Enums::Colors part, Color color) {
    switch (part) {
        case Enums::Colors::Body: paint(bodyColorRenderer, color); break;
        case Enums::Colors::Glass: paint(windowGlassRenderer, color); break;
        case Enums::Colors::Caliper:
            if (auto* wheels = wheelsCustomizer()) wheels->setCaliperColors(color);
            else
                for (auto& r : caliperRenderers) paint(r, color);
            break;
        case Enums::Colors::Disk:
            // The fitter replaces disk models at run time and keeps its own list of their
            // renderers, so painting goes through it when there is one.
            if (auto* wheels = wheelsCustomizer()) wheels->setDiskColors(color);
            else
                for (auto& r : diskRenderers) paint(r, color);
            if (CarController* c = torq_CarController.get()) c->setWheelSmokeColor(0, color);
            break;
    }
}

void VehicleCustomizer::setupVehicleBody() {
    CarController* c = torq_CarController.get();
    auto car = carDataHolder();
    if (!c || !car) return;
    c->setFrontSuspensionDistance(car->getFrontBodyHeight());
    c->setRearSuspensionDistance(car->getBackBodyHeight());
}

void VehicleCustomizer::setSuspension(float newValue) {
    auto car = carDataHolder();
    if (!car) return;
    // Stored first, because torq_Customizations() reads the position back from the data instead of
    // taking it as an argument.
    car->setCarSettingsSliderValue(newValue, Enums::Sliders::Suspension);
    torq_Customizations();
}

void VehicleCustomizer::torq_Customizations() {
    CarController* c = torq_CarController.get();
    auto car = carDataHolder();
    if (!c || !car) return;
    c->setFrontCambers(car->getWheelCambers());
    c->setRearCambers(car->getWheelCambers());
    CarTuning::applySuspension(*c, car->getCarSettingsSliderValue(Enums::Sliders::Suspension), aidBaseline);
}
