// Distance travelled in world units as kilometres or miles.
//
// The world unit is the metre (the physics' unit), so a kilometre is 1000 world units and a
// mile 1609.344. Pursuit distances are sampled in world units and converted here for the
// records and the panels, so what the player reads is true kilometres (or miles).
#pragma once

#include "state/Enums.h"

class UnitConverter {
public:
    /// World units (metres) per kilometre.
    static constexpr float KM_PARAM = 1000.0f;
    /// World units (metres) per mile.
    static constexpr float MILE_PARAM = 1609.344f;

    /// Kilometres for KMH, miles for any other type.
    static float distanceTo(float value, Enums::SpeedType speedType) {
        return speedType == Enums::SpeedType::KMH ? value / KM_PARAM : value / MILE_PARAM;
    }
};
