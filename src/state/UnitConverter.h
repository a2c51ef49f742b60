// Distance travelled in world units as kilometres or miles.
#pragma once

#include "state/Enums.h"

class UnitConverter {
public:
    /// World units per kilometre.
    static constexpr float KM_PARAM = 400.0f;
    /// World units per mile.
    static constexpr float MILE_PARAM = 640.0f;

    /// Kilometres for KMH, miles for any other type.
    static float distanceTo(float value, Enums::SpeedType speedType) {
        return speedType == Enums::SpeedType::KMH ? value / KM_PARAM : value / MILE_PARAM;
    }
};
