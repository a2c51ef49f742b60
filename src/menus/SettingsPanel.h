// The garage's settings: sound on or off, and the graphics quality (low, medium, high).
//
// Before its first frame the sound toggle shows the stored mute and stores every change (and
// pauses all audio while muted); the stored quality's button is clicked by code, so the scene's
// highlight shows it. Touches "LowQuality", "MediumQuality" and "HighQuality" apply the quality
// (MainMenuManager::setQuality) and store it.
#pragma once

#include "platform/object.h"
#include "state/Enums.h"

namespace engine {
class Button;
class Toggle;
}  // namespace engine

class SettingsPanel : public engine::Component {
public:
    engine::Ref<engine::Button> low, medium, high;
    engine::Ref<engine::Toggle> soundToggle;

    /// Applies and stores `quality`.
    static void chooseQuality(Enums::Quality quality);

    void start() override;
    void update() override;
};
