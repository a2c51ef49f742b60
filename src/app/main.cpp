// vantori: the game. Opens a window when a display exists, runs headless otherwise.
#include <cctype>
#include <cerrno>
#include <arpa/inet.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "app/game_setup.h"
#include "app/script_runner.h"
#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/vehicle.h"
#include "platform/multiplayer.h"
#include "platform/window.h"

namespace {

const char* kUsage =
    "usage: vantori [options]\n"
    "\n"
    "  --headless            run without a window, at a fixed frame time\n"
    "  --frames N            stop after N frames (0 to 2147483647)\n"
    "  --seconds S           stop after S seconds of game time (headless) or real time\n"
    "  --script FILE         play a scripted journey (see tests/journeys); exit 1 when an\n"
    "                        expectation fails, 2 when the script is malformed\n"
    "  --scene NAME          start in scene NAME instead of the first scene\n"
    "  --data-dir DIR        keep save data and the log in DIR (default: save data in\n"
    "                        $XDG_DATA_HOME/vantori, i.e. ~/.local/share/vantori, the log in\n"
    "                        $XDG_STATE_HOME/vantori, i.e. ~/.local/state/vantori)\n"
    "  --window WxH          window size in pixels (default 1280x720)\n"
    "  --fullscreen          fill the screen\n"
    "  --screenshot FILE     render, save the last frame as a PNG and exit (use with --frames)\n"
    "  --seed N              seed the game's random numbers, 0 to 4294967295 (repeatable runs)\n"
    "  --ads MODE            how often ads are ready: off, always, fill=0.7 (7 in 10),\n"
    "                        optionally with ,fail=0.2 (2 shown in 10 fail to play)\n"
    "                        (default: the 'ads' setting of settings.conf, else always)\n"
    "  --server HOST:PORT    play online on this dedicated room server (else the prefs key\n"
    "                        net_server; with neither, the game hosts in-process)\n"
    "  --host                host a game at start-up: a room server inside this process,\n"
    "                        found by players on the same network\n"
    "  --host-port N         port of the in-process host (default 7350)\n"
    "  --find-hosts          ask for hosts at --discovery-address, print them and exit\n"
    "  --discovery-address A where --find-hosts sends its query, given each time (the local\n"
    "                        network's broadcast address such as 255.255.255.255, or 127.0.0.1\n"
    "                        to look on this machine)\n"
    "  --verbose             also print log lines on standard error\n"
    "  --version             print the game's version\n"
    "  --help                show this text\n";

// Numbers start at -1 and strings start empty to mean "not given". That is how main tells an
// explicit --frames 0 or --seed 0 from a missing option.
struct Options {
    bool headless = false;
    long frames = -1;
    double seconds = -1;
    std::string script, scene, dataDir, screenshot, ads;
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool verbose = false;
    long long seed = -1;
    std::string server, discoveryAddress;
    bool host = false, findHosts = false;
    long hostPort = -1;
};

// The fixed step for headless, scripted and screenshot runs, so that the same number of frames
// gives the same game time however fast the machine is.
constexpr float kFrame = 1.0f / 60.0f;
// A frame count is an int everywhere in the engine: about a year of frames at 60 a second.
constexpr long long kMaxFrames = INT_MAX;
// About 35.8 million seconds. The bound keeps seconds divided by kFrame within a frame count when
// the headless run converts one to the other.
constexpr double kMaxSeconds = static_cast<double>(kMaxFrames) * static_cast<double>(kFrame);

// Returns the exit code 2, so callers can report and leave in one statement. An unknown scene name
// ends with the same code, while failures at run time end with 1.
int usageError(const std::string& what) {
    std::cerr << "vantori: " << what << "\n(try vantori --help)\n";
    return 2;
}

/// A whole number in [min, max], written as digits only (no sign for a non-negative range,
/// no blanks, no fraction, no junk after it); false for anything else, including values that
/// would wrap or saturate.
bool parseWhole(const char* s, long long min, long long max, long long& out) {
    if (!s || !*s) return false;
    const bool negative = *s == '-';
    const char* digits = negative ? s + 1 : s;
    // A minus with nothing after it has no digits, and the loop below would let it through.
    if (!*digits) return false;
    // strtoll itself skips leading blanks and takes a plus sign, so " 5" and "+5" have to be
    // refused here, before it runs.
    for (const char* c = digits; *c; ++c) {
        if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
    }
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number. Without the test, 99999999999999999999 would come back as the largest
    // long long.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s, &end, 10);
    if (errno == ERANGE || !end || *end) return false;
    if (v < min || v > max) return false;
    // Written only on success, so a failed parse leaves the caller's value as it was.
    out = v;
    return true;
}

/// A finite number in [min, max] with nothing after it.
bool parseReal(const char* s, double min, double max, double& out) {
    // strtod skips leading blanks, so they are tested by hand. A null pointer, which is what a
    // missing option value becomes, fails here too.
    if (!s || !*s || std::isspace(static_cast<unsigned char>(*s))) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    // An exponent is accepted, so "1e3" is 1000. "nan" needs the isfinite test, because both range
    // comparisons are false for it.
    if (!end || *end || end == s || errno == ERANGE || !std::isfinite(v) || v < min || v > max) return false;
    out = v;
    return true;
}

/// "WxH" with whole numbers in range and nothing else.
bool parseWindow(const char* s, int& width, int& height) {
    if (!s) return false;
    const std::string text = s;
    // Splits at the first x: "1280x720" gives "1280" and "720". In "1280x720x2" the second part is
    // "720x2", which parseWhole refuses, and "x720" fails on its empty first part.
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    // Both sides are parsed into locals first, so one bad side leaves width and height untouched.
    long long w = 0, h = 0;
    if (!parseWhole(text.substr(0, x).c_str(), 160, 16384, w) || !parseWhole(text.substr(x + 1).c_str(), 120, 16384, h)) {
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Returns -1 when the game should go on, otherwise the exit code: 0 after --help or --version, 2
// after a usage error. Words are handled left to right, so a repeated option keeps its last value
// and nothing after --help is checked.
int parseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Captures i by reference and moves it on, so the loop does not read the value as an
        // option. The next word is taken whatever it looks like. At the end of the line it gives
        // nullptr, which each caller must handle.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)what;
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--version") {
            std::cout << "vantori " << VANTORI_VERSION << "\n";
            return 0;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--host") {
            o.host = true;
        } else if (a == "--find-hosts") {
            o.findHosts = true;
        } else if (a == "--server") {
            const char* v = value("HOST:PORT");
            std::string h;
            std::uint16_t p = 0;
            // The host and port are split only to validate them. The text is kept whole, because
            // the network settings take it as one string.
            if (!v || !engine::Multiplayer::parseHostPort(v, h, p)) return usageError("--server needs HOST:PORT");
            o.server = v;
        } else if (a == "--host-port") {
            const char* v = value("N");
            long long port = 0;
            if (!parseWhole(v, 1, 65535, port)) return usageError("--host-port needs a port number from 1 to 65535");
            o.hostPort = static_cast<long>(port);
        } else if (a == "--discovery-address") {
            const char* v = value("A");
            unsigned char buf[4];
            // inet_pton takes dotted numeric addresses only, so a host name is refused and nothing
            // is looked up. The four bytes it writes are not used further.
            if (!v || ::inet_pton(AF_INET, v, buf) != 1) return usageError("--discovery-address needs an IPv4 address");
            o.discoveryAddress = v;
        } else if (a == "--frames") {
            const char* v = value("N");
            long long n = 0;
            if (!parseWhole(v, 0, kMaxFrames, n)) {
                // v is null when the option came last on the line, and then the message leaves out
                // the "not '...'" part.
                return usageError("--frames needs a whole number of frames from 0 to " + std::to_string(kMaxFrames) +
                                  (v ? ", not '" + std::string(v) + "'" : std::string()));
            }
            o.frames = static_cast<long>(n);
        } else if (a == "--seconds") {
            const char* v = value("S");
            if (!parseReal(v, 0, kMaxSeconds, o.seconds)) {
                return usageError("--seconds needs a number of seconds from 0 to " +
                                  std::to_string(static_cast<long long>(kMaxSeconds)) +
                                  (v ? ", not '" + std::string(v) + "'" : std::string()));
            }
        } else if (a == "--seed") {
            const char* v = value("N");
            // The seed is a long long so that it can hold the full unsigned 32-bit range and still
            // have -1 for "not given".
            if (!parseWhole(v, 0, UINT32_MAX, o.seed)) {
                return usageError("--seed needs a whole number from 0 to " + std::to_string(UINT32_MAX) +
                                  (v ? ", not '" + std::string(v) + "'" : std::string()));
            }
        } else if (a == "--ads") {
            const char* v = value("MODE");
            engine::AdFill fill;
            // Parsed here only to reject a bad mode early. configureServices receives the text,
            // stores it as the "ads" setting and parses it again from there.
            if (!v || !engine::AdFill::parse(v, fill))
                return usageError("--ads needs off, always or fill=F (F from 0 to 1), optionally ,fail=F");
            o.ads = v;
        } else if (a == "--script" || a == "--scene" || a == "--data-dir" || a == "--screenshot") {
            const char* v = value("value");
            // An empty value is refused because main reads an empty string as the option not being
            // given.
            if (!v || !*v) return usageError(a + " needs a value");
            (a == "--script" ? o.script : a == "--scene" ? o.scene : a == "--data-dir" ? o.dataDir : o.screenshot) = v;
        } else if (a == "--window") {
            const char* v = value("WxH");
            if (!parseWindow(v, o.width, o.height)) {
                return usageError("--window needs a size like 1280x720 (160x120 to 16384x16384)" +
                                  (v ? std::string(", not '") + v + "'" : std::string()));
            }
        } else {
            return usageError("unknown option '" + a + "'");
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    // Leaves before any directory, log or store has been touched.
    if (int rc = parseArgs(argc, argv, o); rc >= 0) return rc;

    using namespace engine;
    // Has to come first: the paths of the log, the preferences and the settings below are all
    // built from the data directory.
    if (!o.dataDir.empty()) Paths::setDataDir(o.dataDir);
    Log::setVerbose(o.verbose);
    // A run given its own data directory keeps everything there; the player's log lives in the
    // state directory.
    Log::setFile(Paths::join(o.dataDir.empty() ? Paths::stateDir() : Paths::dataDir(), "vantori.log"));
    // Opened before the network settings, which fall back to a server address saved in the
    // preferences.
    Prefs::open(Paths::join(Paths::dataDir(), "prefs.db"));
    VehiclePackage::install();
    NetworkSettings& net = Multiplayer::settings();
    // The command line wins over the saved preference. When both are empty, server stays empty and
    // the game hosts in-process.
    net.server = !o.server.empty() ? o.server : Prefs::getString(kServerPrefKey, "");
    if (o.hostPort > 0) net.hostPort = static_cast<std::uint16_t>(o.hostPort);
    if (!o.discoveryAddress.empty()) net.discoveryAddress = o.discoveryAddress;
    if (o.findHosts && o.discoveryAddress.empty()) {
        // A query from the command line goes only where the player says, never to a default.
        Prefs::close();
        return usageError("--find-hosts needs --discovery-address A (e.g. 255.255.255.255 for the local network)");
    }
    if (o.findHosts) {
        // The player asked for it: one query to the discovery address, answers for one second.
        auto hosts = Multiplayer::discoverHosts(1000);
        for (const LanHost& h : hosts)
            std::cout << h.address << ":" << h.port << "  " << h.name << "  (" << h.players << " connected)\n";
        if (hosts.empty()) std::cout << "no hosts found at " << net.discoveryAddress << "\n";
        Prefs::close();
        return 0;
    }
    // Runs after the port has been copied into net, and before the window opens, so a port that is
    // taken ends the run with 1 and no window appears.
    if (o.host && !Multiplayer::startHost()) {
        std::cerr << "vantori: cannot host on port " << net.hostPort << " (is it taken?)\n";
        Prefs::close();
        return 1;
    }
    // An explicit seed wins over the fixed seed 1 of headless and scripted runs. Ordinary play in
    // a window is not seeded here.
    if (o.seed >= 0) Random::seed(static_cast<std::uint32_t>(o.seed));
    else if (o.headless || !o.script.empty()) Random::seed(1);  // scripted runs repeat

    // A script plays in a window too when there is a display, at the same fixed frame time.
    bool windowed = !o.headless && Window::displayAvailable();
    // The first argument decides whether ads end by themselves, which they do when it is false. A
    // script in a window without --screenshot therefore passes false, so its ads do not wait for a
    // player.
    app::configureServices(windowed && (o.script.empty() || !o.screenshot.empty()), o.seed, o.ads);
    // Asking for a screenshot together with --headless is a contradiction in the options and ends
    // with 2. A missing display is a condition of the machine and ends with 1.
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
        // Scripted and screenshot runs advance by a fixed step, so waiting for the display would
        // only slow them down.
        ws.vsync = o.screenshot.empty() && o.script.empty();
        // Failure is not fatal. Clearing windowed makes every later choice, from the registered
        // content to the main loop, take the headless path.
        if (!Window::open(ws)) {
            std::cerr << "vantori: the window could not be opened; running headless\n";
            windowed = false;
        }
    }

    // The player's controls apply to their own play; a scripted run keeps the game's keys.
    if (windowed && o.script.empty()) Bindings::load(Paths::join(Paths::configDir(), "controls.conf"));
    // Comes after the window is open, because windowed content takes pictures with the window's
    // renderer, and before the scene name is checked, because this call registers the scenes.
    app::registerGame(windowed);
    // A scripted run gets the headless first scene even in a window. This name is loaded for a
    // script only when --scene was given.
    std::string first = o.scene.empty() ? app::firstScene(windowed && o.script.empty()) : o.scene;
    if (!SceneManager::isRegistered(first)) {
        std::cerr << "vantori: there is no scene named '" << first << "'\n";
        return 2;
    }

    int rc = 0;
    if (!o.script.empty()) {
        app::ScriptRunner runner(std::cout, std::cerr, kFrame);
        app::addGameQueries(runner);
        if (windowed) app::playInWindow(runner);
        if (!o.scene.empty()) {
            auto op = SceneManager::loadSceneAsync(first);
            // Steps until the scene is loaded, so that the first script line already finds it. The
            // limit of 3600 steps is one minute of game time at 60 a second, and the script starts
            // even if it is reached.
            for (int f = 0; f < 3600 && !op->isDone(); ++f) runner.step();
        }
        rc = runner.runFile(o.script);
        if (windowed) {
            if (!o.screenshot.empty()) {
                Window::present();
                if (!Window::saveScreenshot(o.screenshot)) {
                    std::cerr << "vantori: could not write " << o.screenshot << "\n";
                    // Keeps the script's own failure code: a 2 stays 2, and only a 0 becomes 1.
                    rc = rc ? rc : 1;
                }
            }
            Window::close();
        }
    } else if (!windowed) {
        SceneManager::loadSceneAsync(first);
        // Both are bounded when parsed, so the count fits.
        long frames = o.frames >= 0 ? o.frames : static_cast<long>((o.seconds >= 0 ? o.seconds : 10.0) / kFrame);
        for (long i = 0; i < frames && !Engine::quitRequested(); ++i) Engine::frame(kFrame);
        app::printHeadlessSummary(std::cout);
    } else {
        SceneManager::loadSceneAsync(first);
        auto last = std::chrono::steady_clock::now();
        auto began = last;
        for (long frame = 0; !Engine::quitRequested(); ++frame) {
            // Tested before the frame is played, so --frames 0 plays none and --frames 3 plays
            // frames 0, 1 and 2.
            if (o.frames >= 0 && frame >= o.frames) break;
            if (!Window::pumpEvents()) break;
            auto now = std::chrono::steady_clock::now();
            // Play follows the real clock. A screenshot run uses the fixed step, so that --frames
            // 120 shows the scene after two seconds of game time on a slow machine too.
            float dt = o.screenshot.empty() ? std::chrono::duration<float>(now - last).count() : kFrame;
            last = now;
            // Measured on the real clock, even in a screenshot run whose game time moves by fixed
            // steps.
            if (o.seconds >= 0 && std::chrono::duration<double>(now - began).count() >= o.seconds) break;
            Engine::frame(dt);
            // Read after the frame has been played and before it is presented. The frame count in
            // the name gives each picture of a session its own file.
            if (Input::getKeyDown(Key::F12)) {
                std::string file = Paths::join(Paths::dataDir(), "screenshot-" + std::to_string(Time::frameCount()) + ".png");
                if (Window::saveScreenshot(file)) Log::info("screenshot saved to " + file);
            }
            Window::present();
        }
        // A failed save only sets the exit code, so that the shared shutdown below still runs.
        if (!o.screenshot.empty() && !Window::saveScreenshot(o.screenshot)) {
            std::cerr << "vantori: could not write " << o.screenshot << "\n";
            rc = 1;
        }
        Window::close();
    }
    Engine::reset();  // every object's destroy hooks run before the store closes
    // Called without looking at --host, since the game can also host in-process by itself when no
    // server is set.
    Multiplayer::stopHost();
    Prefs::close();
    return rc;
}
