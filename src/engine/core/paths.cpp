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
}  // namespace

std::string Paths::dataDir() {
    std::string& d = dataDirSetting();
    if (d.empty()) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        if (xdg && *xdg) d = std::string(xdg) + "/vantori";
        else if (home && *home) d = std::string(home) + "/.local/share/vantori";
        else d = "./vantori-data";
    }
    std::error_code ec;
    std::filesystem::create_directories(d, ec);
    return d;
}

void Paths::setDataDir(const std::string& dir) { dataDirSetting() = dir; }

std::string Paths::assetDir() {
    std::string& d = assetDirSetting();
    if (d.empty()) {
        const char* env = std::getenv("VANTORI_ASSETS");
        d = env && *env ? env : VANTORI_ASSET_DIR;
    }
    return d;
}

void Paths::setAssetDir(const std::string& dir) { assetDirSetting() = dir; }

std::string Paths::join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

}  // namespace engine
