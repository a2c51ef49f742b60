// The interface sounds, played from one place: clicks, refusals, coins, list scrolling.
#pragma once

#include <memory>

#include "platform/audio.h"
#include "platform/object.h"

/// One per scene; the most recently woken one is the shared instance.
///
/// Its audio source ignores the global audio pause, so clicks are heard on the pause menu;
/// because the player's mute setting is that same pause, the sounds check the mute setting
/// themselves and stay silent while it is on.
class SoundEffects : public engine::Component {
public:
    // Clips as the scene sets them; a clip the scene leaves empty is loaded from the
    // default path below when the object wakes.
    std::shared_ptr<engine::AudioClip> nfsClick;         ///< scroll click of the disk and tyre lists
    std::shared_ptr<engine::AudioClip> buttonClick2;     ///< ordinary button click
    std::shared_ptr<engine::AudioClip> buttonClickFail;  ///< refused action (no money, locked car, no ad)
    std::shared_ptr<engine::AudioClip> collectCoin;      ///< coin pickup
    /// The object's own source, taken (or added) when it wakes.
    engine::Ref<engine::AudioSource> audioSource;

    static constexpr const char* nfsClickPath = "Sounds/scroll_click";
    static constexpr const char* buttonClick2Path = "Sounds/button_click";
    static constexpr const char* buttonClickFailPath = "Sounds/button_click_fail";
    static constexpr const char* collectCoinPath = "Sounds/collect_coin";

    /// The most recently woken sound object, nullptr when none is alive.
    static SoundEffects* instance();
    /// Plays clip once on the shared instance's source, overlapping whatever plays; nothing
    /// without an instance, without a clip, or while the player has muted the sound.
    static void playSound(const std::shared_ptr<engine::AudioClip>& clip);
    /// The same on this object's own source, for sound bindings made in the scene.
    void playSoundInspector(const std::shared_ptr<engine::AudioClip>& clip);

    /// Registers as the shared instance (logging "Multiple instances of SoundEffects!" when a
    /// live one exists), takes the source and fills in the default clips.
    void awake() override;
};
