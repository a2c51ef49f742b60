/*
 * Starts the scene load and shares its operation with a sequence that moves the bar each frame.
 */
#include "loading/preLoadingScript.h"

#include "loading/LoadingProgress.h"

void preLoadingScript::start() {
    auto op = engine::SceneManager::loadSceneAsync(nextScene, engine::LoadSceneMode::Single);
    startSequence(showLoadProgress(op, loadingSlider));
}
