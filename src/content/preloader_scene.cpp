// "preLoader": a loading screen while "Garage" loads.
#include "content/menu_look.h"
#include "content/menu_scenes.h"
#include "loading/preLoadingScript.h"
#include "platform/engine.h"

namespace content {

using namespace engine;

namespace {

void buildPreLoader() {
    // Sorting order 0 replaces the default 50, as this builder makes no other canvas for the
    // screen to cover.
    look::LoadingScreen loading = look::loadingScreen("PreLoader_UI", "OPENING THE GARAGE", 0);
    GameObject& g = GameObject::create("preLoadingScript");
    // The screen is built first because the script is handed its bar.
    g.addComponent<preLoadingScript>().loadingSlider = *loading.bar;
}

}  // namespace

void registerPreLoaderScene() { SceneManager::registerScene("preLoader", buildPreLoader); }

}  // namespace content
