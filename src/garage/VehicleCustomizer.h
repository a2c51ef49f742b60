// The paint, body heights and tuning of a drivable car, applied from the car's stored settings
// whenever the car is enabled. Disk and caliper colours go to the car's wheel fitter
// (VehicleWheelsCustomizer); a car without one has its disk and caliper renderers painted here.
#pragma once

#include <memory>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/render.h"
#include "garage/CarTuning.h"
#include "state/CarData.h"

namespace engine {
class CarController;
}
class VehicleWheelsCustomizer;

class VehicleCustomizer : public engine::Component {
public:
    /// The car's own controller, looked up when the component wakes.
    engine::Ref<engine::CarController> torq_CarController;
    /// The body shell and the window glass, set in the car's template.
    engine::Ref<engine::MeshRenderer> bodyColorRenderer;
    engine::Ref<engine::MeshRenderer> windowGlassRenderer;
    /// The brake disks and calipers of the wheels, set in the car's template.
    std::vector<engine::Ref<engine::MeshRenderer>> diskRenderers;
    std::vector<engine::Ref<engine::MeshRenderer>> caliperRenderers;
    /// Cache behind carDataHolder().
    std::shared_ptr<CarData> data;
    /// The car's own driving aids, taken when it wakes, before any tuning.
    CarTuning::Baseline aidBaseline;
    /// A remote player's car: painted from that player's published colours, not the stored ones.
    bool isRemote = false;

    /// The car's data: "CarsData/" + the car object's name without "(Clone)"; empty when there
    /// is no such asset (the car then keeps its template colours).
    std::shared_ptr<CarData> carDataHolder();

    /// Takes the controller, also as GameManager::torq_CarController.
    void awake() override;
    /// Registers as the current customizer and applies the stored look right after this frame's
    /// creation code, so a remote marking made in the same frame comes first.
    void onEnable() override;

    /// Nothing for a remote car; otherwise every stored tuning value, the body heights, then the
    /// stored colours.
    void initialize();
    /// For a remote player's car: marks it remote and paints it with the given colours.
    void setupVehicleForOnline(engine::Color bodyColor, engine::Color glassColor, engine::Color diskColor,
                               engine::Color caliperColor);
    void setupVehicleColors(engine::Color bodyColor, engine::Color glassColor, engine::Color diskColor,
                            engine::Color caliperColor);
    void setColorByType(Enums::Colors part, engine::Color color);
    /// Front and rear suspension travel from the stored body heights.
    void setupVehicleBody();
    /// Stores the suspension position, then camber, spring and damper on this car.
    void setSuspension(float newValue);
    /// The car's wheel fitter, when it has one.
    VehicleWheelsCustomizer* wheelsCustomizer() const;

private:
    void torq_Customizations();
};
