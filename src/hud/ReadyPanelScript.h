// The ready count of a drive's start: "READY?", "3", "2", "1", "GO!", in real time so slow
// motion and the pause do not stretch it. While the panel waits, the driving panel is hidden;
// it shows again at "3" unless the game is paused by then (the pause menu's continue shows it).
//
// The count begins once canCount is set. The free-drive start sets it when it activates the
// player's car; disabling the panel clears it, so the next showing waits again.
#pragma once

#include "platform/object.h"
#include "platform/sequence.h"

namespace engine {
class Text;
}

class ReadyPanelScript : public engine::Component {
public:
    /// Seconds of real time between the steps of the count.
    float waitTime = 0.5f;
    engine::Ref<engine::Text> mainText;

    /// Class-wide: the count may begin. False at start and after Engine::reset().
    static bool& canCount();

    void onEnable() override;
    void onDisable() override;

private:
    engine::Sequence count();
};
