// Car icons, "Vehicles/Icons/<car name>": a three-quarter picture of every car template, taken
// with the game's own renderer off screen at the first windowed start and kept in the save
// data (<data dir>/icons/), so later starts, windowed or headless, only read the files.
// Each icon is a Texture2D put under its resource path (Resources::findAsset<Texture2D>);
// the background is transparent.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine {
class Camera;
class Texture2D;
}  // namespace engine

namespace content {

inline constexpr int carIconWidth = 320;   ///< pixels
inline constexpr int carIconHeight = 180;  ///< pixels

/// Renders what a camera sees into a picture; the windowed game gives the window's renderer.
using PictureRenderer = std::function<std::shared_ptr<engine::Texture2D>(engine::Camera&, int, int)>;
void setPictureRenderer(PictureRenderer renderer);
/// The renderer set last (empty in a headless run).
const PictureRenderer& pictureRenderer();
/// Makes a rendered picture's backdrop transparent: the colour of its first pixel (a corner,
/// where nothing stands) and colours close to it, with a soft edge.
void clearPictureBackdrop(engine::Texture2D& picture);

/// The cached icon file of a car.
std::string carIconFile(const std::string& carName);
/// A picture of the car template "Vehicles/<carName>", or nullptr without a renderer or
/// template.
std::shared_ptr<engine::Texture2D> renderCarIcon(const std::string& carName);
/// Puts an icon under "Vehicles/Icons/<name>" for every car asset: read from the cache, or
/// rendered (and cached) when there is a renderer. Returns how many cars have an icon.
int prepareCarIcons();

}  // namespace content
