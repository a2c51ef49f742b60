/*
 * Plays one-shot interface sounds through a shared component that registers itself on waking. Both
 * play methods end in playOn, which reads the mute setting anew for each sound, so a change takes
 * effect with the next one.
 */
#include "state/SoundEffects.h"

#include "platform/log.h"
#include "state/PlayerModel.h"

namespace {
engine::Ref<SoundEffects> shared;

void playOn(const engine::Ref<engine::AudioSource>& source, const std::shared_ptr<engine::AudioClip>& clip) {
    if (!clip || PlayerModel::instance().soundOFF()) return;
    if (engine::AudioSource* s = source.get()) s->playOneShot(clip);
}
}  // namespace

SoundEffects* SoundEffects::instance() { return shared.get(); }

void SoundEffects::playSound(const std::shared_ptr<engine::AudioClip>& clip) {
    if (SoundEffects* s = shared.get()) playOn(s->audioSource, clip);
}

void SoundEffects::playSoundInspector(const std::shared_ptr<engine::AudioClip>& clip) { playOn(audioSource, clip); }

void SoundEffects::awake() {
    // One going with its scene (marked for destruction at the end of this frame) is no rival.
    SoundEffects* previous = shared.get();
    // A doomed predecessor is skipped because during a scene change the old object can still exist
    // when the new one wakes.
    if (previous && previous != this && !previous->isDoomed() && !previous->gameObject().isDoomed())
        engine::Log::error("Multiple instances of SoundEffects!");
    // Takes over even after the error above, so the last one woken wins.
    shared = this;

    engine::AudioSource* source = gameObject().getComponent<engine::AudioSource>();
    if (!source) source = &gameObject().addComponent<engine::AudioSource>();
    source->ignoreListenerPause = true;
    audioSource = source;

    auto fill = [](std::shared_ptr<engine::AudioClip>& clip, const char* path) {
        // A clip set by the scene is kept. One that fails to load stays null, and playOn then
        // plays nothing.
        if (clip) return;
        clip = engine::AudioClip::load(path);
        if (!clip) engine::Log::error(std::string("SoundEffects: no clip at assets/") + path + ".wav");
    };
    fill(nfsClick, nfsClickPath);
    fill(buttonClick2, buttonClick2Path);
    fill(buttonClickFail, buttonClickFailPath);
    fill(collectCoin, collectCoinPath);
}
