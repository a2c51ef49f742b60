// One of the three control-type panels of the drive screen, with that panel's on-screen gas
// and brake pedals.
#pragma once

#include "platform/object.h"
#include "platform/vehicle.h"

class MobileController : public engine::Component {
public:
    /// This panel's gas and brake controls of the vehicle package.
    engine::Ref<engine::OnScreenControl> gas;
    engine::Ref<engine::OnScreenControl> brake;

    /// Makes this panel's gas and brake the package's current ones (its mobile-button set).
    /// An unset pedal leaves the package with none of that role, so any active one counts.
    void setControl();
};
