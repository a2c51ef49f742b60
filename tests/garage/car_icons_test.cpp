// The car icons drawn by the real renderer in a window under Xvfb (Mesa), their cache in the
// save data, and a start without a renderer that reads the cache.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "content/car_icons.h"
#include "content/drive_content.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "support/window_fixture.h"

using namespace engine;

// In sanitizer builds: the GL driver keeps a few allocations until the process ends.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {

class CarIconsTest : public testing_support::WindowEngineTest {
protected:
    void SetUp() override {
        WindowEngineTest::SetUp();
        if (IsSkipped()) return;
        content::registerDriveContent();
        content::setPictureRenderer(&Window::renderPicture);
        SceneManager::registerScene("Empty", [] {});
        loadNow("Empty");
    }
    void TearDown() override {
        content::setPictureRenderer(nullptr);
        WindowEngineTest::TearDown();
    }
};

TEST_F(CarIconsTest, AnIconShowsTheCarOnATransparentBackground) {
    auto icon = content::renderCarIcon("Kestrel GT");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width(), content::carIconWidth);
    EXPECT_EQ(icon->height(), content::carIconHeight);
    for (auto [x, y] : {std::pair{0, 0}, {icon->width() - 1, 0}, {0, icon->height() - 1}, {icon->width() - 1, icon->height() - 1}})
        EXPECT_EQ(alpha(*icon, x, y), 0) << x << "," << y;
    // The car fills a good part of the middle.
    int opaque = 0, middle = 0;
    for (int y = icon->height() / 4; y < icon->height() * 3 / 4; ++y)
        for (int x = icon->width() / 4; x < icon->width() * 3 / 4; ++x, ++middle) opaque += alpha(*icon, x, y) == 255;
    EXPECT_GT(opaque, middle / 4);
    // Nothing of the picture's stage stays in the scene.
    frames(1);
    EXPECT_EQ(GameObject::find("Icon_Stage"), nullptr);
}

TEST_F(CarIconsTest, IconsAreDrawnOnceAndReadFromTheSaveDataAfterwards) {
    int cars = static_cast<int>(content::drive::carAssetNames().size());
    ASSERT_EQ(content::prepareCarIcons(), cars);
    for (const std::string& name : content::drive::carAssetNames()) {
        EXPECT_TRUE(std::filesystem::exists(content::carIconFile(name))) << name;
        EXPECT_NE(Resources::findAsset<Texture2D>("Vehicles/Icons/" + name), nullptr) << name;
    }
    // A later start without a renderer (headless) reads them back.
    Resources::unloadAssets();
    content::setPictureRenderer(nullptr);
    EXPECT_EQ(content::prepareCarIcons(), cars);
    auto icon = Resources::findAsset<Texture2D>("Vehicles/Icons/Vortex R");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width(), content::carIconWidth);
    // Without the cache and without a renderer there is no icon, and no failure.
    std::filesystem::remove_all(std::filesystem::path(content::carIconFile("Vortex R")).parent_path());
    Resources::unloadAssets();
    EXPECT_EQ(content::prepareCarIcons(), 0);
}

}  // namespace
