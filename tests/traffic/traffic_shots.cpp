// Screenshots of the traffic mode in a real window (run under Xvfb): the traffic choice in the
// garage, both worlds by day and by night, the traffic up close, a near miss, the crash and
// the results card. Not a test: a tool for looking at what a player sees.
//
//   xvfb-run -a -s "-screen 0 1280x720x24" traffic_shots OUTPUT_DIR
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "content/drive_content.h"
#include "content/menu_scenes.h"
#include "controls/InputManager.h"
#include "platform/engine.h"
#include "platform/traffic.h"
#include "platform/vehicle.h"
#include "platform/window.h"
#include "state/GameManager.h"
#include "state/PlayerModel.h"
#include "traffic/OneWayMode.h"
#include "support/window_shots.h"

using namespace engine;
using namespace window_shots;

namespace {

CarController* car() { return dynamic_cast<CarController*>(GameManager::Instance().torq_CarController.get()); }

void drive(const std::string& world, const std::string& dayOrNight) {
    PlayerModel::instance().setDayAndNightMode(dayOrNight);
    SceneManager::loadSceneAsync(world);
    auto placed = [&] {
        Scene* s = SceneManager::activeScene();
        return s && s->name() == world && car() && car()->isActiveAndEnabled();
    };
    for (int i = 0; i < 900 && !placed(); ++i) frame();
}

}  // namespace

int main(int argc, char** argv) {
    out = argc > 1 ? argv[1] : ".";
    const std::string only = argc > 2 ? argv[2] : "";
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Paths::setDataDir(out + "/data");
    Prefs::open(Paths::join(out, "data/prefs.db"));
    Random::seed(3);
    WindowSettings ws;
    ws.vsync = false;
    if (!Window::open(ws)) return 1;
    content::registerMenuScenes();
    content::registerDriveContent();

    // The garage with its "Traffic" target, then the traffic choice.
    SceneManager::loadSceneAsync("Garage");
    frames(120);
    shot("01_garage");
    InputManager::registerTouch("Traffic");
    frames(20);
    shot("02_traffic_menu");

    struct Run { const char* world; const char* mode; };
    int n = 3;
    for (Run r : {Run{"CoastalHighway", "Day"}, Run{"CoastalHighway", "Night"}, Run{"CityExpressway", "Day"},
                  Run{"CityExpressway", "Night"}}) {
        std::string tag = std::string(r.world) + "_" + r.mode;
        if (!only.empty() && tag.find(only) == std::string::npos) continue;
        drive(r.world, r.mode);
        frames(200);
        char name[80];
        std::snprintf(name, sizeof name, "%02d_%s_start", n++, tag.c_str());
        shot(name);
        Input::setKey(Key::W, true);
        frames(60 * 9);
        std::snprintf(name, sizeof name, "%02d_%s_driving", n++, tag.c_str());
        shot(name);
        // A slow car in the next lane just ahead: passing it close pays a near miss.
        OneWayMode* mode = OneWayMode::Instance();
        if (!mode || !mode->traffic) continue;
        TrafficManager& traffic = *mode->traffic;
        TrafficRoad& road = *traffic.road;
        auto nearestLane = [&] {
            int best = 0;
            for (int k = 1; k < static_cast<int>(road.lanes.size()); ++k)
                if (std::fabs(road.lanes[static_cast<std::size_t>(k)].offset - traffic.playerLateral()) <
                    std::fabs(road.lanes[static_cast<std::size_t>(best)].offset - traffic.playerLateral()))
                    best = k;
            return best;
        };
        int lane = nearestLane();
        int beside = lane > 0 ? lane - 1 : lane + 1;
        traffic.maxCars = traffic.activeCount() + 2;
        traffic.spawnAt(beside, traffic.playerS() + 60, TrafficCarKind::Van, 50);
        // Squeeze past it: the car moves over to a hand's breadth from the lane line.
        if (CarController* c = car()) {
            Vec3 p, f;
            road.frameAt(traffic.playerS(), p, f);
            float target = road.lanes[static_cast<std::size_t>(lane)].offset +
                           (road.lanes[static_cast<std::size_t>(beside)].offset - road.lanes[static_cast<std::size_t>(lane)].offset) * 0.22f;
            Vec3 right = Vec3::cross(Vec3::up(), f).normalized();
            c->transform().setPosition(c->transform().position() + right * (target - traffic.playerLateral()));
        }
        for (int i = 0; i < 60 * 8; ++i) {
            frame();
            if (mode->score.nearMisses() > 0) break;
        }
        frames(6);
        std::snprintf(name, sizeof name, "%02d_%s_near_miss", n++, tag.c_str());
        shot(name);
        // Then a slow truck in the car's own lane: the crash and the results card.
        traffic.maxCars = traffic.activeCount() + 1;
        traffic.spawnAt(nearestLane(), traffic.playerS() + 50, TrafficCarKind::BoxTruck, 40);
        for (int i = 0; i < 60 * 10 && !mode->score.ended(); ++i) frame();
        frames(20);
        std::snprintf(name, sizeof name, "%02d_%s_crash", n++, tag.c_str());
        shot(name);
        for (int i = 0; i < 60 * 4 && !mode->resultsShown(); ++i) frame();
        Input::setKey(Key::W, false);
        Input::setKey(Key::D, false);
        frames(10);
        std::snprintf(name, sizeof name, "%02d_%s_results", n++, tag.c_str());
        shot(name);
    }

    Engine::reset();
    Window::close();
    Prefs::close();
    return taken > 0 ? 0 : 1;
}
