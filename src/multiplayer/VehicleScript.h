// A car's points for standing it on a start position and for leaving it on foot, and the
// recovery to the nearest repair point that the in-game menu asks for. Leaving the car and
// walking come with the walking character; `character`, `characterRotation` and `walkBool`
// are their state.
#pragma once

#include "drive/DrivenCar.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/sequence.h"

class VehicleScript : public engine::Component, public DrivenCar {
public:
    /// The point under the car where its tyres touch the ground at rest: the drive start puts
    /// this point on the start position.
    engine::Ref<engine::GameObject> bottom;
    /// Where the driver stands after leaving the car.
    engine::Ref<engine::GameObject> walk;
    engine::Ref<engine::GameObject> character;
    engine::Quat characterRotation;
    bool walkBool = false;
    /// Set while a move to a repair point is asked for; cleared once it has been made.
    bool goingToNearPosition = false;

    /// Height above a repair point at which a recovered car is put down, metres.
    static constexpr float recoveryDrop = 3.0f;
    /// How long the car is held still (kinematic, wheels off) after the move, seconds.
    static constexpr float recoveryHold = 0.1f;

    /// Drift mode off; outside the arena the car's ArenaPlayerScript goes.
    void start() override;

    /// Moves the car to the nearest object tagged "RepairPoint" (on a tie, the first found),
    /// `recoveryDrop` above it, upright with its heading kept and at rest, and holds it there
    /// for `recoveryHold` with its wheels off so it settles instead of bouncing. Nothing but a
    /// log line when the world has no repair point.
    void goToNearChechkpoint();

    // ---- what the drive asks of the car (DrivenCar) ----
    /// bottom.
    engine::GameObject* standingPoint() const override { return bottom.get(); }
    /// Destroys the car's ArenaPlayerScript.
    void removeArenaParts() override;
    /// goingToNearPosition, then goToNearChechkpoint().
    void recoverToNearestRepairPoint() override;

private:
    engine::Sequence releaseAfterRecovery();
};
