/*
 * Runs the garage's customising pages and turns slider moves into changes of the selected car. A
 * move is written to the CarData first and then applied to the shown car's controller, largely
 * through CarTuning, which reads the data just stored. onEnable opens the main page and loads the
 * slider positions, while update polls the touch buttons and opens pages, recording them in chain
 * for back() to unwind. The two smaller page classes at the end find their car through the
 * VehicleCustomizerData registry instead of the garage hub.
 */
#include "garage/RealTimeVehicleModification.h"

#include "controls/Controls.h"
#include "controls/InputManager.h"
#include "garage/CameraController.h"
#include "garage/CarTuning.h"
#include "garage/MainMenuManager.h"
#include "garage/VehicleCustomizer.h"
#include "garage/VehicleWheelsCustomizer.h"
#include "platform/process_wide.h"
#include "platform/vehicle.h"
#include "state/CarData.h"
#include "state/GameManager.h"
#include "state/SoundEffects.h"
#include "state/VehicleCustomizerData.h"

using namespace engine;

namespace {
// Gives the process-wide holder itself, so callers need one get() for the Ref and a second for the
// pointer.
engine::ProcessWide<Ref<RealTimeVehicleModification>>& runningPanel() {
    static engine::ProcessWide<Ref<RealTimeVehicleModification>> r;
    return r;
}
void click() {
    if (auto* fx = SoundEffects::instance()) SoundEffects::playSound(fx->buttonClick2);
}
// Looked up again on each use, so the sliders follow a change of car. The result is null without a
// registry or without a registered customizer.
VehicleWheelsCustomizer* wheelsCustomizer() {
    auto registry = Vantori::VehicleCustomizerData::instance();
    return registry ? registry->currentVehicleWheelsCustomizer.get() : nullptr;
}
VehicleCustomizer* bodyCustomizer() {
    auto registry = Vantori::VehicleCustomizerData::instance();
    return registry ? registry->currentVehicleCustomizer.get() : nullptr;
}
}  // namespace

RealTimeVehicleModification* RealTimeVehicleModification::running() { return runningPanel().get().get(); }

// Null outside a garage or before a car is current; the slider listeners then store the value and
// apply nothing.
CarController* RealTimeVehicleModification::garageCar() {
    MainMenuManager* hub = MainMenuManager::running();
    return hub ? hub->Torq_CarController() : nullptr;
}

std::shared_ptr<CarData> RealTimeVehicleModification::selectedCar() { return GameManager::Instance().carDataHolder(); }

void RealTimeVehicleModification::awake() { runningPanel().get() = Ref<RealTimeVehicleModification>(this); }

void RealTimeVehicleModification::onDestroy() {
    // Only the registered panel may clear the entry, so a late destruction does not remove its
    // successor.
    if (runningPanel().get().get() == this) runningPanel().get().reset();
}

void RealTimeVehicleModification::onEnable() {
    setActiveSubmenu(static_cast<int>(Enums::Menus::Main));
    initSliderValues();
}

// last is the page now on screen. Hiding it before showing the new one keeps a page visible when
// it is opened again from itself. Each accepted call adds to chain, repeats included: opening the
// main page, wheels and paint gives a chain of three with paint at the end.
void RealTimeVehicleModification::setActiveSubmenu(int reference) {
    if (reference < 0 || reference >= static_cast<int>(menus.size())) return;
    GameObject* hide = last.get();
    // On the first call no page has been recorded yet, so the first one is taken to be on screen
    // and is hidden. The range check above has already ruled out an empty list.
    if (!hide) {
        hide = menus[0].get();
        last = menus[0];
    }
    if (hide) hide->setActive(false);
    last = menus[static_cast<std::size_t>(reference)];
    if (GameObject* page = last.get()) page->setActive(true);
    chain.push_back(last);
}

// A page counts only when it is both switched on and the last one opened; otherwise the answer is
// -1.
int RealTimeVehicleModification::activePage() const {
    for (std::size_t i = 0; i < menus.size(); ++i)
        if (GameObject* g = menus[i].get(); g && g->activeSelf() && last.get() == g) return static_cast<int>(i);
    return -1;
}

// An empty slider reference is skipped, so a panel that lacks some sliders still starts.
void RealTimeVehicleModification::listen(Ref<Slider>& s, std::function<void(float)> fn) {
    if (Slider* slider = s.get()) slider->onValueChanged.addListener(*this, std::move(fn));
}

void RealTimeVehicleModification::start() {
    listen(wheelThicknesSlider, [](float) {});
    listen(frontHeightSlider, [](float v) {
        auto car = selectedCar();
        if (!car) return;
        car->frontBodyHeight(v);
        // The controller gets the height the car data reports back, not the raw slider value, so
        // any conversion made there reaches the shown car too. The rear slider works the same way.
        if (CarController* c = garageCar()) c->setFrontSuspensionDistance(car->getFrontBodyHeight());
    });
    listen(backHeightSlider, [](float v) {
        auto car = selectedCar();
        if (!car) return;
        car->backBodyHeight(v);
        if (CarController* c = garageCar()) c->setRearSuspensionDistance(car->getBackBodyHeight());
    });
    // Storing and applying are independent here: without car data the move still changes the
    // springs, and without a car in the garage it is still stored.
    listen(suspension, [this](float v) {
        if (auto car = selectedCar()) car->setCarSettingsSliderValue(v, Enums::Sliders::Suspension);
        realTimeSuspensionChange(v);
    });
    // Builds one listener per slider, each remembering which setting it writes. The value must be
    // stored before applyAssists runs, since that call receives the whole car data and not the
    // slider value.
    auto assist = [](Enums::Sliders slider) {
        return [slider](float v) {
            auto car = selectedCar();
            if (!car) return;
            car->setCarSettingsSliderValue(v, slider);
            CarController* c = garageCar();
            if (!c) return;
            MainMenuManager* hub = MainMenuManager::running();
            VehicleCustomizer* shown = hub ? hub->CurrentCustomizableVehicle() : nullptr;
            // Starting from the customizer's baseline keeps repeated moves from building on one
            // another. Without a customizer the controller's present figures have to serve as the
            // baseline.
            CarTuning::applyAssists(*c, *car, shown ? shown->aidBaseline : CarTuning::Baseline::of(*c));
        };
    };
    listen(antiRollSlider, assist(Enums::Sliders::AntiRoll));
    listen(tcSlider, assist(Enums::Sliders::TC));
    listen(brakeAssistSlider, assist(Enums::Sliders::BrakeAssist));
    listen(steeringAssistSlider, assist(Enums::Sliders::SteeringAssist));
    // Same pattern as the assists, but the value goes in through carPowerAttributes and is applied
    // by applyPower.
    auto power = [](Enums::Sliders slider) {
        return [slider](float v) {
            auto car = selectedCar();
            if (!car) return;
            car->carPowerAttributes(v, slider);
            CarController* c = garageCar();
            if (!c) return;
            MainMenuManager* hub = MainMenuManager::running();
            VehicleCustomizer* shown = hub ? hub->CurrentCustomizableVehicle() : nullptr;
            CarTuning::applyPower(*c, *car, shown ? shown->aidBaseline : CarTuning::Baseline::of(*c));
        };
    };
    listen(enginePowerSlider, power(Enums::Sliders::EnginePower));
    listen(turboSlider, power(Enums::Sliders::Turbo));
    listen(brakesSlider, power(Enums::Sliders::Brakes));
    listen(transmissionSlider, power(Enums::Sliders::Transmission));
}

void RealTimeVehicleModification::initSliderValues() {
    auto car = selectedCar();
    if (!car) return;
    // These sliders use the notifying setValue, so listeners already registered can write the
    // position back and apply it to the shown car. Only the suspension slider below avoids that.
    auto set = [&](Ref<Slider>& s, Enums::Sliders which) {
        if (Slider* slider = s.get()) slider->setValue(car->getCarSettingsSliderValue(which));
    };
    set(frontHeightSlider, Enums::Sliders::FrontHeight);
    set(backHeightSlider, Enums::Sliders::BackHeight);
    set(wheelThicknesSlider, Enums::Sliders::WheelThickness);
    // Shown without telling the listeners: showing the car's own springs stores nothing.
    if (Slider* slider = suspension.get()) slider->setValueWithoutNotify(CarTuning::suspensionPositionOf(*car, garageCar()));
    set(antiRollSlider, Enums::Sliders::AntiRoll);
    set(tcSlider, Enums::Sliders::TC);
    set(brakeAssistSlider, Enums::Sliders::BrakeAssist);
    set(steeringAssistSlider, Enums::Sliders::SteeringAssist);
    set(enginePowerSlider, Enums::Sliders::EnginePower);
    set(turboSlider, Enums::Sliders::Turbo);
    set(brakesSlider, Enums::Sliders::Brakes);
    set(transmissionSlider, Enums::Sliders::Transmission);
}

void RealTimeVehicleModification::realTimeSuspensionChange(float sliderValue) {
    // The player's active vehicle comes first, so the change also works during a drive. Showroom
    // cars are not tagged as player cars, which is why the garage car is the second choice.
    CarController* c = VehiclePackage::activePlayerVehicle();
    if (!c) c = garageCar();
    if (!c) return;
    // The car's own proportions as it was built, when it has its customizer.
    const VehicleCustomizer* own = c->gameObject().getComponent<VehicleCustomizer>();
    CarTuning::applySuspension(*c, sliderValue, own ? own->aidBaseline : CarTuning::Baseline::of(*c));
}

void RealTimeVehicleModification::update() {
    struct Entry {
        const char* name;
        Enums::Menus page;
    };
    // The pages that need nothing beyond a click and a page change share this table; a further
    // page of that kind needs just another row.
    static constexpr Entry kPages[] = {{Controls::WheelsPage, Enums::Menus::ChooseWheelsPage},
                                       {Controls::PaintPage, Enums::Menus::PaintPage},
                                       {Controls::CarAndGlass, Enums::Menus::BodyAndGlassColorPage},
                                       {Controls::TyreAndDisk, Enums::Menus::CaliperAndDiskColorPage}};
    for (const Entry& e : kPages)
        if (InputManager::getSingleTouchBool(e.name)) {
            click();
            setActiveSubmenu(static_cast<int>(e.page));
        }
    // This button opens no page and answers with the refusal sound alone.
    if (InputManager::getSingleTouchBool(Controls::Technical))
        if (auto* fx = SoundEffects::instance()) SoundEffects::playSound(fx->buttonClickFail);
    if (InputManager::getSingleTouchBool(Controls::SuspensionPage)) {
        click();
        setActiveSubmenu(static_cast<int>(Enums::Menus::SuspensionPage));
    }
    if (InputManager::getSingleTouchBool(Controls::Systems)) {
        click();
        setActiveSubmenu(static_cast<int>(Enums::Menus::SystemsPage));
    }
    // Tested last, so when a page button and this one are touched in the same frame, the page is
    // opened and then closed again.
    if (InputManager::getSingleTouchBool(Controls::CustomizeBack)) {
        click();
        back();
    }
}

// From the main page this leaves the panel. From any other page it drops the last chain entry and
// shows the one before: main, wheels, paint becomes main, wheels. Entries left from earlier
// openings do no harm, because each opening adds the main page again and the way back stops there.
void RealTimeVehicleModification::back() {
    GameObject* main = menus[0].get();
    if (main && main->activeSelf()) {
        defaultState();
        return;
    }
    if (!chain.empty()) {
        if (GameObject* page = chain.back().get()) page->setActive(false);
        chain.pop_back();
    }
    // Nothing is left to return to, so this counts as leaving the panel.
    if (chain.empty()) {
        defaultState();
        return;
    }
    last = chain.back();
    if (GameObject* page = last.get()) page->setActive(true);
    // Opening a page can move the camera to that page's holder, so a step back returns it to the
    // camera's own holder.
    if (CameraController* cam = CameraController::Instance())
        if (GameObject* holder = cam->cameraHolder.get()) cam->callChangeCameraPositionCorutine(holder);
}

void RealTimeVehicleModification::defaultState() {
    // The chain stays; the next opening starts again on the first page (onEnable).
    onDefaultState.invoke();
}

// ---- WheelCustomizerUI, SuspensionCustomizerUI -------------------------------------------------------------

void WheelCustomizerUI::onEnable() {
    // Without a customizer or its car data the sliders keep their previous positions and
    // listeners.
    VehicleWheelsCustomizer* wheels = wheelsCustomizer();
    auto car = wheels ? wheels->carDataHolder() : nullptr;
    if (!car) return;
    if (Slider* s = chambersSlider.get()) {
        // Removing the listeners first does two things: setting the value below cannot change the
        // car, and repeated openings do not pile up. Without it, three openings would leave three
        // listeners handling each move.
        s->onValueChanged.removeAllListeners();
        s->setValue(car->getCarSettingsSliderValue(Enums::Sliders::Camber));
        s->onValueChanged.addListener(*this, [this](float v) { onChamberChange(v); });
    }
    if (Slider* s = wheelSizeSlider.get()) {
        s->onValueChanged.removeAllListeners();
        // The size range differs from car to car and has to be in place before the value, so that
        // the position is set within this car's limits and not those of the car shown before.
        s->setMinValue(car->wheelSizeMinMax[0]);
        s->setMaxValue(car->wheelSizeMinMax[1]);
        s->setValue(car->getCarSettingsSliderValue(Enums::Sliders::WheelSize));
        s->onValueChanged.addListener(*this, [this](float v) { onSizeChange(v); });
    }
}

void WheelCustomizerUI::onChamberChange(float newValue) {
    if (VehicleWheelsCustomizer* w = wheelsCustomizer()) w->wheelCambers(newValue);
}

void WheelCustomizerUI::onSizeChange(float newValue) {
    if (VehicleWheelsCustomizer* w = wheelsCustomizer()) w->setWheelsSize(newValue, true);
}

void SuspensionCustomizerUI::onEnable() {
    VehicleWheelsCustomizer* wheels = wheelsCustomizer();
    auto car = wheels ? wheels->carDataHolder() : nullptr;
    if (!car) return;
    if (Slider* s = thicknessSlider.get()) {
        // Same order as on the wheels page: remove the listeners, set the position, then listen
        // again.
        s->onValueChanged.removeAllListeners();
        s->setValue(car->getCarSettingsSliderValue(Enums::Sliders::WheelThickness));
        s->onValueChanged.addListener(*this, [this](float v) { onThicknessChange(v); });
    }
    if (Slider* s = suspensionSlider.get()) {
        s->onValueChanged.removeAllListeners();
        // The position is worked out from the car data and the body customizer's controller, or
        // from the data with a null controller when no body customizer is registered. The listener
        // is added only afterwards, so opening the page does not call setSuspension.
        VehicleCustomizer* body = bodyCustomizer();
        s->setValue(CarTuning::suspensionPositionOf(*car, body ? body->torq_CarController.get() : nullptr));
        s->onValueChanged.addListener(*this, [this](float v) { onSuspensionChange(v); });
    }
}

void SuspensionCustomizerUI::onThicknessChange(float newValue) {
    if (VehicleWheelsCustomizer* w = wheelsCustomizer()) w->wheelThickness(newValue);
}

// Suspension goes through the body customizer, while thickness above goes through the wheels
// customizer; either may be absent, and the move is then ignored.
void SuspensionCustomizerUI::onSuspensionChange(float newValue) {
    if (VehicleCustomizer* v = bodyCustomizer()) v->setSuspension(newValue);
}
