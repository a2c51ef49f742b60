#include "traffic/TrafficSceneLoader.h"

#include "platform/scene.h"

void TrafficSceneLoader::awake() {
    GameManager::Instance().additiveSceneManager = this;
    engine::Scene* own = gameObject().scene();
    mainSceneName = own ? own->name() : std::string();
    worldSceneName = mainSceneName;
    canStart = true;
}
