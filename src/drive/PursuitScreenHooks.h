// What the drive controller asks of the pursuit's screens. The pursuit's screen components
// implement these; the drive controller finds them on the screen objects it holds.
#pragma once

#include "platform/math.h"

namespace engine {
class Transform;
}

/// The start's camera flight.
class PursuitCameraIntro {
public:
    virtual ~PursuitCameraIntro() = default;
    /// Puts the camera behind `target`; `dest` is the local position of the player's car.
    virtual void init(engine::Transform& target, engine::Vec3 dest) = 0;
};

/// The level display.
class PursuitLevelDisplay {
public:
    virtual ~PursuitLevelDisplay() = default;
    /// Refreshes the level and the stars after a passed level.
    virtual void uploadStatisticsUI() = 0;
};

/// The run-failed pop-up.
class PursuitFailedPopUp {
public:
    virtual ~PursuitFailedPopUp() = default;
    /// Fills and shows the pop-up.
    virtual void init() = 0;
};
