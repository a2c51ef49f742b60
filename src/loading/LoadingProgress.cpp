/*
 * Converts load progress to a bar value and polls the load once a frame; a progress of 0.45 shows
 * as a half-full bar.
 */
#include "loading/LoadingProgress.h"

#include <algorithm>
#include <cmath>

#include "platform/ui.h"

float loadingBarValue(float progress) {
    // std::clamp would hand NaN straight back, because every comparison with NaN is false.
    if (std::isnan(progress)) return 0.0f;
    return std::clamp(progress / 0.9f, 0.0f, 1.0f);
}

engine::Sequence showLoadProgress(std::shared_ptr<engine::AsyncOperation> op, engine::Ref<engine::Slider> bar) {
    while (op && !op->isDone()) {
        if (engine::Slider* s = bar.get()) s->setValue(loadingBarValue(op->progress()));
        co_await engine::nextFrame();
    }
}
