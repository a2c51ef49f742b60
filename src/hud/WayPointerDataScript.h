// The shared half of the direction arrow: the point to show and the arrow of the running
// scene. Other code holds this data asset and never the scene's arrow itself.
#pragma once

#include <memory>
#include <string_view>

#include "platform/asset.h"
#include "platform/math.h"
#include "platform/object.h"
#include "state/SingletonDataAsset.h"

namespace Vantori {

class WaypointerScript;

/// Data asset "WayPointerDataScript" (no authored fields), reached as instance().
class WayPointerDataScript : public SingletonDataAsset<WayPointerDataScript> {
public:
    static constexpr std::string_view typeName = "WayPointerDataScript";

    /// The world point the arrow turns to.
    engine::Vec3 target{};
    /// The arrow of the running scene; set by the arrow when it wakes, empty once it is gone.
    engine::Ref<WaypointerScript> waypointer;

    /// target = newTarget, and the arrow shows and turns (nothing to show without an arrow).
    void showWayPointer(engine::Vec3 newTarget);
    /// Hides the arrow, which keeps its last turn.
    void hideWayPointer();

    void read(const engine::AssetReader&) {}
};

}  // namespace Vantori
