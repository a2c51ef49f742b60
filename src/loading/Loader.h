// The spinning loading icon.
#pragma once

#include "platform/object.h"

class Loader : public engine::Component {
public:
    /// The icon turned every frame; optional.
    engine::Ref<engine::GameObject> loaderCircle;
    /// The icon's turn about its own depth (z) axis, degrees per second of game time.
    static constexpr float degreesPerSecond = -500.0f;

    void update() override;
};
