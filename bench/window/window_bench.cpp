// Frame time of the demo scene at 1280x720, and the renderer's CPU time for 500 draw calls,
// under whatever GL the display offers (Mesa llvmpipe under xvfb-run in CI):
//   xvfb-run -a -s "-screen 0 1280x720x24" ./bench_window
// Also the UI's layout and drawing of a screenful of controls, which needs no window.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "content/window_demo.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/window_testing.h"
#include "engine/ui/ui_painter.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/window.h"

using namespace engine;

namespace {

bool gWindow = false;

void frameWithWindow() {
    Window::pumpEvents();
    Engine::frame(1.0f / 60.0f);
    Window::present();
}

bool loadScene(const char* name) {
    Engine::reset();
    SceneManager::loadSceneAsync(name);
    return Engine::runUntil([&] { return SceneManager::activeScene() && SceneManager::activeScene()->name() == name; }, 30);
}

/// One whole frame of the demo: events, game update, scene and UI rendering, swap, and the
/// wait for the GPU (real time per frame).
void BM_DemoSceneFrame(benchmark::State& state) {
    if (!gWindow) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    QualitySettings::setQualityLevel(int(state.range(0)));
    if (!loadScene("Demo")) {
        state.SkipWithError("the demo scene does not load");
        return;
    }
    QualitySettings::setQualityLevel(int(state.range(0)));
    for (int i = 0; i < 30; ++i) frameWithWindow();
    for (auto _ : state) {
        frameWithWindow();
        detail::finishGpu();
    }
    const auto& s = detail::lastFrameStats();
    state.counters["draws"] = s.drawCalls;
    state.counters["particles"] = s.particles;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(QualitySettings::level(int(state.range(0))).name);
}
BENCHMARK(BM_DemoSceneFrame)->Arg(0)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The scene pass of the renderer alone with 500 mesh draws (5 shapes, 10 materials, shadow
/// map on): the CPU time is what the game thread spends submitting; the real time includes
/// llvmpipe's rasterising threads when `finish` is 1.
void BM_Renderer500Draws(benchmark::State& state) {
    if (!gWindow) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    SceneManager::registerScene("Bench500", [] {
        GameObject::create("Sun").addComponent<Light>().transform().setEulerAngles({50, 30, 0});
        GameObject& cam = GameObject::create("Cam");
        cam.setTag("MainCamera");
        cam.addComponent<Camera>();
        cam.transform().setPosition({0, 30, -40});
        cam.transform().lookAt({0, 0, 10});
        std::shared_ptr<Mesh> meshes[] = {Mesh::box(), Mesh::cylinder(), Mesh::sphere(), Mesh::wedge(), Mesh::box({1, 2, 1})};
        std::vector<std::shared_ptr<Material>> mats;
        for (int i = 0; i < 10; ++i) mats.push_back(Material::create(Color::hsvToRgb(float(i) / 10.0f, 0.6f, 0.9f)));
        for (int i = 0; i < 500; ++i) {
            GameObject& g = GameObject::create("Prop");
            g.transform().setPosition({float(i % 25) * 3.0f - 36.0f, 0.5f, float(i / 25) * 3.0f - 10.0f});
            auto& r = g.addComponent<MeshRenderer>();
            r.mesh = meshes[i % 5];
            r.setSharedMaterial(mats[size_t(i % 10)]);
        }
    });
    QualitySettings::setQualityLevel(3);
    if (!loadScene("Bench500")) {
        state.SkipWithError("scene does not load");
        return;
    }
    frameWithWindow();
    bool finish = state.range(0) != 0;
    auto& r = detail::windowRenderer();
    for (auto _ : state) {
        r.renderScene(1280, 720);
        if (finish) detail::finishGpu();
        else {
            state.PauseTiming();
            detail::finishGpu();  // keep the GPU queue from growing between iterations
            state.ResumeTiming();
        }
    }
    state.counters["draws"] = r.stats().drawCalls;
    state.counters["shadow_casters"] = r.stats().shadowCasters;
    state.SetLabel(finish ? "with GPU" : "submission");
}
BENCHMARK(BM_Renderer500Draws)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Renderer500Draws)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Layout, hit testing and ImGui drawing of 120 controls (no window).
void BM_UiLayoutAndPaint(benchmark::State& state) {
    Engine::reset();
    Input::setScreenSize({1280, 720});
    Canvas& c = UiFactory::canvas("Canvas");
    for (int i = 0; i < 30; ++i) {
        Vec2 a{float(i % 6) / 6.0f + 0.08f, float(i / 6) / 5.0f + 0.1f};
        UiFactory::button(c.transform(), "B", "Button").rectTransform()->placeAt(a, {}, {160, 40});
        UiFactory::slider(c.transform(), "S", 0, 1, 0.5f).rectTransform()->placeAt(a, {0, 40}, {160, 30});
        UiFactory::toggle(c.transform(), "T", "Toggle", true).rectTransform()->placeAt(a, {0, -40}, {160, 30});
        UiFactory::text(c.transform(), "L", "Score <size=30>42</size>", 18).rectTransform()->placeAt(a, {0, 70}, {160, 30});
    }
    auto& p = detail::UiPainter::get();
    for (auto _ : state) {
        Ui::raycast({640, 360});
        p.beginFrame({1280, 720}, 1.0f / 60.0f);
        p.paintCanvases();
        benchmark::DoNotOptimize(p.endFrame());
    }
}
BENCHMARK(BM_UiLayoutAndPaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    if (Window::displayAvailable()) {
        WindowSettings s;
        s.width = 1280;
        s.height = 720;
        s.vsync = false;
        gWindow = Window::open(s);
    }
    registerWindowDemoScene();
    benchmark::RunSpecifiedBenchmarks();
    if (gWindow) Window::close();
    benchmark::Shutdown();
    return 0;
}
