#include "app/game_setup.h"

#include <ostream>

#include "app/script_runner.h"
#include "content/engine_demo.h"
#include "content/drive_content.h"
#include "content/menu_scenes.h"
#include "platform/engine.h"
#include "platform/vehicle.h"
#include "state/PlayerModel.h"
#ifdef VANTORI_HAVE_WINDOW_DEMO
#include "content/window_demo.h"
#endif

namespace app {

using namespace engine;

void registerGame(bool windowed) {
    (void)windowed;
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
}  // namespace

void addGameQueries(ScriptRunner& runner) {
    runner.addQuery("money", [] { return std::to_string(PlayerModel::instance().money()); });
    runner.addCommand("autopilot", autopilot);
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
