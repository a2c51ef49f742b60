// The disk and tyre shop pictures taken by the real renderer in a window under Xvfb (Mesa):
// what a picture shows, the cache in the save data (taken once, read back, taken again when a
// file is damaged or the version changes), the drawings of a run without a renderer, and the
// garage's wheel lists showing the renderer's pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "content/car_icons.h"
#include "content/drive_content.h"
#include "content/menu_scenes.h"
#include "content/wheel_icons.h"
#include "garage/RealTimeVehicleModification.h"
#include "garage/WheelMoulds.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "support/window_fixture.h"

using namespace engine;

// In sanitizer builds: the GL driver keeps a few allocations until the process ends.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {

constexpr int kIcons = WheelMoulds::diskCount + WheelMoulds::tyreCount;

class WheelIconsTest : public testing_support::WindowEngineTest {
protected:
    int taken = 0;  ///< pictures the renderer took
    void SetUp() override {
        WindowEngineTest::SetUp();
        if (IsSkipped()) return;
        content::registerMenuScenes();
        content::registerDriveContent();
        useRenderer(true);
        SceneManager::registerScene("Empty", [] {});
        loadNow("Empty");
    }
    void TearDown() override {
        content::setPictureRenderer(nullptr);
        WindowEngineTest::TearDown();
    }
    void useRenderer(bool on) {
        if (!on) {
            content::setPictureRenderer(nullptr);
            return;
        }
        content::setPictureRenderer([this](Camera& c, int w, int h) {
            ++taken;
            return Window::renderPicture(c, w, h);
        });
    }
    /// Mean difference of two same-sized pictures, 0..255 per channel.
    static double difference(const Texture2D& a, const Texture2D& b) {
        const auto pa = a.pixels32(), pb = b.pixels32();
        double sum = 0;
        for (size_t i = 0; i < pa.size(); ++i)
            sum += std::abs(pa[i].r - pb[i].r) + std::abs(pa[i].g - pb[i].g) + std::abs(pa[i].b - pb[i].b) +
                   std::abs(pa[i].a - pb[i].a);
        return sum / static_cast<double>(pa.size()) / 4.0;
    }
    static std::shared_ptr<Texture2D> shown(int index, bool disk = true) {
        return Resources::findAsset<Texture2D>(std::string("Wheels/Sprites/") + (disk ? "Disk" : "Tyre") + std::to_string(index));
    }
};

TEST_F(WheelIconsTest, APictureShowsTheModelOnATransparentBackground) {
    struct Case {
        bool disk;
        int index;
    };
    for (Case k : {Case{true, 0}, Case{true, 7}, Case{true, 42}, Case{false, 0}, Case{false, 3}, Case{false, 5}}) {
        auto icon = content::renderWheelIcon(k.disk, k.index);
        ASSERT_NE(icon, nullptr) << k.disk << " " << k.index;
        EXPECT_EQ(icon->width(), content::wheelIconSize);
        EXPECT_EQ(icon->height(), content::wheelIconSize);
        const int n = icon->width() - 1;
        for (auto [x, y] : {std::pair{0, 0}, {n, 0}, {0, n}, {n, n}}) EXPECT_EQ(alpha(*icon, x, y), 0) << x << "," << y;
        // The wheel fills a good part of the picture, and it is the model, not the flat drawing.
        int opaque = 0;
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x) opaque += alpha(*icon, x, y) == 255;
        EXPECT_GT(opaque, (n + 1) * (n + 1) / 5) << k.disk << " " << k.index;
        EXPECT_GT(difference(*icon, *content::drawWheelIcon(k.disk, k.index)), 12.0) << k.disk << " " << k.index;
    }
    // Neighbouring disks look different.
    EXPECT_GT(difference(*content::renderWheelIcon(true, 3), *content::renderWheelIcon(true, 4)), 3.0);
    frames(1);
    EXPECT_EQ(GameObject::find("Wheel_Icon_Stage"), nullptr) << "nothing of the picture's stage stays in the scene";
}

TEST_F(WheelIconsTest, PicturesAreTakenOnceAndAgainOnlyForADamagedFileOrANewVersion) {
    ASSERT_EQ(content::prepareWheelIcons("wheels-test-a"), kIcons);
    EXPECT_EQ(taken, kIcons);
    for (const char* name : {"Disk0", "Disk42", "Tyre5"})
        EXPECT_TRUE(std::filesystem::exists(content::wheelIconFile(name, "wheels-test-a"))) << name;
    // The next start reads them.
    Resources::unloadAssets();
    EXPECT_EQ(content::prepareWheelIcons("wheels-test-a"), kIcons);
    EXPECT_EQ(taken, kIcons);
    // A file that is not a picture, and one of another size, are taken again; the rest is read.
    { std::ofstream(content::wheelIconFile("Disk7", "wheels-test-a"), std::ios::trunc) << "not a picture"; }
    Texture2D(8, 8, Color32{255, 0, 0, 255}).savePng(content::wheelIconFile("Tyre2", "wheels-test-a"));
    Resources::unloadAssets();
    EXPECT_EQ(content::prepareWheelIcons("wheels-test-a"), kIcons);
    EXPECT_EQ(taken, kIcons + 2);
    ASSERT_NE(Texture2D::loadFile(content::wheelIconFile("Disk7", "wheels-test-a")), nullptr);
    EXPECT_EQ(shown(2, false)->width(), content::wheelIconSize);
    // A new version takes them all again and clears the old folder away.
    Resources::unloadAssets();
    EXPECT_EQ(content::prepareWheelIcons("wheels-test-b"), kIcons);
    EXPECT_EQ(taken, 2 * kIcons + 2);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(content::wheelIconFile("Disk0", "wheels-test-a")).parent_path()));

    // Without a renderer the cache is read; without the cache too, the pictures are drawings,
    // which a renderer replaces as soon as there is one.
    useRenderer(false);
    Resources::unloadAssets();
    EXPECT_EQ(content::prepareWheelIcons("wheels-test-b"), kIcons);
    std::filesystem::remove_all(std::filesystem::path(content::wheelIconFile("Disk0", "wheels-test-b")).parent_path());
    Resources::unloadAssets();
    EXPECT_EQ(content::prepareWheelIcons("wheels-test-b"), 0);
    ASSERT_NE(shown(7), nullptr);
    EXPECT_LT(difference(*shown(7), *content::drawWheelIcon(true, 7)), 0.01);
    EXPECT_FALSE(std::filesystem::exists(content::wheelIconFile("Disk7", "wheels-test-b"))) << "drawings are never kept";
    useRenderer(true);
    EXPECT_EQ(content::prepareWheelIcons("wheels-test-b"), kIcons);
    EXPECT_GT(difference(*shown(7), *content::drawWheelIcon(true, 7)), 12.0);
}

TEST_F(WheelIconsTest, TheGaragesWheelListsShowTheRenderersPictures) {
    loadNow("Garage");
    frames(2);
    auto disk = shown(7);
    ASSERT_NE(disk, nullptr);
    EXPECT_GT(taken, 0);
    EXPECT_TRUE(std::filesystem::exists(content::wheelIconFile("Disk7")));
    EXPECT_GT(difference(*disk, *content::drawWheelIcon(true, 7)), 12.0);
    // An icon of the disk list carries that very picture once the wheels page opens.
    RealTimeVehicleModification* panel = nullptr;
    for (Component* c : detail::allComponents())
        if (auto* p = dynamic_cast<RealTimeVehicleModification*>(c)) panel = p;
    ASSERT_NE(panel, nullptr);
    panel->gameObject().setActive(true);
    panel->setActiveSubmenu(static_cast<int>(Enums::Menus::ChooseWheelsPage));
    frames(2);
    int found = 0;
    for (Component* c : detail::allComponents())
        if (auto* img = dynamic_cast<Image*>(c); img && img->sprite && img->sprite->texture == disk) ++found;
    EXPECT_GE(found, 1) << "an icon of the disk list shows the renderer's picture";
}

}  // namespace
