// The row character screen: every character stands in a row along the z axis; a tap (down and
// up on the same character, on layer 11, within 200 m of the main camera) selects it, the glow
// panel and this object (the camera rig) glide to it, and "Choose_character" confirms and goes
// on to "preLoader". A horizontal drag of more than 10 pixels on the drag area is a swipe, not
// a tap: it suppresses taps and the choose button for that frame. "LeftArrow" and "RightArrow"
// (the arrow keys) select the neighbour in the row, as a tap on it would.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/sequence.h"

namespace engine {
class Button;
}

class ChooseCharacter : public engine::Component {
public:
    // ---- set in the scene ----
    /// The characters of the row; their object names are the character names.
    std::vector<engine::Ref<engine::GameObject>> charArray;
    engine::Ref<engine::GameObject> glowPanel;
    engine::Ref<engine::Button> startButton;
    /// A spinner; its parent is hidden before the first frame.
    engine::Ref<engine::GameObject> loaderIcon;
    /// Glide speed, metres per second.
    float transitionSpeed = 6.0f;

    std::map<std::string, engine::Ref<engine::GameObject>> characterDictionary;
    engine::Ref<engine::GameObject> goToTransform;
    engine::Vec3 goToPos;
    /// Layer 11 only.
    int layerMask = 2048;
    /// The character under the finger when it went down; "noname" after a confirmed tap.
    std::string characterName = "noname";
    bool choosed = false;
    std::shared_ptr<engine::AsyncOperation> asyncLoad;

    /// The stored character ("character"), defaulting to the middle of the row (index count / 2).
    std::string ChoosedCharacter() const;
    void setChoosedCharacter(const std::string& name);

    void start() override;
    void update() override;
    /// Selects the character `direction` places from the stored one across the screen (+1: the
    /// one on its right, by the main camera; along charArray without one), stopping at the ends
    /// of the row, as a tap on it would.
    void step(int direction);

private:
    void select(engine::GameObject& character);
    int glideRun_ = 0;
    engine::Sequence glide(engine::Ref<engine::GameObject> target, int run);
    engine::GameObject* hitUnderPointer() const;
    bool pressOnButton() const;
};
