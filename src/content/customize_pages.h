// The customise pages inside the garage's customise view: the first page's entries, the wheel
// lists with size and camber, the paint pages with their colour wheels, the engine, suspension
// and driving-aid sliders.
#pragma once

#include "platform/object.h"

class RealTimeVehicleModification;

namespace content {

/// Builds the pages under `view` and the panel that runs them (on `view`).
RealTimeVehicleModification& buildCustomizePages(engine::GameObject& view);

}  // namespace content
