// The progress bar of every loading screen.
#pragma once

#include <memory>

#include "platform/object.h"
#include "platform/scene.h"
#include "platform/sequence.h"

namespace engine {
class Slider;
}

/// What a loading bar shows for a load's progress: clamp(progress / 0.9, 0, 1). A load rests at
/// 0.9 while it waits to activate, so the bar is full from 0.9 on.
float loadingBarValue(float progress);

/// Every frame until `op` is done, shows its progress on `bar` (value 0..1) by that rule. An
/// empty bar shows nothing; the wait goes on all the same.
engine::Sequence showLoadProgress(std::shared_ptr<engine::AsyncOperation> op, engine::Ref<engine::Slider> bar);
