// A headless engine per test: everything reset, save data in a fresh temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/engine.h"

namespace testing_support {

inline std::filesystem::path makeTempDir(const std::string& tag) {
    auto base = std::filesystem::temp_directory_path() / ("vantori-" + tag + "-XXXXXX");
    std::string pattern = base.string();
    char* made = ::mkdtemp(pattern.data());
    return made ? std::filesystem::path(made) : std::filesystem::temp_directory_path();
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = makeTempDir("test");
        engine::Paths::setDataDir(dir_.string());
        engine::Paths::setAssetDir(VANTORI_ASSET_DIR);
        engine::Prefs::open((dir_ / "prefs.db").string());
        engine::Engine::reset();
        engine::Log::clearRecent();
    }
    void TearDown() override {
        engine::Engine::reset();
        engine::Prefs::close();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    /// Runs frames of 1/60 s.
    static void frames(int n, float dt = 1.0f / 60.0f) { engine::Engine::runFrames(n, dt); }
    /// Loads a registered scene (single) and waits until it is active.
    static void loadNow(const std::string& name) {
        auto op = engine::SceneManager::loadSceneAsync(name);
        ASSERT_TRUE(engine::Engine::runUntil([&] { return op->isDone(); }, 600)) << "scene " << name;
    }
    std::filesystem::path dir_;
};

}  // namespace testing_support
