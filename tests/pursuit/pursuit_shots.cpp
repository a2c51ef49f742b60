// Screenshots of a pursuit in a real window (run under Xvfb): the difficulty screen, the start
// screen, the start lights, the camera flight, the chase with its HUD, a passed level, the
// failed pop-up. Not a test: a tool for looking at what a player sees.
//
//   xvfb-run -a -s "-screen 0 1280x720x24" pursuit_shots OUTPUT_DIR [Easy|Medium|Hard] [WIDTHxHEIGHT]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "content/drive_content.h"
#include "content/menu_scenes.h"
#include "controls/InputManager.h"
#include "platform/engine.h"
#include "platform/vehicle.h"
#include "platform/window.h"
#include "pursuit/PolicePursuitManager.h"
#include "state/GameManager.h"
#include "state/PlayerModel.h"
#include "support/window_shots.h"

using namespace engine;
using namespace window_shots;

namespace {

void press(const std::string& name) {
    InputManager::registerTouch(name);
    frames(2);
}

}  // namespace

int main(int argc, char** argv) {
    out = argc > 1 ? argv[1] : ".";
    std::string type = argc > 2 ? argv[2] : "Easy";
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Paths::setDataDir(out + "/data");
    Prefs::open(Paths::join(out, "data/prefs.db"));
    WindowSettings ws;
    ws.vsync = false;
    if (argc > 3) std::sscanf(argv[3], "%dx%d", &ws.width, &ws.height);
    if (!Window::open(ws)) return 1;
    content::registerMenuScenes();
    content::registerDriveContent();

    SceneManager::loadSceneAsync("Garage");
    until([] { Scene* s = SceneManager::activeScene(); return s && s->name() == "Garage"; }, 600);
    frames(60);
    shot("p01_garage");
    press("Police_Pursuit");
    press(type == "Hard" ? "HardMode" : type == "Medium" ? "MediumMode" : "EasyMode");
    frames(10);
    shot("p02_difficulty");
    press("Play");
    frames(10);
    shot("p03_start_screen");
    // A finger on the start button for a moment, and off again.
    if (GameObject* start = GameObject::find("Start_Pursuit")) {
        Pointer::press(*start, 0);
        frames(3);
        Pointer::release(0);
    }
    until([] { Scene* s = SceneManager::activeScene(); return s && s->name() != "Garage" && s->name() != "game"; }, 900);
    until([] { GameObject* g = GameObject::find("Traffic_Light"); return g && g->activeInHierarchy(); }, 900);
    frames(70);
    shot("p04_lights");
    frames(185);
    shot("p05_go");
    frames(30);
    shot("p06_flight");
    until([] { return GameManager::Instance().pursuitLevelTimer; }, 300);
    // The computer drives the player's car round the loop.
    if (CarController* car = VehiclePackage::activePlayerVehicle()) {
        auto& ai = car->gameObject().addComponent<AIDriver>();
        ai.waypointsContainer = Ref<WaypointsContainer>(findObjectOfType<WaypointsContainer>());
        ai.targetTag.clear();
        ai.currentWaypoint = 4;
    }
    frames(400);
    shot("p07_chase");
    // A police car from the side, its light bar flashing.
    if (GameObject* holder = GameObject::find("PoliceHolder"))
        if (Transform* first = holder->transform().child(0))
            if (GameObject* cam = GameObject::find("Main Camera")) {
                auto* follow = cam->getComponent<FollowCamera>();
                if (follow) follow->setEnabled(false);
                Time::setTimeScale(0.25f);
                Vec3 p = first->position();
                cam->transform().setPosition(p + first->right() * 6.5f + Vec3{0, 2.0f, 0} + first->forward() * 2.0f);
                cam->transform().lookAt(p + Vec3{0, 0.8f, 0});
                frames(3);
                shot("p07b_police_car");
                frames(4);
                shot("p07c_police_car");
                Time::setTimeScale(1);
                if (follow) follow->setEnabled(true);
            }
    PolicePursuitManager::Instance().timerTime = 0.01f;
    frames(12);
    shot("p08_passed_grow");
    frames(40);
    shot("p09_passed");
    frames(600);
    shot("p10_chase_level1");
    PolicePursuitManager::Instance().carHealth = 0;
    frames(60);
    shot("p11_failed");
    until([] { Scene* s = SceneManager::activeScene(); return s && s->name() == "Garage"; }, 900);
    until([] { GameObject* g = GameObject::find("PolicePursuitStart"); return g != nullptr; }, 600);
    frames(30);
    shot("p12_back_in_garage");

    Engine::reset();
    Window::close();
    Prefs::close();
    return 0;
}
