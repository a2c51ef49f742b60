/*
 * Turns the first enableLoader call into a visible screen and an asynchronous load; the kept
 * operation, load_, doubles as the guard against repeats.
 */
#include "loading/IntroLoader.h"

#include "loading/LoadingProgress.h"

void IntroLoader::awake() {
    if (engine::GameObject* canvas = loaderCanvas.get()) canvas->setActive(false);
}

void IntroLoader::enableLoader() {
    if (load_) return;
    if (engine::GameObject* canvas = loaderCanvas.get()) canvas->setActive(true);
    load_ = engine::SceneManager::loadSceneAsync(nextScene, engine::LoadSceneMode::Single);
    startSequence(showLoadProgress(load_, loadingSlider));
}
