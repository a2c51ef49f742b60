#include "services/NativeController.h"

#include "platform/engine.h"
#include "services/StatisticsUtil.h"

void NativeController::awake() {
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
