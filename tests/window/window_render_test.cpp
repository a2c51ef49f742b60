// The real window under Xvfb (Mesa): the demo scene renders, the HUD's pixels sit where the
// rect transforms say, quality levels and post-processing change the picture, and operating
// system mouse and touch events reach the controls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <stb_image.h>

#include "content/window_demo.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/window_testing.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/window.h"

using namespace engine;

// In sanitizer builds: the GL driver and D-Bus keep a few allocations until the process
// ends, in modules that leak checking cannot name; leaks are the headless suites' to catch.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> px;  ///< RGBA, top row first
    /// The pixel at screen coordinates (origin bottom left, as the UI's).
    const unsigned char* atScreen(float x, float y) const {
        int ix = std::clamp(int(x), 0, w - 1), iy = std::clamp(h - 1 - int(y), 0, h - 1);
        return &px[(size_t(iy) * size_t(w) + size_t(ix)) * 4];
    }
};

std::string shotDir() {
    if (const char* d = std::getenv("VANTORI_SCREENSHOT_DIR")) return d;
    return ::testing::TempDir();
}

class WindowTest : public ::testing::Test {
protected:
    static inline bool opened = false;

    static void SetUpTestSuite() {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (!Window::displayAvailable()) return;
        WindowSettings s;
        s.width = 1280;
        s.height = 720;
        s.vsync = false;
        opened = Window::open(s);
        registerWindowDemoScene();
    }
    static void TearDownTestSuite() {
        if (opened) Window::close();
        Engine::reset();
    }

    void SetUp() override {
        if (!opened) GTEST_SKIP() << "no display (run under xvfb-run)";
        Engine::reset();
        QualitySettings::setQualityLevel(3);
        SceneManager::loadSceneAsync("Demo");
        ASSERT_TRUE(Engine::runUntil([] { return SceneManager::activeScene() && SceneManager::activeScene()->name() == "Demo"; }, 20));
        frames(90);
    }

    static void frames(int n) {
        for (int i = 0; i < n; ++i) {
            Window::pumpEvents();
            Engine::frame(1.0f / 60.0f);
            Window::present();
        }
    }

    static Picture shot(const std::string& name) {
        std::string path = (std::filesystem::path(shotDir()) / (name + ".png")).string();
        EXPECT_TRUE(Window::saveScreenshot(path));
        Picture p;
        int n = 0;
        unsigned char* data = stbi_load(path.c_str(), &p.w, &p.h, &n, 4);
        if (!data) {
            ADD_FAILURE() << "cannot read back " << path;
            return p;
        }
        p.px.assign(data, data + size_t(p.w) * size_t(p.h) * 4);
        stbi_image_free(data);
        return p;
    }

    /// Mean absolute difference of the 3D picture (left two thirds, above the bottom HUD).
    static double sceneDifference(const Picture& a, const Picture& b) {
        double sum = 0;
        long n = 0;
        for (int y = a.h / 6; y < a.h * 3 / 4; y += 2)
            for (int x = a.w / 4; x < a.w * 2 / 3; x += 2) {
                const unsigned char* p = &a.px[(size_t(y) * size_t(a.w) + size_t(x)) * 4];
                const unsigned char* q = &b.px[(size_t(y) * size_t(b.w) + size_t(x)) * 4];
                for (int c = 0; c < 3; ++c) sum += std::abs(int(p[c]) - int(q[c]));
                ++n;
            }
        return sum / double(n * 3);
    }

    /// Window coordinates (top-left origin) of a screen point.
    static std::pair<int, int> toWindow(Vec2 s) { return {int(s.x), int(Input::screenSize().y - s.y)}; }

    static RectTransform& rectOf(const char* name) {
        GameObject* g = GameObject::find(name);
        EXPECT_NE(g, nullptr) << name;
        return *g->getComponent<RectTransform>();
    }
};

TEST_F(WindowTest, DemoSceneIsDrawnWithTheButtonWhereItsRectSays) {
    Picture p = shot("demo_high");
    ASSERT_EQ(p.w, 1280);
    ASSERT_EQ(p.h, 720);

    // Not blank: many colours and real contrast.
    std::set<int> colours;
    double sum = 0, sum2 = 0;
    long n = 0;
    for (size_t i = 0; i < p.px.size(); i += 4 * 7) {
        int r = p.px[i], g = p.px[i + 1], b = p.px[i + 2];
        colours.insert((r / 8) << 10 | (g / 8) << 5 | (b / 8));
        double l = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        sum += l;
        sum2 += l * l;
        ++n;
    }
    double mean = sum / double(n), sd = std::sqrt(sum2 / double(n) - mean * mean);
    EXPECT_GT(colours.size(), 300u);
    EXPECT_GT(sd, 20.0);

    // The button: its fill colour (theme accent, darkening towards the bottom edge) inside
    // its rectangle, away from the label and the rounded corners; and something else just
    // outside it.
    RectTransform& rt = rectOf("Quality_Button");
    Rect r = rt.screenRect();
    EXPECT_GT(r.width, 100.0f);
    Color accent = UiFactory::theme().accent;
    for (float fy : {0.78f, 0.5f}) {
        float shade = 1.0f - 0.18f * (1.0f - fy);
        const unsigned char* px = p.atScreen(r.x + r.width * 0.08f, r.y + r.height * fy);
        EXPECT_NEAR(px[0], accent.r * shade * 255, 14) << "at height fraction " << fy;
        EXPECT_NEAR(px[1], accent.g * shade * 255, 14) << "at height fraction " << fy;
        EXPECT_NEAR(px[2], accent.b * shade * 255, 14) << "at height fraction " << fy;
    }
    const unsigned char* out = p.atScreen(r.x - 6, r.y + r.height * 0.5f);
    EXPECT_GT(std::abs(int(out[0]) - int(accent.r * 255)) + std::abs(int(out[1]) - int(accent.g * 255)), 60);

    // The label is drawn over the fill: white pixels at the centre row.
    int white = 0;
    for (float fx = 0.3f; fx < 0.7f; fx += 0.005f) {
        const unsigned char* c = p.atScreen(r.x + r.width * fx, r.y + r.height * 0.5f);
        if (c[0] > 235 && c[1] > 235 && c[2] > 235) ++white;
    }
    EXPECT_GT(white, 3);
}

TEST_F(WindowTest, QualityLevelsChangeWhatThePlayerSees) {
    Picture high = shot("demo_quality3");
    const auto highStats = detail::lastFrameStats();
    QualitySettings::setQualityLevel(2);
    frames(2);
    Picture medium = shot("demo_quality2");
    const auto mediumStats = detail::lastFrameStats();
    QualitySettings::setQualityLevel(0);
    frames(2);
    Picture low = shot("demo_quality0");
    const auto lowStats = detail::lastFrameStats();

    EXPECT_EQ(highStats.sceneWidth, 1280);
    EXPECT_LT(mediumStats.sceneWidth, highStats.sceneWidth);
    EXPECT_LT(lowStats.sceneWidth, mediumStats.sceneWidth);
    EXPECT_GT(highStats.shadowCasters, 0);
    EXPECT_EQ(lowStats.shadowCasters, 0);
    EXPECT_GT(highStats.particles, lowStats.particles);
    EXPECT_GT(lowStats.blobShadows, 0);  // the car keeps its blob shadow at the lowest level
    // Bloom at the higher levels only; the lowest still grades its picture.
    EXPECT_TRUE(highStats.bloom);
    EXPECT_TRUE(mediumStats.bloom);
    EXPECT_FALSE(lowStats.bloom);
    EXPECT_TRUE(lowStats.postProcessing);
    EXPECT_GT(sceneDifference(high, low), 2.0);
    EXPECT_GT(sceneDifference(high, medium), 0.5);
}

TEST(SoftwareRendererTest, NamesOfSoftwareRenderersAreKnown) {
    const std::pair<const char*, bool> cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa DRI Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"Software Rasterizer", true},
        {"", false},
    };
    for (const auto& [name, software] : cases) EXPECT_EQ(detail::isSoftwareRenderer(name), software) << name;
}

TEST_F(WindowTest, MouseClicksReachTheControls) {
    // The post-processing toggle, clicked with the operating system's mouse.
    ASSERT_TRUE(detail::lastFrameStats().postProcessing);
    Picture on = shot("demo_post_on");
    auto [tx, ty] = toWindow(rectOf("Post_Toggle").screenRect().center());
    detail::pushMouseMotion(tx, ty);
    detail::pushMouseButton(tx, ty, true);
    frames(1);
    detail::pushMouseButton(tx, ty, false);
    frames(2);
    EXPECT_FALSE(GameObject::find("Post_Toggle")->getComponent<Toggle>()->isOn());
    EXPECT_FALSE(detail::lastFrameStats().postProcessing);
    Picture off = shot("demo_post_off");
    EXPECT_GT(sceneDifference(on, off), 2.0);

    // The quality button: High -> Very Low (the demo cycles 3 -> 0 -> 2 -> 3).
    auto [bx, by] = toWindow(rectOf("Quality_Button").screenRect().center());
    detail::pushMouseButton(bx, by, true);
    frames(1);
    detail::pushMouseButton(bx, by, false);
    frames(1);
    EXPECT_EQ(QualitySettings::qualityLevel(), 0);

    // Dragging the slider moves the time of day to the far end: night.
    Rect sr = rectOf("Time_Slider").screenRect();
    auto [s0x, s0y] = toWindow({sr.x + sr.width * 0.5f, sr.center().y});
    auto [s1x, s1y] = toWindow({sr.x + sr.width + 40, sr.center().y});
    detail::pushMouseButton(s0x, s0y, true);
    frames(1);
    detail::pushMouseMotion(s1x, s1y);
    frames(1);
    detail::pushMouseButton(s1x, s1y, false);
    frames(1);
    EXPECT_FLOAT_EQ(GameObject::find("Time_Slider")->getComponent<Slider>()->value(), 24.0f);
    QualitySettings::setQualityLevel(3);
    frames(20);
    shot("demo_night");
}

TEST_F(WindowTest, TouchesBecomeTouchesAndPointerEvents) {
    // A finger on the joystick, dragged to the right: the "Horizontal" axis follows and the
    // touch list shows it as the first touch.
    Rect jr = rectOf("Joystick").screenRect();
    Vec2 size = Input::screenSize();
    auto norm = [&](Vec2 s) { return std::pair<float, float>{s.x / size.x, 1.0f - s.y / size.y}; };
    auto [jx, jy] = norm(jr.center());
    detail::pushFinger(77, jx, jy, 0);
    frames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::getTouch(0).fingerId, 0);
    auto [kx, ky] = norm({jr.center().x + jr.width, jr.center().y});
    detail::pushFinger(77, kx, ky, 1);
    frames(1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Moved);
    EXPECT_GT(Input::getAxis("Horizontal"), 0.8f);
    EXPECT_TRUE(Input::getMouseButton(0));  // the first touch is also the mouse

    // A second finger taps the text field while the first still steers: the field starts
    // editing and typed text lands in it.
    auto [fx, fy] = norm(rectOf("Name_Field").screenRect().center());
    detail::pushFinger(91, fx, fy, 0);
    frames(1);
    EXPECT_EQ(Input::touchCount(), 2);
    detail::pushFinger(91, fx, fy, 2);
    frames(1);
    auto* field = GameObject::find("Name_Field")->getComponent<InputField>();
    EXPECT_TRUE(field->isFocused());
    detail::pushText("Kai");
    frames(1);
    EXPECT_EQ(field->text(), "Kai");

    detail::pushFinger(77, kx, ky, 2);
    frames(1);
    frames(1);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 0.0f);
}

}  // namespace
