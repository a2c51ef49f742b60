/*
 * Plays the garage's click sounds through the shared SoundEffects object, staying silent while
 * there is none, and hands usage events to StatisticsUtil.
 */
#include "garage/GarageSounds.h"

#include "services/StatisticsUtil.h"
#include "state/SoundEffects.h"

namespace garage_sounds {

void click() {
    if (SoundEffects* s = SoundEffects::instance()) SoundEffects::playSound(s->buttonClick2);
}

void failClick() {
    if (SoundEffects* s = SoundEffects::instance()) SoundEffects::playSound(s->buttonClickFail);
}

void track(const std::string& event) { StatisticsUtil::trackEvent(event); }

}  // namespace garage_sounds
