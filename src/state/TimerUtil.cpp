/*
 * Freezes and resumes game time and sound together, with the engine's time scale as the only
 * record of being paused.
 */
#include "state/TimerUtil.h"

#include "platform/audio.h"
#include "platform/time.h"
#include "state/PlayerModel.h"

// Negated so that a NaN time scale also counts as paused.
bool TimerUtil::paused() { return !(engine::Time::timeScale() > 0.0f); }

void TimerUtil::pause() {
    if (engine::Time::timeScale() == 0.0f) return;
    engine::Audio::setPaused(true);
    engine::Time::setTimeScale(0.0f);
}

void TimerUtil::release() {
    if (engine::Time::timeScale() == 1.0f) return;
    engine::Time::setTimeScale(1.0f);
    engine::Audio::setPaused(PlayerModel::instance().soundOFF());
}
