// The traffic world choice: one button per traffic world (each loads its world's scene), the
// one-way high score, the day and night choice ("Day", "Night") and back. A panel of the
// garage; the garage's "Traffic" target opens it (open()).
//
// Decisions:
//  - The high score is shown when the screen is created and again whenever it opens, so a
//    score set by a run is there when the player comes back.
//  - The day or night highlight follows the stored choice whenever the screen opens.
//  - Backing out shows again what open() hid (the garage's own controls).
#pragma once

#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/sequence.h"

namespace engine {
class Button;
class Slider;
class Text;
}  // namespace engine

class ChooseTrafficMenu : public engine::Component {
public:
    /// The one-way high score, a rich text.
    engine::Ref<engine::Text> highScore;
    engine::Ref<engine::Button> backButton;
    /// The highlights of the day and the night choice.
    engine::Ref<engine::GameObject> dayChosen, nightChosen;
    /// The loading screen shown while a world loads, and its bar.
    engine::Ref<engine::GameObject> loader;
    engine::Ref<engine::Slider> loaderBar;
    /// Hidden while the screen is open (the garage's own controls), so their keys rest too.
    std::vector<engine::Ref<engine::GameObject>> hiddenWhileOpen;

    /// "High Score : " and the profile's high score, the number in bold amber.
    static std::string highScoreText();

    /// What the garage's "Traffic" target does: a traffic drive, the garage's car parts no
    /// longer tappable, this screen shown.
    void open();
    /// A world button: a traffic drive in the scene `sceneName`, loaded single.
    void onChooseTrafficScene(const std::string& sceneName);
    void onBack();
    /// Stores "Day" or "Night" and moves the highlight.
    void chooseDayOrNight(const std::string& mode);

    void awake() override;
    void onEnable() override;
    void update() override;

private:
    void showHighScore();
    void showDayOrNight();
    engine::Sequence loadWorld(std::string sceneName);
    bool loading_ = false;
};
