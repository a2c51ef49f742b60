// The game-wide pause: the engine's time scale and the audio pause together.
#pragma once

class TimerUtil {
public:
    /// True while the time scale is not above 0.
    static bool paused();
    /// Pauses all game audio and sets the time scale to 0, unless it is 0 already. Calls do
    /// not stack: one release() undoes any number of pause() calls.
    static void pause();
    /// Unless the time scale is 1 already (slow motion counts as not 1): time scale 1, and the
    /// audio pause set to the player's mute setting, so a muted player stays muted.
    static void release();
};
