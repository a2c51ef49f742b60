// Scene holders of the places where cars start: the start points of a world (one per player
// slot of the networked drives) and the arena's spawn platforms. Data only, set by the world.
#pragma once

#include <vector>

#include "platform/object.h"

/// On the object tagged "StartPosition": a free drive starts on this object's own pose; the
/// networked drives use `startPositions`, in order.
class StartPosition : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> startPositions;
};

/// The arena's spawn platforms: platform number p (1-based) is element p - 1; platform i
/// belongs to start position i.
class PlayerSpawnPlatforms : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> spawnPlatforms;
};
