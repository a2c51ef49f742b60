// The fitted wheel models "Wheels/Moulds/Disk_0..42" and "Wheels/Moulds/Tyre_0..5", built in
// code, and the wheel fitter that every car template carries.
#pragma once

#include <string>

#include "platform/object.h"

namespace content::drive {

void registerWheelMoulds();
/// Adds the car's wheel fitter (VehicleWheelsCustomizer) to a car template: the wheel
/// holders, physics wheels, brake disks and calipers in fitting order.
void addWheelsCustomizer(engine::GameObject& root, const std::string& carName);

}  // namespace content::drive
