// The control-type step: the stored type is applied on the first frame of a drive, exactly as
// if its button had been pressed; a pressed type button switches panel, package mode and
// pedals and is stored; a damaged stored type falls back to the left/right buttons.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "controls/ControlTypes.h"
#include "controls/InputManager.h"
#include "controls/MobileController.h"
#include "platform/engine.h"
#include "platform/vehicle.h"
#include "state/PlayerModel.h"
#include "support/engine_fixture.h"

namespace {

using namespace engine;

/// The in-game menu as far as the control types go: registers the stored type when it is
/// created and runs the step every frame.
class ControlTypeMenu : public Component {
public:
    std::array<Ref<GameObject>, 3> controlTypeMenus;
    void awake() override { ControlTypes::registerStoredType(); }
    void update() override { ControlTypes::update(controlTypeMenus); }
};

class ControlTypeTest : public testing_support::EngineTest {
protected:
    /// The drive screen: three panels, each with its own gas and brake pedals.
    ControlTypeMenu& buildDrive() {
        GameObject& menuObject = GameObject::create("GameMenuManager");
        menuObject.setActive(false);
        auto& menu = menuObject.addComponent<ControlTypeMenu>();
        for (int i = 0; i < 3; ++i) {
            GameObject& panel = GameObject::create("ControlPanel_" + std::to_string(i));
            auto& controller = panel.addComponent<MobileController>();
            GameObject& gas = GameObject::create("Gas", panel.transform());
            GameObject& brake = GameObject::create("Brake", panel.transform());
            controller.gas = gas.addComponent<OnScreenControl>(OnScreenRole::Gas);
            controller.brake = brake.addComponent<OnScreenControl>(OnScreenRole::Brake);
            gases[static_cast<std::size_t>(i)] = controller.gas.get();
            brakes[static_cast<std::size_t>(i)] = controller.brake.get();
            menu.controlTypeMenus[static_cast<std::size_t>(i)] = panel;
        }
        menuObject.setActive(true);  // the menu is created with the drive scene
        return menu;
    }
    void expectType(const ControlTypeMenu& menu, int type, const std::string& label) {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(menu.controlTypeMenus[static_cast<std::size_t>(i)]->activeSelf(), i == type) << label << " panel " << i;
        EXPECT_EQ(MobileControls::mode(), type) << label;
        EXPECT_EQ(MobileControls::gasControl(), gases[static_cast<std::size_t>(type)]) << label;
        EXPECT_EQ(MobileControls::brakeControl(), brakes[static_cast<std::size_t>(type)]) << label;
    }

    std::array<OnScreenControl*, 3> gases{}, brakes{};
};

TEST_F(ControlTypeTest, TheStoredTypeIsAppliedOnTheFirstFrame) {
    struct Case {
        const char* stored;  ///< nullptr: nothing stored
        int type;
        const char* storedAfter;
    };
    const std::vector<Case> cases = {
        {nullptr, 0, "LR"},
        {"LR", 0, "LR"},
        {"Gyroscope", 1, "Gyroscope"},
        {"Wheel", 2, "Wheel"},
        {"Tilt", 0, "LR"},  // a damaged setting: the left/right buttons, and the store is mended
        {"", 0, "LR"},
    };
    for (const Case& c : cases) {
        Engine::reset();
        Prefs::deleteAll();
        MobileControls::setMode(0);
        if (c.stored) PlayerModel::instance().setControlType(c.stored);
        ControlTypeMenu& menu = buildDrive();
        frames(1);
        expectType(menu, c.type, c.stored ? c.stored : "(nothing stored)");
        EXPECT_EQ(PlayerModel::instance().ControlType(), c.storedAfter) << (c.stored ? c.stored : "");
        EXPECT_TRUE(InputManager::touches().empty()) << "the registered type was taken";
    }
}

TEST_F(ControlTypeTest, APressedTypeButtonSwitchesAndIsStored) {
    PlayerModel::instance().setControlType("Gyroscope");
    ControlTypeMenu& menu = buildDrive();
    frames(1);
    expectType(menu, 1, "stored gyroscope");

    InputManager::registerTouch("Wheel");
    frames(1);
    expectType(menu, 2, "after Wheel");
    EXPECT_EQ(PlayerModel::instance().ControlType(), "Wheel");
    EXPECT_EQ(Prefs::getString(PlayerModel::Keys::controlType, ""), "Wheel");

    // Two buttons in one frame: "Gyroscope", "LR", "Wheel" are applied in that order.
    InputManager::registerTouch("LR");
    InputManager::registerTouch("Gyroscope");
    frames(1);
    expectType(menu, 0, "Gyroscope then LR");
}

TEST_F(ControlTypeTest, NamesAndTypesCorrespond) {
    for (Enums::ControlType t : {Enums::ControlType::LR, Enums::ControlType::Gyro, Enums::ControlType::Wheel})
        EXPECT_EQ(ControlTypes::fromName(ControlTypes::buttonName(t)), t);
    EXPECT_STREQ(ControlTypes::buttonName(Enums::ControlType::Gyro), "Gyroscope");
    EXPECT_FALSE(ControlTypes::fromName("Gyro").has_value());
}

}  // namespace
