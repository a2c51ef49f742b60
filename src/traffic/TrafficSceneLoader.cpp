/*
 * Registers itself with GameManager, gives its own scene's name as main and world, and allows the
 * start.
 */
#include "traffic/TrafficSceneLoader.h"

#include "platform/scene.h"

void TrafficSceneLoader::awake() {
    GameManager::Instance().additiveSceneManager = this;
    engine::Scene* own = gameObject().scene();
    const std::string name = own ? own->name() : std::string();
    mainSceneName = name;
    worldSceneName = name;
    canStart = true;
}
