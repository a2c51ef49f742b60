/*
 * Shows the countdown pictures one second apart, then hides them, opens the inputs and switches
 * its own object off. Enabling the object starts the count; three pictures take four seconds in
 * all.
 */
#include "hud/CountDownTimer.h"

#include "drive/GameScript.h"
#include "platform/engine.h"
#include "platform/ui.h"

using namespace engine;

void CountDownTimer::onEnable() { startSequence(countDown()); }

Sequence CountDownTimer::countDown() {
    for (std::size_t i = 0; i < timeSteps.size(); ++i) {
        co_await waitSeconds(1.0);
        if (Image* holder = timeStepsHolderImage.get()) {
            holder->sprite = timeSteps[i];
            holder->gameObject().setActive(true);
        }
    }
    co_await waitSeconds(1.0);
    if (Image* holder = timeStepsHolderImage.get()) holder->gameObject().setActive(false);
    GameScript::openInputs();
    gameObject().setActive(false);
}
