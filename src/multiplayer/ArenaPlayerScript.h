// The arena's collision damage and damage effects of a car. Every car template carries one;
// outside the arena the drive start removes it. Only its scene-set fields exist so far: the
// damage rules and effects come with the arena.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/object.h"
#include "platform/resources.h"
#include "state/GameLayers.h"

class ArenaPlayerScript : public engine::Component {
public:
    /// Damage factor per layer name.
    std::map<std::string, float> layerDamage{
        {GameLayers::TreeName, 0.1f}, {GameLayers::CarName, 3.0f}, {GameLayers::TerrainName, 0.1f}, {"Default", 1.0f}};
    /// Effect templates spawned under particlePos: low health, lower health, death.
    std::shared_ptr<engine::Prefab> fire, smoke, death;
    /// Where the effects appear (they become its children).
    engine::Ref<engine::GameObject> particlePos;
    /// This car is the arena's robot.
    bool isBot = false;
    bool firstGatePassed = false;
    bool secondGatePassed = false;
    /// "Front", "Middle" or "Back": the zone of the other car touched last; "" until then.
    std::string collistionPoint;
};
