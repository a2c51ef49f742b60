// The drive: the scene "game" with its HUD, the free-drive worlds and the car templates.
//
//   "game"                  the drive scene: drive controller, world loader, camera, HUD
//   "ModernCity"            a flat downtown grid: avenues, towers, kickers, a stunt plaza
//   "SanFrancisco"          terraced hills whose crests throw the car, a bay at sunset
//   "Vehicles/<car name>"   a car template for every car asset in assets/CarsData (inactive)
#pragma once

#include <string>
#include <vector>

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
}  // namespace drive

}  // namespace content
