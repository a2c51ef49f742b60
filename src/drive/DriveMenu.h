// What the drive controller asks of the drive scene's in-game menu. The menu lives in the hud
// module, above the drive; it implements this and registers itself when it wakes.
#pragma once

#include "platform/object.h"

class DriveMenu {
public:
    /// The in-game menu of the running drive scene; nullptr when none is up (the handle of a
    /// destroyed menu reads empty).
    static DriveMenu* runningMenu();

    /// Back to the garage scene.
    virtual void Garage() = 0;
    /// Shows or hides the loading screen over the drive.
    virtual void setLoader(bool shown) = 0;
    /// Brings the shown balance up to date; called every frame of the drive.
    virtual void updateMoney() = 0;
    /// True while a refresh lifts or moves the car (no stunt is timed then).
    virtual bool isRepairingCar() const = 0;
    /// Shows the "waiting for players" panel of an online race.
    virtual void showWaitingForPlayers() = 0;
    /// The car is placed and active: the ready count may begin.
    virtual void allowReadyCount() = 0;

protected:
    ~DriveMenu() = default;
    /// Makes `menu` (the component that implements this) the running menu.
    static void registerRunningMenu(engine::Component& menu);
};
