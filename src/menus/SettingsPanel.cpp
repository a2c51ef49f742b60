/*
 * Connects the garage's sound toggle and quality controls to the profile. At the start the stored
 * values are put on the controls; afterwards each change is applied and stored at once, the
 * quality through chooseQuality.
 */
#include "menus/SettingsPanel.h"

#include "controls/Controls.h"
#include "controls/InputManager.h"
#include "garage/MainMenuManager.h"
#include "menus/MenuFeedback.h"
#include "platform/audio.h"
#include "platform/ui.h"
#include "state/PlayerModel.h"

using namespace engine;

void SettingsPanel::chooseQuality(Enums::Quality quality) {
    MainMenuManager::Instance().setQuality(quality);
    PlayerModel::instance().setQuality(quality);
}

void SettingsPanel::start() {
    PlayerModel& profile = PlayerModel::instance();
    if (Toggle* t = soundToggle.get()) {
        // Set without notifying, so showing the stored mute does not count as a change by the
        // player.
        t->setIsOnWithoutNotify(profile.soundOFF());
        t->onValueChanged.addListener(*this, [](bool off) {
            PlayerModel::instance().setSoundOFF(off);
            Audio::setPaused(off);
        });
    }
    Ref<Button> button;
    switch (profile.Quality()) {
        case Enums::Quality::Low: button = low; break;
        case Enums::Quality::Medium: button = medium; break;
        case Enums::Quality::High: button = high; break;
        // An unknown stored quality leaves the reference empty, and no button is clicked.
        default: break;
    }
    if (Button* b = button.get()) b->onClick.invoke();
}

void SettingsPanel::update() {
    const std::pair<const char*, Enums::Quality> choices[] = {
        {Controls::LowQuality, Enums::Quality::Low}, {Controls::MediumQuality, Enums::Quality::Medium},
        {Controls::HighQuality, Enums::Quality::High}};
    // Touches in one frame are applied in list order, so the last one stays stored.
    for (auto [name, quality] : choices)
        if (InputManager::getSingleTouchBool(name)) {
            menus::click();
            chooseQuality(quality);
        }
}
