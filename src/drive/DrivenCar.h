// What the drive controller and the in-game menu ask of a car's own behaviour (the
// multiplayer module's VehicleScript implements it; every car template carries one).
#pragma once

#include "platform/object.h"

class DrivenCar {
public:
    /// The point under the car where its tyres touch the ground at rest; nullptr when unset.
    /// The drive start puts this point on the start position.
    virtual engine::GameObject* standingPoint() const = 0;
    /// Takes off what only the arena uses (its damage script), for the other drives.
    virtual void removeArenaParts() = 0;
    /// Moves the car to the nearest repair point (the in-game menu's second refresh).
    virtual void recoverToNearestRepairPoint() = 0;

protected:
    ~DrivenCar() = default;
};
