// The customise panel over the garage car: a stack of pages opened by touch names, Back one
// page at a time (from the first page back to the garage view), and the sliders that change
// the garage car at once and store their positions for the car. WheelCustomizerUI and
// SuspensionCustomizerUI are the two small slider panels inside the wheel and suspension pages.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "state/Enums.h"

namespace engine {
class CarController;
}
class CarData;

class RealTimeVehicleModification : public engine::Component {
public:
    /// The pages by Enums::Menus: Main, ChooseWheelsPage, PaintPage, BodyAndGlassColorPage,
    /// CaliperAndDiskColorPage, TechnicalPage, SuspensionPage, SystemsPage.
    std::array<engine::Ref<engine::GameObject>, 8> menus;
    engine::Ref<engine::Slider> frontHeightSlider, backHeightSlider, wheelThicknesSlider, suspension, antiRollSlider,
        tcSlider, brakeAssistSlider, steeringAssistSlider;
    /// The technical page's upgrades: engine power, turbo, brakes and transmission (0..1).
    engine::Ref<engine::Slider> enginePowerSlider, turboSlider, brakesSlider, transmissionSlider;
    /// The pages opened so far; the last one is on screen.
    std::vector<engine::Ref<engine::GameObject>> chain;
    /// The page on screen; empty until the first page is shown.
    engine::Ref<engine::GameObject> last;
    /// Raised when the panel returns to the garage view (the hub's view puts its controls back).
    engine::Event<> onDefaultState;

    /// The running panel, or nullptr.
    static RealTimeVehicleModification* running();

    /// Shows page `reference` and pushes it on the chain.
    void setActiveSubmenu(int reference);
    /// Sets the panel's sliders to the selected car's stored positions (a changed value
    /// re-applies and re-stores itself through its listener).
    void initSliderValues();
    /// Spring and damper of both axles of the active player vehicle from a suspension position.
    void realTimeSuspensionChange(float sliderValue);
    /// Back: one page back; from the first page (or an empty chain) back to the garage view.
    void back();
    /// The page on screen (its Enums::Menus index), -1 when none.
    int activePage() const;

    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    /// The garage car, and the selected car's data.
    static engine::CarController* garageCar();
    static std::shared_ptr<CarData> selectedCar();

private:
    void defaultState();
    void listen(engine::Ref<engine::Slider>& s, std::function<void(float)> fn);
};

class WheelCustomizerUI : public engine::Component {
public:
    engine::Ref<engine::Slider> chambersSlider, wheelSizeSlider;
    void onEnable() override;
    void onChamberChange(float newValue);
    void onSizeChange(float newValue);
};

class SuspensionCustomizerUI : public engine::Component {
public:
    engine::Ref<engine::Slider> thicknessSlider, suspensionSlider;
    void onEnable() override;
    void onThicknessChange(float newValue);
    void onSuspensionChange(float newValue);
};
