// The two pursuit screens of the garage: the difficulty (Easy, Medium, Hard) and the start
// (the car's picture, its records on the chosen difficulty, the held "Start_Pursuit").
//
// The garage opens the difficulty screen with ChoosePolicePursuitTypeScript::openFromGarage()
// (its "Police_Pursuit" control); after a pursuit it opens the start screen again with
// ChoosePolicePursuitMode::openAfterPursuit(). The screens themselves are built by the
// content's pursuit menu builder, inactive, and register themselves there.
#pragma once

#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/ui.h"
#include "state/Records.h"

class RecordsPanel;

class ChoosePolicePursuitTypeScript : public engine::Component {
public:
    engine::Ref<engine::Text> carName;
    /// One picture per difficulty, indexed by Enums::PursuitType; the chosen one is shown.
    std::vector<engine::Ref<engine::GameObject>> sceneSprites;
    engine::Color unslectedColor{0.10f, 0.16f, 0.22f, 0.9f};
    engine::Color slectedColor{0.95f, 0.62f, 0.10f, 1};
    engine::Ref<engine::Image> easyChoosed, mediumChoosed, hardChoosed;
    /// The start screen, shown by "Play".
    engine::Ref<engine::GameObject> choosePolicePursuitCanvas;
    /// The garage's own controls (the mode bar, the driver, settings and no-ads buttons), hidden
    /// while a pursuit screen is open, so their keys rest too.
    std::vector<engine::Ref<engine::GameObject>> roomControls;

    /// The screen the content built (its object), or nullptr.
    static engine::Ref<engine::GameObject>& screen();
    /// "Police_Pursuit": blockRaycast on, buttonPressed off, the screen shown.
    static void openFromGarage();

    void onEnable() override;
    void update() override;
    void onBack();

private:
    void showChoice();
};

class ChoosePolicePursuitMode : public engine::Component {
public:
    /// Pictures named like the cars; the selected car's (or the first) is shown.
    std::vector<engine::Ref<engine::GameObject>> cars;
    engine::Ref<engine::GameObject> carLogo;
    Records currentRecords;
    engine::Ref<RecordsPanel> currentRecordsPanel;
    engine::Ref<engine::Text> difficultyText;
    /// The difficulty screen, shown again by back.
    engine::Ref<engine::GameObject> choosePolicePursuitTypeCanvas;
    std::vector<engine::Ref<engine::GameObject>> roomControls;
    engine::Ref<engine::GameObject> loader;
    engine::Ref<engine::Slider> loaderBar;

    static engine::Ref<engine::GameObject>& screen();
    /// Straight after a pursuit: the start screen again.
    static void openAfterPursuit();

    void onEnable() override;
    void update() override;
    void onBack();
};
