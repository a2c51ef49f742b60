// The start-up scene's loader: hides its loading screen when it wakes; the start control
// (bound to enableLoader) shows it and loads the character choice behind a progress bar.
#pragma once

#include <memory>

#include "platform/object.h"
#include "platform/scene.h"

namespace engine {
class Slider;
}

class IntroLoader : public engine::Component {
public:
    /// The loading screen's progress bar (value 0..1).
    engine::Ref<engine::Slider> loadingSlider;
    /// The loading screen object.
    engine::Ref<engine::GameObject> loaderCanvas;

    static constexpr const char* nextScene = "ChooseCharacter";

    void awake() override;
    /// Shows loaderCanvas and starts a single-scene load of "ChooseCharacter", showing its
    /// progress on loadingSlider until it is done. Once the load runs, further calls (a second
    /// tap) do nothing, so the next scene is loaded once.
    void enableLoader();
    /// Whether enableLoader has started the load.
    bool isLoading() const { return static_cast<bool>(load_); }

private:
    std::shared_ptr<engine::AsyncOperation> load_;
};
