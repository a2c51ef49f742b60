// The "preLoader" scene's loader: before its first frame it loads the garage behind a
// progress bar.
#pragma once

#include <memory>

#include "platform/object.h"
#include "platform/scene.h"

namespace engine {
class Slider;
}

class preLoadingScript : public engine::Component {
public:
    /// The progress bar (value 0..1).
    engine::Ref<engine::Slider> loadingSlider;

    static constexpr const char* nextScene = "Garage";

    /// Starts a single-scene load of "Garage" and shows its progress until it is done.
    void start() override;
};
