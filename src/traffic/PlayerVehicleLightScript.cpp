#include "traffic/PlayerVehicleLightScript.h"

#include "platform/traffic.h"
#include "platform/vehicle.h"

void PlayerVehicleLightScript::awake() {
    engine::TrafficGameplayHandler* handler = engine::TrafficGameplayHandler::current();
    if (!handler || !handler->isNight()) {
        gameObject().setActive(false);
        return;
    }
    car_ = gameObject().getComponentInParent<engine::CarController>();
}

void PlayerVehicleLightScript::update() {
    if (engine::CarController* car = car_.get())
        if (!car->highBeamHeadLightsOn) car->lowBeamHeadLightsOn = true;
}
