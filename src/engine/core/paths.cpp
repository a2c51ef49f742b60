/*
 * Works out where the program keeps its data, state and configuration, and where it reads its
 * assets. An explicitly set directory wins; otherwise environment variables are tried before
 * built-in fallbacks. The data and asset choices are remembered in function-local statics, where
 * an empty string means not chosen yet, while state and configuration are worked out afresh on
 * each call.
 */
#include "platform/paths.h"

#include <cstdlib>
#include <filesystem>

#include "platform/log.h"

#ifndef VANTORI_ASSET_DIR
#define VANTORI_ASSET_DIR "assets"
#endif

namespace engine {

namespace {
std::string& dataDirSetting() {
    static std::string d;
    return d;
}
std::string& assetDirSetting() {
    static std::string d;
    return d;
}
/// $VAR/vantori, else ~/FALLBACK/vantori, else ./LOCAL; created.
std::string xdgDir(const char* var, const char* fallback, const char* local) {
    // An empty variable counts as unset. Creation errors are dropped, so the returned path may not
    // exist.
    std::string d;
    const char* xdg = std::getenv(var);
    const char* home = std::getenv("HOME");
    if (xdg && *xdg) d = std::string(xdg) + "/vantori";
    else if (home && *home) d = std::string(home) + "/" + fallback + "/vantori";
    else d = local;
    std::error_code ec;
    std::filesystem::create_directories(d, ec);
    return d;
}

/// ../share/vantori beside the running program, when it holds the game's data.
std::string installedAssetDir() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    // Two parents up drops the file name and its folder: /opt/g/bin/game looks under /opt/g/share.
    const std::filesystem::path dir = exe.parent_path().parent_path() / "share" / "vantori";
    if (std::filesystem::is_regular_file(dir / "GameData.json", ec)) return dir.string();
    return {};
}
}  // namespace

std::string Paths::dataDir() {
    std::string& d = dataDirSetting();
    if (d.empty()) return d = xdgDir("XDG_DATA_HOME", ".local/share", "./vantori-data");
    // A directory given to setDataDir has not been created yet, so that happens here.
    std::error_code ec;
    std::filesystem::create_directories(d, ec);
    return d;
}

std::string Paths::stateDir() { return xdgDir("XDG_STATE_HOME", ".local/state", "./vantori-data"); }
std::string Paths::configDir() { return xdgDir("XDG_CONFIG_HOME", ".config", "./vantori-data"); }

void Paths::setDataDir(const std::string& dir) { dataDirSetting() = dir; }

std::string Paths::assetDir() {
    std::string& d = assetDirSetting();
    if (d.empty()) {
        const char* env = std::getenv("VANTORI_ASSETS");
        if (env && *env) d = env;
        else if (std::string installed = installedAssetDir(); !installed.empty()) d = installed;
        else d = VANTORI_ASSET_DIR;
    }
    return d;
}

void Paths::setAssetDir(const std::string& dir) { assetDirSetting() = dir; }

std::string Paths::join(const std::string& dir, const std::string& name) {
    // Without this, an empty dir would turn "a" into "/a", a path at the root.
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

}  // namespace engine
