// Frame time of a drive at 1280x720 at the default quality: the city with the player's car
// driving down the road, the chase camera on it. Whole frames (events, game update, physics,
// scene and UI rendering, swap) and the wait for the GPU, in real time, under whatever GL the
// display offers (Mesa llvmpipe under Xvfb):
//   xvfb-run -a -s "-screen 0 1280x720x24" ./bench_drive [--benchmark_filter=...]
// "CPU" is the CPU time of the whole process a frame (the game thread and the software
// renderer's threads), the figure to compare on a busy machine, where the real time mostly
// waits for a turn on a core.
// The second argument runs it without the world's static batches, for the figure before them.
// Counters: the scene's mesh draw calls, triangles and shadow casters of the last frame, and
// how many frames a second that makes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "content/drive_content.h"
#include "content/menu_scenes.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/window_testing.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/vehicle.h"
#include "platform/window.h"
#include "state/GameManager.h"
#include "state/PlayerModel.h"

using namespace engine;

namespace {

bool gWindow = false;

void frame() {
    Window::pumpEvents();
    Engine::frame(1.0f / 60.0f);
    Window::present();
}

bool driveIn(const std::string& world) {
    Engine::reset();
    GameManager::Instance().gameType = Enums::GameType::Local;
    GameManager::Instance().choosedSceneName = world;
    PlayerModel::instance().setSavedPositionSceneName(world);
    SceneManager::loadSceneAsync("game");
    auto placed = [&] {
        Scene* s = SceneManager::activeScene();
        auto* car = dynamic_cast<CarController*>(GameManager::Instance().torq_CarController.get());
        return s && s->name() == world && car && car->isActiveAndEnabled();
    };
    for (int i = 0; i < 900 && !placed(); ++i) frame();
    return placed();
}

/// Starts a drive in the benchmark's world (its first argument: 0 the city, 1 the hills) and
/// gives the world's name; empty, with the benchmark skipped, without a display or a drive.
std::string startDrive(benchmark::State& state) {
    if (!gWindow) {
        state.SkipWithError("no display: run under xvfb-run");
        return {};
    }
    const std::string world = state.range(0) == 0 ? "ModernCity" : "SanFrancisco";
    if (!driveIn(world)) {
        state.SkipWithError("the drive does not start");
        return {};
    }
    return world;
}

/// Lets the countdown pass, then drives off (the throttle stays held).
void driveOff() {
    for (int i = 0; i < 240; ++i) frame();
    Input::setKey(Key::W, true);
    for (int i = 0; i < 60; ++i) frame();
}

/// Undoes the world's static batches (for the figures without them): the merged renderers
/// are destroyed and the renderers they stood for are enabled again.
void unbatch(const std::string& world) {
    GameObject* root = GameObject::find(world + "_World");
    if (!root) return;
    for (MeshRenderer* r : root->getComponentsInChildren<MeshRenderer>(true)) {
        if (r->gameObject().name() == "StaticBatch") r->gameObject().destroy();
        else if (!r->enabled()) r->setEnabled(true);
    }
}

/// One whole frame of a drive: the first argument is the world (0 the city, 1 the hills),
/// the second 1 with the world's static batches (as the game runs) or 0 without, the third a
/// quality level (-1: the default one), to see what the picture's size and shadows cost.
void BM_DriveFrame(benchmark::State& state) {
    const std::string world = startDrive(state);
    if (world.empty()) return;
    if (state.range(1) == 0) unbatch(world);
    const int quality = QualitySettings::qualityLevel();
    if (state.range(2) >= 0) QualitySettings::setQualityLevel(static_cast<int>(state.range(2)));
    driveOff();
    for (auto _ : state) {
        frame();
        detail::finishGpu();
    }
    Input::setKey(Key::W, false);
    const auto& s = detail::lastFrameStats();
    state.counters["draws"] = s.drawCalls;
    state.counters["triangles"] = s.triangles;
    state.counters["casters"] = s.shadowCasters;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(world + (state.range(1) ? ", batched, " : ", unbatched, ") +
                   QualitySettings::level(QualitySettings::qualityLevel()).name);
    QualitySettings::setQualityLevel(quality);
}
BENCHMARK(BM_DriveFrame)
    ->Args({0, 0, -1})->Args({0, 1, -1})->Args({1, 0, -1})->Args({1, 1, -1})->Args({0, 1, 2})->Args({0, 1, 0})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(1.5);

/// Where a frame's time goes: the same drive with each render pass timed (the renderer waits
/// for the GPU after each pass, which serialises the frame, so the sum is a little over the
/// frame). Arguments: the world (0 the city) and the quality level (-1 the default one).
/// Counters: milliseconds a frame of each pass.
void BM_DrivePasses(benchmark::State& state) {
    const std::string world = startDrive(state);
    if (world.empty()) return;
    const int quality = QualitySettings::qualityLevel();
    if (state.range(1) >= 0) QualitySettings::setQualityLevel(static_cast<int>(state.range(1)));
    driveOff();
    gl::Renderer& renderer = detail::windowRenderer();
    renderer.setPassTiming(true);
    gl::FrameStats::PassTimes sum;
    for (auto _ : state) {
        frame();
        detail::finishGpu();
        const auto& p = detail::lastFrameStats().passMs;
        sum.shadowMap += p.shadowMap;
        sum.opaque += p.opaque;
        sum.sky += p.sky;
        sum.blobShadows += p.blobShadows;
        sum.transparent += p.transparent;
        sum.particles += p.particles;
        sum.bloom += p.bloom;
        sum.composite += p.composite;
        sum.ui += p.ui;
    }
    renderer.setPassTiming(false);
    Input::setKey(Key::W, false);
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const std::pair<const char*, float> passes[] = {
        {"shadow", sum.shadowMap}, {"opaque", sum.opaque}, {"sky", sum.sky},
        {"blobs", sum.blobShadows}, {"transp", sum.transparent}, {"particles", sum.particles},
        {"bloom", sum.bloom}, {"composite", sum.composite}, {"ui", sum.ui}};
    for (const auto& [name, ms] : passes) state.counters[name] = double(ms) / n;
    state.SetLabel(world + ", " + QualitySettings::level(QualitySettings::qualityLevel()).name);
    QualitySettings::setQualityLevel(quality);
}
BENCHMARK(BM_DrivePasses)
    ->Args({0, -1})->Args({0, 2})->Args({0, 0})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(1.5);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "vantori-bench-drive";
    std::filesystem::create_directories(dir);
    Paths::setDataDir(dir.string());
    Prefs::open((dir / "prefs.db").string());
    WindowSettings ws;
    ws.width = 1280;
    ws.height = 720;
    ws.vsync = false;
    gWindow = Window::open(ws);
    content::registerMenuScenes();
    content::registerDriveContent();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gWindow) Window::close();
    Prefs::close();
    return 0;
}
