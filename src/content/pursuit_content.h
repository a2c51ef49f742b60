// The pursuit's content: templates, worlds, the drive scene's pursuit screens and the garage's
// pursuit menus.
#pragma once

#include <string>
#include <vector>

#include "platform/math.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine
class GameScript;

namespace content {

namespace drive {
/// Resource path of the repair item template.
inline constexpr const char* kRepairItemPath = "Pickups/RepairItem";
/// "Vehicles/Police", the repair item, the car sounds and police damage on every car
/// template (call after the car templates), and the three pursuit worlds.
void registerPursuitContent();

/// The drive scene's pursuit pieces on the HUD canvas (level display, start lights, passed and
/// failed pop-ups, the refuel offer and fuel gauge) and the start camera, wired into `drive`.
/// `uiPanel` is the driving panel (hidden with the pause menu), `canvas` the HUD's root.
void buildPursuitHud(engine::Transform& canvas, engine::Transform& uiPanel, GameScript& drive,
                     engine::GameObject& pursuitManager);
}  // namespace drive

/// A side view of the car `carName` in its stored body colour, drawn from panels, named like
/// the car, filling `size` under `parent`.
engine::GameObject& carPicture(engine::Transform& parent, const std::string& carName, engine::Vec2 size);

/// The garage's two pursuit screens (difficulty, start), built inactive under `canvas`.
/// `roomControls` (the garage's own controls) are hidden while they are open. Open them with
/// ChoosePolicePursuitTypeScript::openFromGarage() or ChoosePolicePursuitMode::openAfterPursuit().
void buildPursuitMenus(engine::Transform& canvas, const std::vector<engine::GameObject*>& roomControls);

}  // namespace content
