// Screenshots of contracts in a real window (run under Xvfb): the zones from the start, the
// list, the not-enough-money pop-up, the arrow on the way, the finished and failed pages, the
// hills' zones. Not a test: a tool for looking at what a player sees.
//
//   xvfb-run -a -s "-screen 0 2340x1080x24" contract_shots OUTPUT_DIR [WIDTHxHEIGHT]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "content/drive_content.h"
#include "content/menu_scenes.h"
#include "controls/Controls.h"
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
bool active(const char* name) {
    GameObject* g = GameObject::find(name);
    return g && g->activeInHierarchy();
}
void press(const std::string& name) {
    InputManager::registerTouch(name);
    frames(2);
}

void drive(const std::string& world) {
    Time::setTimeScale(1);  // as the pause menu's ways out of a drive leave it
    GameManager::Instance().gameType = Enums::GameType::Local;
    GameManager::Instance().choosedSceneName = world;
    PlayerModel::instance().setSavedPositionSceneName(world);
    SceneManager::loadSceneAsync("game");
    auto placed = [&] {
        Scene* s = SceneManager::activeScene();
        return s && s->name() == world && car() && car()->isActiveAndEnabled();
    };
    for (int i = 0; i < 900 && !placed(); ++i) frame();
    frames(330);  // past the ready count and the key hint
}

void holdUntil(Key k, const char* object, int maxFrames) {
    Input::setKey(k, true);
    for (int i = 0; i < maxFrames && !active(object); ++i) frame();
    Input::setKey(k, false);
}

}  // namespace

int main(int argc, char** argv) {
    out = argc > 1 ? argv[1] : ".";
    // The deadline runs on the wall clock; the clock here moves with the frames, as a player's
    // would at 60 frames a second, however slowly this window draws.
    beforeFrame = [] { Time::advanceWallClock(std::chrono::milliseconds(17)); };
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Paths::setDataDir(out + "/data");
    Prefs::open(Paths::join(out, "data/prefs.db"));
    WindowSettings ws;
    ws.vsync = false;
    if (argc > 2) std::sscanf(argv[2], "%dx%d", &ws.width, &ws.height);
    if (!Window::open(ws)) return 1;
    Time::setWallClockOverride(Time::WallClock::now());
    content::registerMenuScenes();
    content::registerDriveContent();

    drive("ModernCity");
    shot("01_city_zones_from_start");
    holdUntil(Key::S, "Contracts_Page", 300);
    frames(5);
    shot("02_list_page");
    PlayerModel::instance().setMoney(300);
    press(std::string(Controls::ContractRow) + "3");
    shot("03_not_enough_money");
    PlayerModel::instance().setMoney(50000);
    frames(200);
    press(std::string(Controls::ContractRow) + "3");
    frames(40);
    shot("04_arrow_at_start");
    Input::setKey(Key::W, true);
    for (int i = 0; i < 900 && car() && car()->transform().position().z < -20; ++i) frame();
    Input::setKey(Key::W, false);
    frames(20);
    shot("05_arrow_on_the_way");
    holdUntil(Key::W, "Contract_Finished", 1200);
    frames(5);
    shot("06_finished_page");
    press(Controls::GetReward);
    frames(5);
    shot("07_list_at_destination");
    press(std::string(Controls::ContractRow) + "1");
    Time::advanceWallClock(std::chrono::seconds(120));
    frames(30);
    shot("08_failed_page");
    press(Controls::HideFailedPage);
    press(Controls::CloseContracts);  // the car still stands in the market's zone

    drive("SanFrancisco");
    shot("09_hills_zones");
    // Right, along the waterfront, into the ferry landing's zone.
    holdUntil(Key::D, "Contracts_Page", 25);
    holdUntil(Key::W, "Contracts_Page", 400);
    frames(5);
    shot("10_hills_ferry_list");

    Engine::reset();
    Window::close();
    Prefs::close();
    return taken == 10 ? 0 : 1;
}
