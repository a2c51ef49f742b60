// The free-drive worlds the world choice offers, with what the menus show of them.
#pragma once

#include <string>
#include <vector>

#include "platform/math.h"
#include "state/Enums.h"

namespace content {

struct FreeWorld {
    std::string displayName;
    /// The world's scene; its value name is the scene name stored for the drive.
    Enums::Scenes scene;
    std::string info;
    // The world's picture: sky from top to bottom, the skyline and its windows; the tallest
    // towers in canvas units.
    engine::Color skyTop, skyBottom, skyline, windows;
    float towerHeight;
};

/// In the order the world choice browses them.
const std::vector<FreeWorld>& freeDriveWorlds();
/// The display name of a world scene ("SanFrancisco" -> "San Francisco"); the scene name
/// itself for a world not listed.
std::string worldDisplayName(const std::string& sceneName);

}  // namespace content
