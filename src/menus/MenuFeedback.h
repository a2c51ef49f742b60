// What every menu touch does first, how the menus report their events, and the show/hide
// helpers their screens share.
#pragma once

#include <string>
#include <vector>

#include "platform/object.h"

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

/// Shows or hides a referenced object, when it still exists.
inline void setActive(const engine::Ref<engine::GameObject>& g, bool on) {
    if (engine::GameObject* o = g.get()) o->setActive(on);
}
inline void setActive(const std::vector<engine::Ref<engine::GameObject>>& all, bool on) {
    for (const auto& g : all) setActive(g, on);
}

}  // namespace menus
