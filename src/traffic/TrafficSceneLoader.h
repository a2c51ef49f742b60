// The world loader of a traffic scene. A traffic world is a scene of its own (the drive's
// camera, HUD and drive controller are built into it), so there is nothing to add: this loader
// registers as the drive's world loader and is ready at once, so the drive controller's
// free-drive start runs as it does in "game". Its scene's name is the drive scene's name, so
// a restart reloads this world.
#pragma once

#include "loading/AdditiveSceneManager.h"

class TrafficSceneLoader : public AdditiveSceneManager {
public:
    void awake() override;
};
