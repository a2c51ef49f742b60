// The wheel fitter of a drivable car: it puts a disk model and a tyre model from
// "Wheels/Moulds/" into each wheel holder, sizes the wheels (the visible wheel, the brake disk
// and the physics wheel's radius), widens them, sets their camber and colours disks and
// calipers. The player's own car is fitted from its stored settings and stores what the
// garage changes; a remote player's car is fitted from the values that player published and
// stores nothing.
//
// Wheel order: 0 and 1 are the right-hand wheels (their models face +x as built), 2 and 3 the
// left-hand ones (their models turned half round, so their faces look out too).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/sequence.h"
#include "state/CarData.h"
#include "state/Wheel.h"

namespace engine {
class CarController;
}

class VehicleWheelsCustomizer : public engine::Component {
public:
    /// The car model's name; selects the car's data.
    std::string carName;
    /// One holder per main wheel; the fitted tyre and disk become its children.
    std::array<engine::Ref<engine::GameObject>, 4> wheelParents;
    /// Holders of extra wheels; an empty entry means no wheel there.
    std::array<engine::Ref<engine::GameObject>, 4> additionalWheelParents;
    std::array<engine::Ref<engine::WheelCollider>, 4> wheelColliders, additionalWheelColliders;
    /// Brake disks, scaled with the wheel.
    std::array<engine::Ref<engine::GameObject>, 4> wheelBrakes, additionalWheelBrakes;
    /// Brake calipers to colour.
    std::vector<engine::Ref<engine::MeshRenderer>> wheelCaliper, additionalWheelCaliper;
    /// The disks fitted last, one per main wheel in wheel order.
    std::vector<engine::Ref<engine::MeshRenderer>> currentDisks;
    /// One entry per extra slot, empty where the slot has no wheel.
    std::vector<engine::Ref<engine::MeshRenderer>> currentAdditionalDisks;
    /// Local rotation of the models of wheel i: none for 0 and 1, a half turn about y for 2, 3.
    std::array<engine::Quat, 4> wheelRotationArray{};
    /// The disk colour set last; given to new disks. All zero until the first colour is set.
    engine::Color diskColor{0, 0, 0, 0};
    /// Cache behind carDataHolder().
    std::shared_ptr<CarData> data;
    /// A remote player's car: nothing is stored.
    bool isRemote = false;
    engine::Ref<engine::CarController> torq_CarController;

    /// The car's data ("CarsData/" + carName), cached; empty when there is none.
    std::shared_ptr<CarData> carDataHolder();

    void awake() override;
    void onEnable() override;

    /// Fits the stored tyre, disk and size (started when the component wakes).
    engine::Sequence setupVehicleWheels();
    /// Fits a remote car from the values its player published.
    engine::Sequence setupVehicleWheelsForRemote(std::string diskPath, int tyreIndex, std::string tyrePath,
                                                 float wheelSize);
    void startRemoteSetup(const std::string& diskPath, int tyreIndex, const std::string& tyrePath, float wheelSize);

    /// Fits the disk model at `wheelObjectPath` to every wheel; stores the path when `save`.
    /// A path that names no model keeps the disks fitted now.
    void setDisks(const std::string& wheelObjectPath, bool save);
    /// Fits the tyre of `info` to every wheel; stores the tyre index when `setIndex` and the
    /// path unless remote; then resizes the wheels.
    void setTyres(const Tyres& info, bool setIndex);
    /// Sizes every wheel for the stored tyre index; stores when `setSize`.
    void setWheelsSize(float size, bool setSize);
    void setWheelsSize(float size, int tireIndex, bool setSize);
    /// Stores and applies the width of the fitted models (slider position 0..1).
    void wheelThickness(float wheelThicknesValue);
    /// Stores the camber angle and sets it on the garage car.
    void wheelCambers(float wheelCamberValue);
    void setDiskColors(engine::Color color);
    void setCaliperColors(engine::Color color);

    /// The tyre model fitted last (index into the catalogue); -1 before the first fitting.
    int fittedTyreIndex() const { return fittedTyre_; }
    int fittedDiskIndex() const { return fittedDisk_; }
    /// The wheel dimensions applied last.
    CarData::WheelDimensions appliedSize() const { return size_; }

private:
    int fittedTyre_ = -1, fittedDisk_ = -1;
    CarData::WheelDimensions size_{};
    engine::SequenceHandle smoke_;
    void applySize(const CarData::WheelDimensions& d);
    /// Scales each fitted model's inner "Fit" so the tyre meets the physics wheel and the disk
    /// the tyre's inner edge.
    void refit();
    engine::MeshRenderer* fitInto(engine::GameObject& holder, const std::string& path, const char* prefix, float x,
                                  engine::Quat rot);
    engine::Sequence smokeColour(engine::Color color);
};
