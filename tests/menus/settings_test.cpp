// The settings panels: each setting reaches the profile and the game, and comes back after a
// restart; the quality classes set the renderer's levels.
#include <gtest/gtest.h>

#include <string>

#include "garage/MainMenuManager.h"
#include "hud/GameMenuManager.h"
#include "menus/GameSettings.h"
#include "menus/IgnoreUiRaycastWhenInactive.h"
#include "menus/SettingsPanel.h"
#include "menus/SettingsPanelScript.h"
#include "menus_fixture.h"
#include "platform/audio.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "services/AdsController.h"
#include "state/CarData.h"
#include "state/GameManager.h"
#include "state/PlayerModel.h"
#include "state/TimerUtil.h"

namespace {

using namespace engine;
using menus_test::MenusTest;

// Builds the drive's settings over a bare car and the garage's settings over its quality buttons,
// changes a control, and checks both the stored profile and the live result: car flags, drive
// layout, speed text, audio or renderer level. Engine::reset() plays a restart in which objects go
// and preferences stay, so a second build() shows what was really stored. Panels are switched on
// only after their fields are wired. The buttons write their names into the fixture's `clicked`,
// which reveals what a panel selects on opening; loops must clear it themselves because the reset
// does not.
class DriveSettingsTest : public MenusTest {
protected:
    // The pointers lead to objects of the running engine and are of no use after Engine::reset(),
    // so tests that play a restart take a new Panel from build().
    struct Panel {
        SettingsPanelScript* script = nullptr;
        CarController* car = nullptr;
        GameMenuManager* menu = nullptr;
        std::string clicked;
    };
    /// The drive's settings over a car and the in-game menu's speed texts. Every button notes
    /// its name in `clicked` when clicked (by code or by a touch).
    Panel build() {
        Panel p;
        GameObject& carObject = GameObject::create("Car");
        p.car = &carObject.addComponent<CarController>();
        // The panel is never handed the car directly. It reaches it through GameManager, so this
        // has to be set before the panel opens.
        GameManager::Instance().torq_CarController = Ref<Component>(p.car);
        GameObject& menuObject = GameObject::create("GameUI");
        menuObject.setActive(false);
        p.menu = &menuObject.addComponent<GameMenuManager>();
        p.menu->kmOrMiPerhour = GameObject::create("KmOrMi").addComponent<Text>();
        GameObject& panel = GameObject::create("SettingsPanel");
        panel.setActive(false);
        auto& s = panel.addComponent<SettingsPanelScript>();
        auto button = [&](const char* name) {
            Button& b = GameObject::create(name).addComponent<Button>();
            // The space after each name keeps the entries apart, so the order of clicks can be
            // compared as one string such as "LR Km ". `name` is a bare pointer, which is fine for
            // the string literals passed here.
            b.onClick.addPersistentListener([this, name] { clicked += std::string(name) + " "; });
            return Ref<Button>(&b);
        };
        s.KmButton = button("Km");
        s.MileButton = button("Mile");
        s.LRButton = button("LR");
        s.GyroButton = button("Gyroscope");
        s.WheelButton = button("Wheel");
        auto toggle = [&](const char* name) { return Ref<Toggle>(&GameObject::create(name).addComponent<Toggle>()); };
        auto text = [&](const char* name) { return Ref<Text>(&GameObject::create(name).addComponent<Text>()); };
        s.AbsToggle = toggle("Abs");
        s.TcToggle = toggle("Tc");
        s.EspToggle = toggle("Esp");
        s.ShToggle = toggle("Sh");
        s.absOnOff = text("AbsText");
        s.tcOnOff = text("TcText");
        s.espOnOff = text("EspText");
        s.shOnOff = text("ShText");
        s.soundToggle = toggle("Sound");
        Slider& slider = GameObject::create("Balance").addComponent<Slider>();
        // The range covers the three drive layouts, one at each of the whole positions 0, 1 and 2.
        slider.setMinValue(0);
        slider.setMaxValue(2);
        s.engineBalanceSlider = slider;
        // The menu goes live before the panel, so it is already there when the opening panel
        // selects a speed unit.
        menuObject.setActive(true);
        panel.setActive(true);
        frames(1);
        p.script = &s;
        return p;
    }
    std::string clicked;
};

TEST_F(DriveSettingsTest, NothingStoredSelectsButtonsAndKmPerHour) {
    Panel p = build();
    // The control type is selected before the speed unit, so the order within the string matters
    // too.
    EXPECT_EQ(clicked, "LR Km ");
    EXPECT_TRUE(p.script->AbsToggle->isOn());
    EXPECT_EQ(p.script->absOnOff->text(), "ON");
    // This toggle means "sound off", so false is the audible state.
    EXPECT_FALSE(p.script->soundToggle->isOn());
}

TEST_F(DriveSettingsTest, StoredValuesSelectTheirButtonsAndOthersSelectNone) {
    struct Case {
        const char* type;
        int unit;
        const char* clicked;
    };
    // The last row holds a control type and a unit that no button stands for, and the panel must
    // then click nothing instead of falling back to a default.
    const Case cases[] = {{"Wheel", 1, "Wheel Mile "}, {"Gyroscope", 0, "Gyroscope Km "}, {"Tilt", 7, ""}};
    for (const Case& c : cases) {
        Engine::reset();
        clicked.clear();
        // Both values are written after the reset and before build(), because the panel reads them
        // as it opens.
        Prefs::setString(PlayerModel::Keys::controlType.key, c.type);
        Prefs::setInt(PlayerModel::Keys::kmMile.key, c.unit);
        build();
        EXPECT_EQ(clicked, c.clicked) << c.type << " " << c.unit;
    }
}

TEST_F(DriveSettingsTest, EachAidToggleReachesTheCarTheProfileAndItsLabel) {
    // Pointers to members let one loop cover all four aids: each row names the toggle, the label,
    // the car's flag and the stored key that belong together.
    struct Case {
        const char* name;
        Ref<Toggle> SettingsPanelScript::*toggle;
        Ref<Text> SettingsPanelScript::*label;
        bool CarController::*flag;
        const Pref<bool>* key;
    };
    const Case cases[] = {
        {"ABS", &SettingsPanelScript::AbsToggle, &SettingsPanelScript::absOnOff, &CarController::ABS, &PlayerModel::Keys::absOn},
        {"TCS", &SettingsPanelScript::TcToggle, &SettingsPanelScript::tcOnOff, &CarController::TCS, &PlayerModel::Keys::tcsOn},
        {"ESP", &SettingsPanelScript::EspToggle, &SettingsPanelScript::espOnOff, &CarController::ESP, &PlayerModel::Keys::espOn},
        {"steering", &SettingsPanelScript::ShToggle, &SettingsPanelScript::shOnOff, &CarController::steeringHelper,
         &PlayerModel::Keys::steeringAssistOn},
    };
    for (const Case& c : cases) {
        Engine::reset();
        Panel p = build();
        Toggle& t = *(p.script->*(c.toggle));
        t.setIsOn(false);
        EXPECT_FALSE(p.car->*(c.flag)) << c.name;
        EXPECT_FALSE(c.key->get()) << c.name;
        EXPECT_EQ((p.script->*(c.label))->text(), "OFF") << c.name;
        int others = 0;
        // Counts the aids still on over all four rows. They start switched on, so turning one off
        // leaves 4 - 1 = 3; a toggle wired to a second flag would give 2.
        for (const Case& o : cases) others += (p.car->*(o.flag)) ? 1 : 0;
        EXPECT_EQ(others, 3) << "only " << c.name << " changed";

        // After a restart: the toggle shows the stored value and a new car drives with it.
        Engine::reset();
        Panel again = build();
        EXPECT_FALSE((again.script->*(c.toggle))->isOn()) << c.name;
        EXPECT_EQ((again.script->*(c.label))->text(), "OFF");
        // This car is not the one registered with GameManager, so only applyStoredAids() can have
        // given it the stored value.
        CarController& fresh = GameObject::create("Fresh").addComponent<CarController>();
        SettingsPanelScript::applyStoredAids(fresh);
        EXPECT_FALSE(fresh.*(c.flag)) << c.name;
        (again.script->*(c.toggle))->setIsOn(true);
        // Switching the aid back on must again reach both the store and the panel's own car, which
        // shows that the toggle works in both directions after a restart.
        EXPECT_TRUE(c.key->get());
        EXPECT_TRUE(again.car->*(c.flag));
    }
}

TEST_F(DriveSettingsTest, SpeedUnitTouchesSetTheMenuAndTheProfile) {
    Panel p = build();
    press("Mile");
    // The factor turns kilometres into miles, so a speed of 100 km/h is shown as about 62.
    EXPECT_FLOAT_EQ(p.menu->speedMultiplayer, 0.621371f);
    EXPECT_EQ(p.menu->kmOrMiPerhour->text(), "Ml/h");
    EXPECT_EQ(PlayerModel::instance().KmMile(), 1);
    press("Km");
    // Going back to kilometres must restore the factor to 1 and not multiply the old one again.
    EXPECT_FLOAT_EQ(p.menu->speedMultiplayer, 1.0f);
    EXPECT_EQ(p.menu->kmOrMiPerhour->text(), "Km/h");
    EXPECT_EQ(PlayerModel::instance().KmMile(), 0);
}

TEST_F(DriveSettingsTest, SoundIsStoredAndFollowsThePause) {
    Panel p = build();
    p.script->soundToggle->setIsOn(true);
    EXPECT_TRUE(PlayerModel::instance().soundOFF());
    EXPECT_TRUE(Audio::paused());
    p.script->soundToggle->setIsOn(false);
    EXPECT_FALSE(Audio::paused());
    TimerUtil::pause();
    // The mute is chosen during a pause, so only the profile is checked here. What the audio does
    // with it shows after the release.
    p.script->soundToggle->setIsOn(true);
    EXPECT_TRUE(PlayerModel::instance().soundOFF());
    TimerUtil::release();
    EXPECT_TRUE(Audio::paused()) << "the release puts the stored mute on the audio";
    // The opposite case: with the mute off, a pause and its release must leave the audio running,
    // so the release follows the stored choice and does not always silence.
    p.script->soundToggle->setIsOn(false);
    TimerUtil::pause();
    TimerUtil::release();
    EXPECT_FALSE(Audio::paused());
}

TEST_F(DriveSettingsTest, EngineBalanceSetsTheLayoutOnlyAtWholeSteps) {
    GameManager::Instance().setCarDataHolder(std::make_shared<CarData>());
    GameManager::Instance().carDataHolder()->carName = "Test Car";
    struct Case {
        float position;
        int layout;
    };
    // The order matters for the last row. 1.5 is no whole step, so the layout stays at the FWD set
    // by position 2 just before, while the stored position still becomes 1.5.
    const Case cases[] = {{0, static_cast<int>(WheelType::RWD)}, {1, static_cast<int>(WheelType::AWD)},
                          {2, static_cast<int>(WheelType::FWD)}, {1.5f, static_cast<int>(WheelType::FWD)}};
    Panel p = build();
    for (const Case& c : cases) {
        // The event is invoked directly with the position, so the handler runs for each row
        // without a drag being played.
        p.script->engineBalanceSlider->onValueChanged.invoke(c.position);
        EXPECT_EQ(p.car->_wheelTypeChoise, c.layout) << c.position;
        EXPECT_FLOAT_EQ(GameManager::Instance().carDataHolder()->getCarSettingsSliderValue(Enums::Sliders::EngineBalance),
                        c.position);
    }
    Engine::reset();
    GameManager::Instance().setCarDataHolder(std::make_shared<CarData>());
    // The new CarData shares only its name with the earlier one, so the name is what leads back to
    // the stored slider position.
    GameManager::Instance().carDataHolder()->carName = "Test Car";
    Panel again = build();
    // 1.5 was the last position in the loop, and it comes back as it was, not rounded to a whole
    // step.
    EXPECT_FLOAT_EQ(again.script->engineBalanceSlider->value(), 1.5f) << "the slider shows the stored position";
}

// ---- garage --------------------------------------------------------------------------------------------------

class GarageSettingsTest : public MenusTest {
protected:
    SettingsPanel& build() {
        GameObject& panel = GameObject::create("SettingsPanel");
        panel.setActive(false);
        auto& s = panel.addComponent<SettingsPanel>();
        auto button = [&](const char* name) {
            Button& b = GameObject::create(name).addComponent<Button>();
            b.onClick.addPersistentListener([this, name] { clicked += std::string(name) + " "; });
            return Ref<Button>(&b);
        };
        s.low = button("LowQuality");
        s.medium = button("MediumQuality");
        s.high = button("HighQuality");
        s.soundToggle = GameObject::create("Sound").addComponent<Toggle>();
        panel.setActive(true);
        frames(1);
        return s;
    }
    std::string clicked;
};

TEST_F(GarageSettingsTest, QualityTouchesApplyTheRendererLevelAndStoreIt) {
    struct Case {
        const char* touch;
        int level;
        Enums::Quality stored;
    };
    // The stored quality and the renderer level are separate values that are checked separately.
    // Each row asks for another level than the row before, so a touch that did nothing would be
    // noticed.
    const Case cases[] = {{"LowQuality", 0, Enums::Quality::Low},
                          {"HighQuality", 3, Enums::Quality::High},
                          {"MediumQuality", 2, Enums::Quality::Medium}};
    build();
    for (const Case& c : cases) {
        press(c.touch);
        EXPECT_EQ(QualitySettings::qualityLevel(), c.level) << c.touch;
        EXPECT_EQ(PlayerModel::instance().Quality(), c.stored) << c.touch;
        EXPECT_EQ(GameManager::Instance().gameQuality, c.stored) << c.touch;
    }
}

TEST_F(GarageSettingsTest, TheStoredQualityShowsItsButtonAfterARestart) {
    struct Case {
        int stored;
        const char* clicked;
    };
    // -1 means that nothing is stored, which selects medium. 0 and 3 select low and high, while 1
    // and 5 belong to no button and must click none.
    for (Case c : {Case{-1, "MediumQuality "}, Case{0, "LowQuality "}, Case{3, "HighQuality "}, Case{5, ""}, Case{1, ""}}) {
        Engine::reset();
        clicked.clear();
        if (c.stored >= 0) Prefs::setInt(PlayerModel::Keys::quality.key, c.stored);
        else Prefs::deleteKey(PlayerModel::Keys::quality.key);
        // The key is removed or written before this call, since preferences outlive the reset and
        // the panel picks its button while opening.
        build();
        EXPECT_EQ(clicked, c.clicked) << c.stored;
    }
}

TEST_F(GarageSettingsTest, TheQualityClassesSetTheirLevels) {
    MainMenuManager& hub = MainMenuManager::Instance();
    const int levels[] = {0, 2, 3};
    for (int i = 0; i < 3; ++i) {
        // Level 5 is none of the expected results, so every class has to set its own level to
        // pass.
        QualitySettings::setQualityLevel(5);
        // The factory's order is part of the check: index 0 is low, 1 is medium and 2 is high.
        hub.qualityFactory[static_cast<std::size_t>(i)]->setQuality();
        EXPECT_EQ(QualitySettings::qualityLevel(), levels[i]) << i;
    }
    struct Case {
        Enums::Quality q;
        int level;
    };
    // Ultra has no level of its own here and shares level 3 with high.
    for (Case c : {Case{Enums::Quality::Low, 0}, Case{Enums::Quality::Medium, 2}, Case{Enums::Quality::High, 3},
                   Case{Enums::Quality::Ultra, 3}}) {
        hub.setQuality(c.q);
        EXPECT_EQ(QualitySettings::qualityLevel(), c.level) << static_cast<int>(c.q);
    }
}

TEST_F(GarageSettingsTest, TurningSoundOffPausesAllAudioAndIsKept) {
    SettingsPanel& s = build();
    s.soundToggle->setIsOn(true);
    EXPECT_TRUE(Audio::paused());
    EXPECT_TRUE(PlayerModel::instance().soundOFF());
    // The toggle of the next panel can only be on because the choice was stored, as the first
    // panel is gone by then.
    Engine::reset();
    SettingsPanel& again = build();
    EXPECT_TRUE(again.soundToggle->isOn());
    again.soundToggle->setIsOn(false);
    EXPECT_FALSE(Audio::paused());
    EXPECT_FALSE(PlayerModel::instance().soundOFF());
}

TEST_F(GarageSettingsTest, TheHitFilterAnswersByTheObjectsActivity) {
    GameObject& parent = GameObject::create("Parent");
    GameObject& child = GameObject::create("Child", parent.transform());
    auto& filter = child.addComponent<IgnoreUiRaycastWhenInactive>();
    EXPECT_TRUE(filter.isRaycastLocationValid({10, 10}, nullptr));
    // Only the parent is switched off and the child's own flag is left alone, so the filter must
    // go by activity in the whole hierarchy. The point and the null camera are the same in both
    // calls and cannot explain the changed answer.
    parent.setActive(false);
    EXPECT_FALSE(filter.isRaycastLocationValid({10, 10}, nullptr));
}

TEST_F(GarageSettingsTest, AdsAreActiveUntilTheNoAdsSwitchAndAgainOnlyWhenTheStoreSaysSo) {
    EXPECT_TRUE(GameSettings::isAdsActive());
    // The switch has to act at once and also be stored: the next check reads the running state,
    // and the last one reads what survives a restart.
    AdsController::turnAdsOffForGood();
    EXPECT_FALSE(GameSettings::isAdsActive());
    // The next start of the game: off again once the stored switch is read.
    Engine::reset();
    AdsController::applyStoredSwitch();
    EXPECT_FALSE(GameSettings::isAdsActive());
}

}  // namespace
