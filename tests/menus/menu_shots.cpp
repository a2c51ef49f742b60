// Screenshots of every menu screen in a real window (run under Xvfb): the name prompt, both
// character styles, the garage with its world choice, settings, pursuit and traffic choices and online entry, the drive's
// pause menu and settings, and the online race that finds no opponent. Not a test: a tool for
// looking at what a player sees.
//
//   xvfb-run -a -s "-screen 0 2400x1200x24" menu_shots OUTPUT_DIR [WIDTHxHEIGHT]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "content/drive_content.h"
#include "content/menu_scenes.h"
#include "garage/GaragePlayerScript.h"
#include "garage/MainMenuManager.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/window.h"
#include "state/PlayerModel.h"
#include "support/window_shots.h"

using namespace engine;
using namespace window_shots;

namespace {

void load(const std::string& scene, int settle = 40) {
    auto op = SceneManager::loadSceneAsync(scene);
    for (int i = 0; i < 600 && !op->isDone(); ++i) frame();
    frames(settle);
}
/// A finger on the control `name`: down, two frames, up.
void tap(const std::string& name, int after = 12) {
    GameObject* g = GameObject::find(name);
    if (!g) {
        std::fprintf(stderr, "no control %s\n", name.c_str());
        return;
    }
    Pointer::press(*g, 0);
    frames(2);
    Pointer::release(0);
    frames(after);
}
void waitFor(const std::string& scene) {
    for (int i = 0; i < 1200; ++i) {
        Scene* s = SceneManager::activeScene();
        if (s && s->name() == scene) break;
        frame();
    }
}
/// A mouse click on the screen point of a world position.
void clickWorld(Vec3 world) {
    Camera* cam = Camera::main();
    if (!cam) return;
    Vec3 p = cam->worldToScreenPoint(world);
    Input::setMousePosition({p.x, p.y});
    Input::setMouseButton(0, true);
    frames(2);
    Input::setMouseButton(0, false);
    frames(2);
}

}  // namespace

int main(int argc, char** argv) {
    out = argc > 1 ? argv[1] : ".";
    WindowSettings ws;
    ws.vsync = false;
    if (argc > 2) std::sscanf(argv[2], "%dx%d", &ws.width, &ws.height);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Paths::setDataDir(out + "/data");
    Prefs::open(Paths::join(out, "data/prefs.db"));
    Prefs::deleteAll();
    if (!Window::open(ws)) return 1;
    content::registerMenuScenes();
    content::registerDriveContent();

    load("ChooseCharacter");
    shot("01_name_prompt");
    tap("ContinueButton");
    shot("02_browse");
    tap("LeftArrow");
    shot("03_browse_next");

    Prefs::setString("character_screen_style", "row");
    load("ChooseCharacter");
    shot("04_row");
    if (GameObject* lucia = GameObject::find("Lucia")) clickWorld(lucia->transform().position() + Vec3{0, 1.0f, 0});
    frames(60);
    shot("05_row_tapped");
    Prefs::setString("character_screen_style", "browse");

    load("Garage", 60);
    shot("06_garage");
    // Into the display circle: the car panel, then a car not owned yet with its lock panel.
    Input::setKey(Key::W, true);
    until([] {
        MainMenuManager* hub = MainMenuManager::running();
        GameObject* p = hub ? hub->person.get() : nullptr;
        auto* walker = p ? p->getComponent<GaragePlayerScript>() : nullptr;
        return walker && walker->isInCirlce;
    }, 600);
    frames(10);
    Input::setKey(Key::W, false);
    frames(60);
    shot("06b_garage_car");
    tap("Right_Arrow", 40);
    shot("06c_garage_car_not_owned");
    tap("Left_Arrow", 40);
    tap("Start_Button");
    shot("07_world_choice");
    tap("RightScene");
    tap("Night");
    shot("08_world_choice_night");
    tap("BackScene");
    tap("Garage_Settings");
    shot("09_garage_settings");
    tap("Garage_Settings_Back");
    tap("Police_Pursuit");
    shot("10_pursuit_difficulty");
    tap("Play");
    shot("11_pursuit_start");
    tap("BackPursuit");
    tap("Back");
    tap("Traffic");
    shot("12_traffic_choice");
    tap("BackTraffic");
    tap("Online_Button");
    shot("13_online_bet");
    tap("BackOnline");
    PlayerModel::instance().setMoney(300);
    tap("Online_Button");
    shot("14_online_video");
    tap("BackOnline");
    PlayerModel::instance().setMoney(50000);

    tap("Start_Button");
    tap("Day");
    tap("StartGame", 2);
    waitFor("SanFrancisco");
    frames(240);
    tap("Pause");
    shot("15_pause");
    tap("Settings");
    shot("16_drive_settings");
    tap("Settings_Back");
    tap("ContinueButton");

    load("Garage", 60);
    tap("Online_Button");
    tap("Pay_Money", 2);
    waitFor("game");
    frames(200);
    shot("17_no_opponent");

    Engine::reset();
    Window::close();
    Prefs::close();
    return 0;
}
