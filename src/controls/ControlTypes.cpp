/*
 * Switches between the steering controls and remembers the choice. A stored choice and a tapped
 * button take the same path: both stand as a name in the input registry, where update() finds
 * them, swaps the panel, saves the name and sets up the panel's controller.
 */
#include "controls/ControlTypes.h"

#include <array>

#include "controls/Controls.h"
#include "controls/InputManager.h"
#include "controls/MobileController.h"
#include "platform/log.h"
#include "platform/vehicle.h"
#include "state/PlayerModel.h"
#include "state/SoundEffects.h"

namespace {
void click() {
    if (SoundEffects* s = SoundEffects::instance()) SoundEffects::playSound(s->buttonClick2);
}

// The enum value is the index, so the panels must be in enum order. A value past the end gives
// nullptr.
engine::GameObject* panelAt(ControlTypes::Panels panels, Enums::ControlType type) {
    auto i = static_cast<std::size_t>(type);
    return i < panels.size() ? panels[i].get() : nullptr;
}
}  // namespace

const char* ControlTypes::buttonName(Enums::ControlType type) {
    switch (type) {
        case Enums::ControlType::LR: return Controls::LR;
        case Enums::ControlType::Gyro: return Controls::Gyroscope;
        case Enums::ControlType::Wheel: return Controls::Wheel;
    }
    return Controls::LR;
}

std::optional<Enums::ControlType> ControlTypes::fromName(const std::string& name) {
    // Searches through buttonName(), so both directions share one set of names. The match is
    // exact, including case.
    for (Enums::ControlType t : {Enums::ControlType::LR, Enums::ControlType::Gyro, Enums::ControlType::Wheel})
        if (name == buttonName(t)) return t;
    return std::nullopt;
}

void ControlTypes::registerStoredType() {
    std::string stored = PlayerModel::instance().ControlType();
    if (!fromName(stored)) {
        engine::Log::error("stored control type '" + stored + "' is none of LR, Gyroscope, Wheel; using LR");
        stored = buttonName(Enums::ControlType::LR);
    }
    // Nothing switches yet; update() does that when it reads the name, and then also saves the LR
    // that replaced an unknown value.
    InputManager::registerTouch(stored);
}

void ControlTypes::update(Panels controlTypeMenus) {
    // The loop does not stop at a hit: with several names registered each is applied in this
    // order, and the last one stays.
    for (Enums::ControlType t : {Enums::ControlType::Gyro, Enums::ControlType::LR, Enums::ControlType::Wheel}) {
        const char* name = buttonName(t);
        if (!InputManager::getSingleTouchBool(name)) continue;
        // The panel is activated before its controller is set up below.
        changeControlType(controlTypeMenus, t);
        PlayerModel::instance().setControlType(name);
        click();
        if (engine::GameObject* panel = panelAt(controlTypeMenus, t)) {
            MobileController* controller = panel->getComponent<MobileController>();
            if (!controller) controller = panel->getComponentInChildren<MobileController>(true);
            if (controller) controller->setControl();
        }
    }
}

void ControlTypes::changeControlType(Panels controlTypeMenus, Enums::ControlType value) {
    // All panels go off first, so the previous one does not stay on beside the new one.
    for (const auto& panel : controlTypeMenus)
        if (engine::GameObject* g = panel.get()) g->setActive(false);
    // The enum's number is passed on as the mode, so renumbering the enum changes what the engine
    // receives.
    engine::MobileControls::setMode(static_cast<int>(value));
    if (engine::GameObject* panel = panelAt(controlTypeMenus, value)) panel->setActive(true);
    click();
}
