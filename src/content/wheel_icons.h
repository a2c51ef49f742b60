// The shop pictures of the disks and tyres, "Wheels/Sprites/Disk<i>" and "Wheels/Sprites/Tyre<i>".
//
// In a window they are pictures of the models themselves ("Wheels/Moulds/Disk_<i>", "Tyre_<i>"),
// taken by the game's renderer off screen in a three-quarter view with studio lights on a
// transparent background, the first time the garage is built, and kept in the save data
// (<data dir>/icons/<version>/Disk<i>.png). Later starts, windowed or headless, read the files;
// a missing or unreadable file is taken again (in a window). When the look of the models or of
// the pictures changes, the version is raised: the new folder is filled and the old one goes.
//
// Without a renderer and without the files (a headless run on fresh save data) each picture is
// drawn face on from the same shape table the models are built from; those drawings are never
// kept, so the next windowed start takes the real pictures.
#pragma once

#include <memory>
#include <string>

namespace engine {
class Texture2D;
}

namespace content {

inline constexpr int wheelIconSize = 160;  ///< pixels, square
/// The cache folder's name; raise it when the models or the picture set-up change.
inline constexpr const char* kWheelIconVersion = "wheels-v1";

/// The cached file of the icon "Disk<i>" or "Tyre<i>" for a cache version.
std::string wheelIconFile(const std::string& iconName, const std::string& version = kWheelIconVersion);
/// A picture of the model taken by the game's renderer (setPictureRenderer, car_icons.h);
/// nullptr without a renderer.
std::shared_ptr<engine::Texture2D> renderWheelIcon(bool disk, int index);
/// The face-on drawing used without a renderer.
std::shared_ptr<engine::Texture2D> drawWheelIcon(bool disk, int index);

/// Puts every wheel picture under its resource path: those there already are kept (a drawing
/// is replaced once a renderer exists), the others read from the cache, taken by the renderer
/// (and cached) or drawn. Returns how many of the pictures are the renderer's. Pictures can
/// only be taken of objects in a running scene, not while a scene is being built: `render`
/// false reads the cache or draws only.
int prepareWheelIcons(const std::string& version = kWheelIconVersion, bool render = true);

}  // namespace content
