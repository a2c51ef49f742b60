/*
 * Hands the panel's pedals to the vehicle package, an unset one as null.
 */
#include "controls/MobileController.h"

void MobileController::setControl() {
    engine::MobileControls::setGasControl(gas.get());
    engine::MobileControls::setBrakeControl(brake.get());
}
