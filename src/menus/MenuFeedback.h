// What every menu touch does first, and how the menus report their events.
#pragma once

#include <string>

#include "services/StatisticsUtil.h"
#include "state/SoundEffects.h"

namespace menus {

/// The interface click (SoundEffects::buttonClick2) when the scene has its sounds.
inline void click() {
    if (SoundEffects* s = SoundEffects::instance()) SoundEffects::playSound(s->buttonClick2);
}

/// A usage event of the menus, sent through the services' statistics front (with its name
/// prefix); the names are those of AnalyticsEvents.
inline void trackEvent(const std::string& name) { StatisticsUtil::trackEvent(name); }

}  // namespace menus
