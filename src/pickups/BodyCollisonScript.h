// On the body collider of a car: tells the drive controller when the body starts and stops
// touching the ground (layer groundLayer), for its air-time and stunt logic. Free drive only.
#pragma once

#include "platform/object.h"
#include "state/GameLayers.h"

class BodyCollisonScript : public engine::Component {
public:
    /// Layer of the ground the car body can touch.
    static constexpr int groundLayer = GameLayers::Ground;

    /// Outside a free drive the script switches itself off. It disables itself rather than
    /// its object: the object is the car's body collider, which every mode needs.
    void awake() override;
    void onCollisionEnter(const engine::Collision& c) override;
    void onCollisionExit(const engine::Collision& c) override;
    void onDisable() override;

private:
    /// Ground contacts of the body now; the body counts as touching while any lasts.
    int contacts_ = 0;
};
