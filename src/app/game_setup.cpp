#include "app/game_setup.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ostream>

#include "app/script_runner.h"
#include "content/car_icons.h"
#include "content/engine_demo.h"
#include "content/drive_content.h"
#include "content/menu_scenes.h"
#include "hud/WaypointerScript.h"
#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/settings.h"
#include "platform/window.h"
#include "platform/vehicle.h"
#include "state/PlayerModel.h"
#ifdef VANTORI_HAVE_WINDOW_DEMO
#include "content/window_demo.h"
#endif

namespace app {

using namespace engine;

void configureServices(bool windowed, long seed, const std::string& adsMode) {
    Settings::load(Paths::join(Paths::dataDir(), Settings::defaultFileName));
    if (!adsMode.empty()) Settings::set("ads", adsMode);
    Analytics::setEnabled(Settings::getBool("analytics", true));

    AdSettings& ads = Ads::settings();
    std::string fill = Settings::get("ads", "always");
    if (!AdFill::parse(fill, ads.fill))
        Log::error("settings: ads = '" + fill + "' is not off, always or fill=F; ads are always ready");
    ads.seed = seed >= 0 ? static_cast<std::uint32_t>(seed) : 1u;
    ads.finishByItself = !windowed;
    Ads::useLocalProvider();
}

void registerGame(bool windowed) {
    // The car icons are taken with the window's renderer; headless runs only read them.
    if (windowed) content::setPictureRenderer(&Window::renderPicture);
    content::registerEngineDemoScene();
    content::registerMenuScenes();
    content::registerDriveContent();
#ifdef VANTORI_HAVE_WINDOW_DEMO
    registerWindowDemoScene();
#endif
}

std::string firstScene(bool windowed) {
    // Headless runs without a script show the engine at work; a player starts at the title.
    return windowed ? content::firstSceneName : "EngineDemo";
}

namespace {
/// The computer driver that "autopilot on" put on the player's car.
Ref<AIDriver>& autopilotDriver() {
    static Ref<AIDriver> driver;
    return driver;
}

ScriptRunner::CommandResult autopilot(const std::vector<std::string>& args) {
    if (args.size() != 1 || (args[0] != "on" && args[0] != "off")) return {2, "autopilot takes 'on' or 'off'"};
    CarController* car = VehiclePackage::activePlayerVehicle();
    AIDriver* pilot = autopilotDriver().get();
    if (args[0] == "off") {
        if (pilot) pilot->destroy();
        autopilotDriver().reset();
        if (car) {
            car->externalController = false;
            car->gasInput = car->brakeInput = car->steerInput = car->handbrakeInput = 0;
        }
        return {};
    }
    if (!car) return {1, "autopilot: there is no player car to drive"};
    if (pilot && &pilot->gameObject() == &car->gameObject()) return {};
    WaypointsContainer* route = findObjectOfType<WaypointsContainer>();
    if (!route || route->count() == 0) return {1, "autopilot: this world has no route for the computer driver"};
    AIDriver& driver = car->gameObject().addComponent<AIDriver>();
    driver.waypointsContainer = Ref<WaypointsContainer>(route);
    driver.navigationMode = NavigationMode::FollowWaypoints;
    driver.targetTag.clear();  // it drives the route and hunts nobody
    // From the route's waypoint nearest ahead of the car.
    Vec3 pos = car->transform().position(), fwd = car->transform().forward();
    float best = 1e30f;
    for (int i = 0; i < route->count(); ++i)
        if (GameObject* wp = route->waypoint(i)) {
            Vec3 to = wp->transform().position() - pos;
            float d = to.length() + (Vec3::dot(to, fwd) < 0 ? 1000.0f : 0.0f);
            if (d < best) {
                best = d;
                driver.currentWaypoint = i;
            }
        }
    autopilotDriver() = Ref<AIDriver>(driver);
    return {};
}

/// "fuel LITRES": what is left in the player car's tank, from empty up to its capacity; the car
/// then drives it down as ever (the gauge, the empty tank and its refuel offer follow), so a
/// journey reaches a nearly empty tank without the twenty minutes a full one lasts.
ScriptRunner::CommandResult fuel(const std::vector<std::string>& args) {
    if (args.size() != 1) return {2, "fuel takes the litres left in the tank"};
    const std::string& word = args[0];
    char* end = nullptr;
    errno = 0;
    const double litres = std::strtod(word.c_str(), &end);
    if (word.empty() || end != word.c_str() + word.size() || errno != 0 || !std::isfinite(litres) || litres < 0)
        return {2, "fuel takes a number of litres from 0 up, not '" + word + "'"};
    CarController* car = VehiclePackage::activePlayerVehicle();
    if (!car) return {1, "fuel: there is no player car"};
    if (litres > car->fuelTankCapacity)
        return {2, "fuel: the tank holds " + std::to_string(car->fuelTankCapacity) + " litres, not " + word};
    car->fuelTank = static_cast<float>(litres);
    return {};
}
}  // namespace

void playInWindow(ScriptRunner& runner) {
    runner.setFrameStep([](float seconds) {
        Window::pumpEvents();
        Engine::frame(seconds);
        Window::present();
    });
    runner.setScreenshot([](const std::string& path) { return Window::saveScreenshot(path); });
}

void addGameQueries(ScriptRunner& runner) {
    runner.addQuery("money", [] { return std::to_string(PlayerModel::instance().money()); });
    // Degrees between the direction arrow's heading and the way to its target; -1 while hidden.
    runner.addQuery("waypointer_error", [] {
        auto data = Vantori::WayPointerDataScript::instance();
        Vantori::WaypointerScript* arrow = data ? data->waypointer.get() : nullptr;
        if (!arrow || !arrow->shown()) return std::string("-1");
        const Transform& t = arrow->transform();
        return std::to_string(Vec3::angle(t.rotation() * Vec3::forward(), data->target - t.position()));
    });
    runner.addCommand("autopilot", autopilot);
    runner.addCommand("fuel", fuel);
}

void printHeadlessSummary(std::ostream& out) {
    Scene* s = SceneManager::activeScene();
    out << "vantori (headless): ran " << Time::frameCount() << " frames, " << Time::time()
        << " s of game time in scene '" << (s ? s->name() : std::string("none")) << "'\n";
    int objects = 0;
    if (s)
        for (GameObject* g : s->rootObjects()) {
            (void)g;
            ++objects;
        }
    out << "  " << objects << " objects at the root of the scene; save data in " << Paths::dataDir() << "\n";
}

}  // namespace app
