/*
 * Holds one process-wide reference to the menu's component; registering replaces the previous one,
 * and the lookup casts it to DriveMenu.
 */
#include "drive/DriveMenu.h"

#include "platform/process_wide.h"

namespace {
engine::Ref<engine::Component>& current() {
    static engine::ProcessWide<engine::Ref<engine::Component>> menu;
    return menu;
}
}  // namespace

DriveMenu* DriveMenu::runningMenu() { return dynamic_cast<DriveMenu*>(current().get()); }

void DriveMenu::registerRunningMenu(engine::Component& menu) { current() = engine::Ref<engine::Component>(menu); }
