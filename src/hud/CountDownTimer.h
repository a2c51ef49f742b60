// The picture countdown at the start of an online drive: four pictures a second apart, then
// the controls unlock and the countdown object hides itself. Waits in game time.
#pragma once

#include <array>
#include <memory>

#include "platform/object.h"
#include "platform/sequence.h"

namespace engine {
class Image;
struct Sprite;
}  // namespace engine

class CountDownTimer : public engine::Component {
public:
    engine::Ref<engine::Image> timeStepsHolderImage;
    /// Shown in order, one per second.
    std::array<std::shared_ptr<engine::Sprite>, 4> timeSteps;

    void onEnable() override;

private:
    engine::Sequence countDown();
};
