// Screenshots of a drive in a real window (run under Xvfb): the loading screen, the HUD, a
// jump, the pause menu, the hills at sunset, the steering choices. Not a test: a tool for
// looking at what a player sees.
//
//   xvfb-run -a -s "-screen 0 1280x720x24" drive_shots OUTPUT_DIR
#include <cstdio>
#include <cstdlib>
#include <string>

#include "content/drive_content.h"
#include "content/menu_scenes.h"
#include "controls/InputManager.h"
#include "platform/engine.h"
#include "platform/vehicle.h"
#include "platform/window.h"
#include "state/GameManager.h"
#include "state/PlayerModel.h"
#include "support/window_shots.h"

using namespace engine;
using namespace window_shots;

namespace {

CarController* car() { return dynamic_cast<CarController*>(GameManager::Instance().torq_CarController.get()); }

void startDrive(const std::string& world) {
    GameManager::Instance().gameType = Enums::GameType::Local;
    GameManager::Instance().choosedSceneName = world;
    PlayerModel::instance().setSavedPositionSceneName(world);
    SceneManager::loadSceneAsync("game");
}

void waitForCar(const std::string& world) {
    auto placed = [&] {
        Scene* s = SceneManager::activeScene();
        return s && s->name() == world && car() && car()->isActiveAndEnabled();
    };
    for (int i = 0; i < 900 && !placed(); ++i) frame();
}

}  // namespace

int main(int argc, char** argv) {
    out = argc > 1 ? argv[1] : ".";
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Paths::setDataDir(out + "/data");
    Prefs::open(Paths::join(out, "data/prefs.db"));
    WindowSettings ws;
    ws.vsync = false;
    if (!Window::open(ws)) return 1;
    content::registerMenuScenes();
    content::registerDriveContent();

    // The city: loading, the HUD at the start, the kicker jump, the pause menu.
    startDrive("ModernCity");
    frames(26);
    shot("01_loading");
    waitForCar("ModernCity");
    frames(200);
    shot("02_hud_start");
    Input::setKey(Key::W, true);
    for (int i = 0; i < 600; ++i) {
        frame();
        if (car() && car()->transform().position().y > 1.6f && car()->transform().position().z > -90) break;
    }
    frames(6);
    shot("03_jump");
    Input::setKey(Key::W, false);
    frames(180);
    InputManager::registerTouch("FrontLights");
    InputManager::registerTouch("Pause");
    frames(3);
    shot("04_pause");
    InputManager::registerTouch("ContinueButton");
    InputManager::registerTouch("Wheel");
    frames(10);
    InputManager::registerTouch("Switch Camera");
    Input::setKey(Key::W, true);
    frames(120);
    Input::setKey(Key::W, false);
    shot("05_wheel_far_camera");

    // The hills at sunset: up the first climb, over the crest.
    InputManager::registerTouch("LR");
    frames(2);
    startDrive("SanFrancisco");
    waitForCar("SanFrancisco");
    frames(170);
    shot("06_hills_start");
    Input::setKey(Key::W, true);
    for (int i = 0; i < 900; ++i) {
        frame();
        if (car() && car()->transform().position().z > 52) break;
    }
    frames(10);
    shot("07_hills_crest");
    frames(200);
    shot("08_hills_terrace");
    Input::setKey(Key::W, false);

    // Every car, side by side at the city's start.
    startDrive("ModernCity");
    waitForCar("ModernCity");
    frames(10);
    float x = -13;
    for (const std::string& name : content::drive::carAssetNames()) {
        GameObject* g = instantiate("Vehicles/" + name, {x, 0.05f, -128}, Quat::euler(0, 200, 0));
        if (g) g->setActive(true);
        x += 5.2f;
    }
    if (GameObject* cam = GameObject::find("Main Camera")) {
        if (auto* follow = cam->getComponent<FollowCamera>()) follow->setEnabled(false);
        cam->transform().setPosition({-4, 3.2f, -116});
        cam->transform().lookAt({0, 0.6f, -128});
    }
    frames(60);
    shot("09_cars");

    Engine::reset();
    Window::close();
    Prefs::close();
    return taken == 9 ? 0 : 1;
}
