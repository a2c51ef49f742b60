// What every menu touch does first, and how the menus report their events.
#pragma once

#include <string>

#include "platform/analytics.h"
#include "state/SoundEffects.h"

namespace menus {

/// The interface click (SoundEffects::buttonClick2) when the scene has its sounds.
inline void click() {
    if (SoundEffects* s = SoundEffects::instance()) SoundEffects::playSound(s->buttonClick2);
}

/// A usage event of the menus. The services' statistics front (with its name prefix) takes
/// these over once it is part of the game; until then the engine records the name as given.
inline void trackEvent(const std::string& name) { engine::Analytics::customEvent(name); }

}  // namespace menus
