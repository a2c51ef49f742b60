/*
 * Decides once, on waking, whether the night lights apply, then enforces the low beam and the HUD
 * label every frame. The high beam flag is only read here, so the player's choice stands.
 */
#include "traffic/PlayerVehicleLightScript.h"

#include "hud/GameMenuManager.h"
#include "platform/traffic.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

void PlayerVehicleLightScript::awake() {
    engine::TrafficGameplayHandler* handler = engine::TrafficGameplayHandler::current();
    if (!handler || !handler->isNight()) {
        // An inactive object gets no update, so by day the car's lights are left alone.
        gameObject().setActive(false);
        return;
    }
    car_ = gameObject().getComponentInParent<engine::CarController>();
}

void PlayerVehicleLightScript::update() {
    engine::CarController* car = car_.get();
    if (!car) return;
    // The lights button may go up to high beam; turning them off leaves the low beam on.
    if (!car->highBeamHeadLightsOn) car->lowBeamHeadLightsOn = true;
    const char* shown = car->highBeamHeadLightsOn ? "High" : "Low";
    if (GameMenuManager* menu = GameMenuManager::instance())
        if (engine::Text* t = menu->lightsOnOff.get())
            if (t->text() != shown) t->setText(shown);
}
