// Screenshots of the ads in a real window (run under Xvfb): the interstitial while it counts
// down and once it can be closed, a rewarded video under way, and the alert when no video is
// ready. Not a test: a tool for looking at what a player sees.
//
//   xvfb-run -a -s "-screen 0 1280x720x24" ads_shots OUTPUT_DIR
#include <cstdio>
#include <string>

#include "content/menu_scenes.h"
#include "content/drive_content.h"
#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/window.h"
#include "services/AdsController.h"
#include "support/window_shots.h"

using namespace engine;
using namespace window_shots;

int main(int argc, char** argv) {
    out = argc > 1 ? argv[1] : ".";
    if (!Window::displayAvailable() || !Window::open({})) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    Paths::setDataDir(out);
    Prefs::open(out + "/prefs.db");
    Prefs::deleteAll();
    Ads::settings().fill = AdFill{};
    Ads::useLocalProvider();
    content::registerMenuScenes();
    content::registerDriveContent();
    SceneManager::loadSceneAsync("Garage");
    seconds(2);

    AdsController::loadAndShowInterstitial(nullptr, "start_game", false);
    seconds(1.5f);
    shot("ad_interstitial_countdown");
    seconds(4.5f);
    shot("ad_interstitial_closable");
    AdsController::loadAndShowInterstitial(nullptr, "start_game", false);  // busy: not shown twice
    Ads::provider().showInterstitial("video", nullptr);
    seconds(0.5f);
    if (GameObject* c = GameObject::find("Ad_Close")) Pointer::press(*c), Pointer::release(0);
    seconds(1.0f);
    AdsController::loadAndShowInterstitial(nullptr, "start_game", false);
    seconds(1.0f);
    shot("ad_interstitial_second_card");
    seconds(5.0f);
    if (GameObject* c = GameObject::find("Ad_Close")) Pointer::press(*c), Pointer::release(0);
    seconds(1.0f);

    AdsController::showRewardedInterstitial([](const std::string& o) { std::printf("rewarded: %s\n", o.c_str()); },
                                            "unknown");
    seconds(6.0f);
    shot("ad_rewarded");
    if (GameObject* s = GameObject::find("Ad_Skip")) Pointer::press(*s), Pointer::release(0);
    seconds(0.2f);
    // Straight after the skip the video is loading again: not ready, so the alert shows.
    AdsController::showRewardedInterstitial([](const std::string& o) { std::printf("rewarded: %s\n", o.c_str()); },
                                            "unknown");
    seconds(1.0f);
    shot("ad_alert");
    seconds(4.5f);
    shot("ad_alert_gone");

    // A free drive from the garage: the ad covers the loading drive, then the drive is there.
    seconds(1.0f);
    for (const char* name : {"Start_Button", "StartGame"})
        if (GameObject* g = GameObject::find(name)) {
            Pointer::press(*g);
            frames(2);
            Pointer::release(0);
            seconds(0.5f);
        }
    seconds(2.0f);
    shot("ad_over_loading_drive");
    seconds(3.0f);
    if (GameObject* c = GameObject::find("Ad_Close")) Pointer::press(*c), Pointer::release(0);
    seconds(0.5f);
    shot("ad_closed_drive");
    Engine::reset();
    Prefs::close();
    Window::close();
    return 0;
}
