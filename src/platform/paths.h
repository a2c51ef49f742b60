// Where the game keeps the player's data: $XDG_DATA_HOME/vantori (default
// ~/.local/share/vantori), or the directory given by --data-dir.
#pragma once

#include <string>

namespace engine {

class Paths {
public:
    /// The user data directory, created on first use.
    static std::string dataDir();
    static void setDataDir(const std::string& dir);
    /// The directory data assets are loaded from (assets/ of the source tree by default,
    /// or VANTORI_ASSETS from the environment).
    static std::string assetDir();
    static void setAssetDir(const std::string& dir);
    /// Joins a directory and a relative name with one '/'.
    static std::string join(const std::string& dir, const std::string& name);
};

}  // namespace engine
