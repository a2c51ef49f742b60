// The direction arrow of the drive: an object that turns towards WayPointerDataScript::target,
// closing half of the remaining angle every frame while it is shown.
//
// Decision: when the target is where the object stands (a zero direction) there is nothing to
// point at and the object keeps its rotation; straight up or down it pitches onto the point.
// A second show while shown keeps the one turn going, so the arrow never turns faster.
#pragma once

#include <memory>

#include "hud/WayPointerDataScript.h"
#include "platform/object.h"
#include "platform/sequence.h"

namespace Vantori {

class WaypointerScript : public engine::Component {
public:
    /// Set in the scene; the shared asset when left empty.
    std::shared_ptr<WayPointerDataScript> wayPointerData;
    /// The visible arrow (a child of this object).
    engine::Ref<engine::GameObject> arrow;
    /// This object's transform, taken when it wakes.
    engine::Transform* thisTransform = nullptr;

    /// Shows the arrow and starts turning it: one step at once, then one every frame.
    void show();
    /// Hides the arrow and stops every turn; the object keeps its rotation.
    void hide();
    bool shown() const;

    /// The rotation one frame's turn reaches from `current` at `position` towards `target`.
    static engine::Quat turnStep(engine::Quat current, engine::Vec3 position, engine::Vec3 target);

    void awake() override;

private:
    engine::Sequence turning();
    engine::SequenceHandle turning_;
};

}  // namespace Vantori
