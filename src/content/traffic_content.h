// The traffic mode's content: its worlds (each a scene of its own) and the traffic world
// choice the garage opens.
//
//   "CoastalHighway", "CityExpressway"   the traffic worlds
#pragma once

#include <string>
#include <vector>

#include "platform/math.h"

class ChooseTrafficMenu;
namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace content::traffic {

struct TrafficWorld {
    std::string scene;        ///< the world's scene, loaded single by its button
    std::string displayName;
    std::string info;
};
/// The traffic worlds in the order the choice shows them.
const std::vector<TrafficWorld>& trafficWorlds();
void registerTrafficWorlds();

/// The traffic world choice as a full-screen panel under `canvasRoot`, hidden. Its back
/// button shows `hiddenWhileOpen` again (the garage's own controls), which opening it hides.
ChooseTrafficMenu& buildChooseTrafficMenu(engine::Transform& canvasRoot,
                                          const std::vector<engine::GameObject*>& hiddenWhileOpen);

/// The garage's "Traffic" target: a button under `parent` at `position` (anchored at the
/// bottom centre) that opens `menu` (T on the keyboard, Y on a gamepad).
engine::GameObject& addTrafficTarget(engine::Transform& parent, engine::Vec2 position, ChooseTrafficMenu& menu);

}  // namespace content::traffic
