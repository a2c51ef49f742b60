// The drive: the scene "game" with its HUD, the free-drive worlds and the car templates.
//
//   "game"                  the drive scene: drive controller, world loader, camera, HUD
//   "ModernCity"            a flat downtown grid: avenues, towers, kickers, a stunt plaza
//   "SanFrancisco"          terraced hills whose crests throw the car, a bay at sunset
//   "Vehicles/<car name>"   a car template for every car asset in assets/CarsData (inactive)
#pragma once

#include <string>
#include <vector>

class GameMenuManager;
class GameScript;
namespace engine {
class Camera;
class GameObject;
class Slider;
class Text;
}  // namespace engine

namespace content {

/// Registers the drive scene, the worlds, the car templates, the drive's layer names and the
/// blob shadows' ground probe. Registering "game" replaces any scene of that name.
void registerDriveContent();

namespace drive {
/// The free-drive worlds this content registers, as Enums::Scenes names.
const std::vector<std::string>& worldNames();
/// Names of the car assets (assets/CarsData/*.json), sorted.
std::vector<std::string> carAssetNames();
void registerCarTemplates();
void registerWorlds();
void registerDriveScene();

/// What a drive scene is made of besides its world and its world loader.
struct DriveRig {
    engine::Camera* camera = nullptr;  ///< the main camera, with the following camera
    GameScript* drive = nullptr;
    GameMenuManager* menu = nullptr;
    engine::GameObject* hudRoot = nullptr;  ///< the canvas "GameUI"
    engine::Slider* loaderBar = nullptr;
    engine::Text* loaderMessage = nullptr;
};
/// The drive scene's camera, HUD (with its pause menu and loading screen) and drive
/// controller, as "game" has them, under the scene being built. `loadingTitle` names the
/// world on the loading screen (empty: the stored world's name).
DriveRig buildDriveRig(const std::string& loadingTitle = "");
}  // namespace drive

}  // namespace content
