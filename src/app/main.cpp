// vantori: the game. Opens a window when a display exists, runs headless otherwise.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "app/game_setup.h"
#include "app/script_runner.h"
#include "platform/engine.h"
#include "platform/window.h"

namespace {

const char* kUsage =
    "usage: vantori [options]\n"
    "\n"
    "  --headless            run without a window, at a fixed frame time\n"
    "  --frames N            stop after N frames\n"
    "  --seconds S           stop after S seconds of game time (headless) or real time\n"
    "  --script FILE         play a scripted journey (see tests/journeys); exit 1 when an\n"
    "                        expectation fails, 2 when the script is malformed\n"
    "  --scene NAME          start in scene NAME instead of the first scene\n"
    "  --data-dir DIR        keep save data in DIR (default $XDG_DATA_HOME/vantori,\n"
    "                        i.e. ~/.local/share/vantori)\n"
    "  --window WxH          window size in pixels (default 1280x720)\n"
    "  --fullscreen          fill the screen\n"
    "  --screenshot FILE     render, save the last frame as a PNG and exit (use with --frames)\n"
    "  --seed N              seed the game's random numbers (repeatable runs)\n"
    "  --verbose             also print log lines on standard error\n"
    "  --help                show this text\n";

struct Options {
    bool headless = false;
    long frames = -1;
    double seconds = -1;
    std::string script, scene, dataDir, screenshot;
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool verbose = false;
    long seed = -1;
};

int usageError(const std::string& what) {
    std::cerr << "vantori: " << what << "\n(try vantori --help)\n";
    return 2;
}

bool parseLong(const char* s, long& out) {
    char* end = nullptr;
    out = std::strtol(s, &end, 10);
    return end && *end == '\0' && end != s;
}

int parseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)what;
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--frames") {
            const char* v = value("N");
            if (!v || !parseLong(v, o.frames) || o.frames < 0) return usageError("--frames needs a whole number of frames");
        } else if (a == "--seconds") {
            const char* v = value("S");
            char* end = nullptr;
            if (v) o.seconds = std::strtod(v, &end);
            if (!v || !end || *end || o.seconds < 0) return usageError("--seconds needs a number of seconds");
        } else if (a == "--seed") {
            const char* v = value("N");
            if (!v || !parseLong(v, o.seed) || o.seed < 0) return usageError("--seed needs a whole number");
        } else if (a == "--script" || a == "--scene" || a == "--data-dir" || a == "--screenshot") {
            const char* v = value("value");
            if (!v || !*v) return usageError(a + " needs a value");
            (a == "--script" ? o.script : a == "--scene" ? o.scene : a == "--data-dir" ? o.dataDir : o.screenshot) = v;
        } else if (a == "--window") {
            const char* v = value("WxH");
            int w = 0, h = 0;
            char x = 0;
            if (!v || std::sscanf(v, "%d%c%d", &w, &x, &h) != 3 || (x != 'x' && x != 'X') || w < 160 || h < 120)
                return usageError("--window needs a size like 1280x720");
            o.width = w;
            o.height = h;
        } else {
            return usageError("unknown option '" + a + "'");
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (int rc = parseArgs(argc, argv, o); rc >= 0) return rc;

    using namespace engine;
    if (!o.dataDir.empty()) Paths::setDataDir(o.dataDir);
    Log::setVerbose(o.verbose);
    Log::setFile(Paths::join(Paths::dataDir(), "vantori.log"));
    Prefs::open(Paths::join(Paths::dataDir(), "prefs.db"));
    if (o.seed >= 0) Random::seed(static_cast<std::uint32_t>(o.seed));
    else if (o.headless || !o.script.empty()) Random::seed(1);  // scripted runs repeat

    // A script runs headless, unless a screenshot of where it ends is asked for.
    bool windowed = !o.headless && (o.script.empty() || !o.screenshot.empty()) && Window::displayAvailable();
    if (!o.screenshot.empty() && !windowed) {
        if (o.headless) return usageError("--screenshot needs a window (drop --headless)");
        std::cerr << "vantori: no display found; cannot take a screenshot\n";
        return 1;
    }
    if (windowed) {
        WindowSettings ws;
        ws.width = o.width;
        ws.height = o.height;
        ws.fullscreen = o.fullscreen;
        ws.vsync = o.screenshot.empty();
        if (!Window::open(ws)) {
            std::cerr << "vantori: the window could not be opened; running headless\n";
            windowed = false;
        }
    }

    app::registerGame(windowed);
    std::string first = o.scene.empty() ? app::firstScene(windowed) : o.scene;
    if (!SceneManager::isRegistered(first)) {
        std::cerr << "vantori: there is no scene named '" << first << "'\n";
        return 2;
    }

    int rc = 0;
    constexpr float kFrame = 1.0f / 60.0f;
    if (!o.script.empty()) {
        app::ScriptRunner runner(std::cout, std::cerr, kFrame);
        app::addGameQueries(runner);
        if (!o.scene.empty()) {
            auto op = SceneManager::loadSceneAsync(first);
            Engine::runUntil([&] { return op->isDone(); }, 3600, kFrame);
        }
        rc = runner.runFile(o.script);
        if (windowed) {
            Window::present();
            if (!Window::saveScreenshot(o.screenshot)) {
                std::cerr << "vantori: could not write " << o.screenshot << "\n";
                rc = rc ? rc : 1;
            }
            Window::close();
        }
    } else if (!windowed) {
        SceneManager::loadSceneAsync(first);
        long frames = o.frames >= 0 ? o.frames : static_cast<long>((o.seconds >= 0 ? o.seconds : 10.0) / kFrame);
        for (long i = 0; i < frames && !Engine::quitRequested(); ++i) Engine::frame(kFrame);
        app::printHeadlessSummary(std::cout);
    } else {
        SceneManager::loadSceneAsync(first);
        auto last = std::chrono::steady_clock::now();
        auto began = last;
        for (long frame = 0; !Engine::quitRequested(); ++frame) {
            if (o.frames >= 0 && frame >= o.frames) break;
            if (!Window::pumpEvents()) break;
            auto now = std::chrono::steady_clock::now();
            float dt = o.screenshot.empty() ? std::chrono::duration<float>(now - last).count() : kFrame;
            last = now;
            if (o.seconds >= 0 && std::chrono::duration<double>(now - began).count() >= o.seconds) break;
            Engine::frame(dt);
            if (Input::getKeyDown(Key::F12)) {
                std::string file = Paths::join(Paths::dataDir(), "screenshot-" + std::to_string(Time::frameCount()) + ".png");
                if (Window::saveScreenshot(file)) Log::info("screenshot saved to " + file);
            }
            Window::present();
        }
        if (!o.screenshot.empty() && !Window::saveScreenshot(o.screenshot)) {
            std::cerr << "vantori: could not write " << o.screenshot << "\n";
            rc = 1;
        }
        Window::close();
    }
    Engine::reset();  // every object's destroy hooks run before the store closes
    Prefs::close();
    return rc;
}
