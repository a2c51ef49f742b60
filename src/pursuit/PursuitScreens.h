// The screens of a pursuit run in the drive scene: the three-light start, the camera flight
// from behind the first police car to the player's car, the level display (level, stars,
// health bar, countdown), the level-passed pop-up and the run-failed pop-up with the run's
// results and the records. The drive controller creates and shows them at the right moments;
// in drives of any other game type each removes itself when it wakes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <array>

#include "drive/PursuitScreenHooks.h"
#include "platform/audio.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/sequence.h"
#include "platform/ui.h"
#include "state/Records.h"

/// The five texts of a records panel on screen.
class RecordsPanel : public engine::Component {
public:
    engine::Ref<engine::Text> level, passedTime, policeCarsCount, passedDistance, earnedMoney;
    void show(const Records& r);
};

/// The three-light start: each light with its sound a second apart, then the start signal,
/// then the camera flight.
class PursuitStartTimerScript : public engine::Component {
public:
    engine::Ref<engine::Image> trafficLight;
    /// The traffic light with one, two and three lamps lit.
    std::vector<std::shared_ptr<engine::Sprite>> lightSprites;
    /// The start signal.
    engine::Ref<engine::GameObject> go;
    /// One sound per light and one for the start.
    std::vector<std::shared_ptr<engine::AudioClip>> sounds;

    void awake() override;
    void start() override;

private:
    engine::Sequence run();
    void play(std::size_t i) const;
};

/// The start's camera: behind the first police car, then a flight to the player's car.
class PursuitCameraAnimationScript : public engine::Component, public PursuitCameraIntro {
public:
    engine::Ref<engine::GameObject> cam;
    engine::Ref<engine::GameObject> target;
    /// The local position of the player's car.
    engine::Vec3 destinationPos;

    /// Seconds of the flight.
    static constexpr float flightSeconds = 0.8f;

    void awake() override;
    /// Puts the camera 10 m to the left of the target and 3 m above it, turned like it.
    void init(engine::Transform& target, engine::Vec3 dest) override;
    /// The flight: the camera's local x to destinationPos.x - 8 over 0.8 s; then the siren,
    /// the drive camera, the controls and the level timer come on and this object goes.
    void cameraAnimation();
    void playAnimation() { cameraAnimation(); }

private:
    engine::Sequence flight();
};

/// The level display during a run.
class PursuitLevelInfoScript : public engine::Component, public PursuitLevelDisplay {
public:
    /// Each with a child showing the earned star.
    std::vector<engine::Ref<engine::Image>> stars;
    engine::Ref<engine::Text> level;
    engine::Ref<engine::Slider> healthSlider;
    /// The top-level sign.
    engine::Ref<engine::GameObject> infiniteLevel;
    engine::Ref<engine::Text> timerMinutesText, timerSecondsText, timerMillisecondsText;
    engine::Ref<engine::GameObject> pause, refresh;

    /// The level display of the running drive (through the drive controller), or nullptr.
    static PursuitLevelInfoScript* current();

    void awake() override;
    void update() override;
    /// The pause and refresh buttons react (true) or not (false).
    void enableButtonsControl(bool flag);
    /// Level number or top-level sign, and the earned stars.
    void uploadStatisticsUI() override;
    void updateHealthBar();

    /// The countdown as the three texts show it: "MM:", "SS:", "HH" (hundredths).
    static std::array<std::string, 3> timerTexts(float seconds);
};

/// Shown at each passed level: the level reached and its bonus; the burst behind it pops.
class PursuitLevelPassedPopUp : public engine::Component {
public:
    engine::Ref<engine::Text> level;
    /// The burst; scaled from 0 to full and back.
    engine::Ref<engine::GameObject> background;
    std::shared_ptr<engine::AudioClip> levelUp;
    /// Optional: the bonus just paid.
    engine::Ref<engine::Text> bonus;

    void awake() override;
    void onEnable() override;

private:
    engine::Sequence show();
};

/// Shown once, when the car is wrecked: the car, this run's results and the records.
class PursuitLevelFailedPopUpScript : public engine::Component, public PursuitFailedPopUp {
public:
    /// This run's results.
    Records currentRecords;
    engine::Ref<RecordsPanel> currentRecordsPanel;
    /// Optional: the stored records of the car and difficulty, after this run.
    engine::Ref<RecordsPanel> bestRecordsPanel;
    /// Holder of the car's picture; hidden when no picture has the car's name.
    engine::Ref<engine::GameObject> carIcon;
    /// Pictures named like the cars (children of carIcon); the selected car's is shown.
    std::vector<engine::Ref<engine::GameObject>> carSprites;

    void awake() override;
    void init() override;
};
