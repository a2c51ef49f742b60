#include "app/game_setup.h"

#include <ostream>

#include "app/script_runner.h"
#include "content/engine_demo.h"
#include "content/drive_content.h"
#include "content/menu_scenes.h"
#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/settings.h"
#include "platform/window.h"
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
