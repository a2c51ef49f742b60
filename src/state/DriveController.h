// What the game state asks of the running drive's controller. The drive module implements it;
// GameManager::gameScript names the component that does, while a drive scene is loaded.
#pragma once

#include "state/Enums.h"

class DriveController {
public:
    /// The drive scene's default world: the last fallback of the stored world name
    /// (PlayerModel::savedPositionSceneName).
    virtual Enums::Scenes defaultWorld() const = 0;
    /// Ends a pursuit run (GameManager::doDeathAction).
    virtual void levelFailedAction() = 0;

protected:
    ~DriveController() = default;
};
