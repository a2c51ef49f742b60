// The shared asset through which the garage panels find the car being customised.
#pragma once

#include <string_view>

#include "platform/asset.h"
#include "platform/object.h"
#include "state/SingletonDataAsset.h"

/// The wheel fitter of a drivable car; its behaviour comes with the garage's wheel fitting.
class VehicleWheelsCustomizer;
/// The paint and body customizer of a drivable car; its behaviour comes with the garage's paint.
class VehicleCustomizer;

namespace Vantori {

/// Shared data asset "VehicleCustomizerData" (no authored fields). Each customizer stores
/// itself here when it is enabled; the handles read empty once their car is destroyed. The
/// values live as long as the engine keeps the asset loaded (across scene loads).
class VehicleCustomizerData : public SingletonDataAsset<VehicleCustomizerData> {
public:
    static constexpr std::string_view typeName = "VehicleCustomizerData";

    engine::Ref<VehicleWheelsCustomizer> currentVehicleWheelsCustomizer;
    engine::Ref<VehicleCustomizer> currentVehicleCustomizer;

    void read(const engine::AssetReader&) {}
};

}  // namespace Vantori
