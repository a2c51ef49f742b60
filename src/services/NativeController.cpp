#include "services/NativeController.h"

#include "platform/engine.h"
#include "services/StatisticsUtil.h"

bool NativeController::firstObject = true;

void NativeController::resetStatics() { firstObject = true; }

void NativeController::awake() {
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        engine::Engine::onReset([] { resetStatics(); });
    }
    if (!firstObject) {
        gameObject().destroy();
        return;
    }
    // Cleared here rather than before the first frame, so two copies woken by the same scene
    // build cannot both stay.
    firstObject = false;
    isInstance_ = true;
    if (!gameObject().transform().parent()) gameObject().dontDestroyOnLoad();
    StatisticsUtil::init();
}

void NativeController::onDestroy() {
    if (isInstance_) firstObject = true;
}
