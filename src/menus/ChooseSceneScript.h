// The free-drive world choice: the arrows browse the worlds (wrapping both ways) and store the
// shown one as the next drive's world at once; "Day" and "Night" choose the picture and the
// stored mode; "StartGame" sets a free drive, shows the loader, loads "game" and shows the
// "start_game" interstitial; "BackScene" closes the panel.
//
// A stored index outside the list (a damaged store, or a list that shrank) opens the first
// world and is stored again.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/scene.h"

namespace engine {
class Slider;
class Text;
}  // namespace engine

class ChooseSceneScript : public engine::Component {
public:
    struct InitScene {
        std::string sceneName;                  ///< display name
        std::string sceneNameInPlayerSettings;  ///< the world scene to load
        engine::Ref<engine::GameObject> sceneDaySprite, sceneNightSprite;  ///< the pictures
        std::string infoAboutScene;
    };

    // ---- set in the scene ----
    engine::Ref<engine::Text> sceneName, infoAboutScene;
    engine::Ref<engine::GameObject> dayChosen, nightChosen;
    std::vector<InitScene> initScenes;
    /// Shown while the drive loads (the garage's loader).
    engine::Ref<engine::GameObject> loader;
    engine::Ref<engine::Slider> loaderBar;
    /// Called when the panel closes (the garage shows its own controls again).
    std::function<void()> onClosed;

    int currentSceneIndex = 0;
    bool starting = false;
    std::shared_ptr<engine::AsyncOperation> asyncLoad;

    void onEnable() override;
    void update() override;
    /// Shows and stores the world at `index` (wrapped into the list).
    void selectScene(int index);
    void setDayOrNight(const std::string& mode);
    void startGame();
    void back();

private:
    void showPicture();
};
