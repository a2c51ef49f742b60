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
    /// Where the game writes its log: $XDG_STATE_HOME/vantori (default
    /// ~/.local/state/vantori), created on first use.
    static std::string stateDir();
    /// Where the player's settings files live: $XDG_CONFIG_HOME/vantori (default
    /// ~/.config/vantori), created on first use.
    static std::string configDir();
    /// The directory data assets are loaded from: VANTORI_ASSETS from the environment; else
    /// ../share/vantori next to the running program when it holds the game's data (an
    /// installed game); else assets/ of the source tree it was built from.
    static std::string assetDir();
    static void setAssetDir(const std::string& dir);
    /// Joins a directory and a relative name with one '/'.
    static std::string join(const std::string& dir, const std::string& name);
};

}  // namespace engine
