// SDL2 audio output.
#include "engine/audio/sdl_audio.h"

#include <cstring>

#include <SDL.h>

#include "platform/audio.h"
#include "platform/log.h"

namespace engine::detail {

// SDL runs this on its audio thread, and `self` is the pointer open() stored in userdata. `len`
// counts bytes; a stereo float frame takes 8, so 4096 bytes ask for 512 frames.
void SdlAudio::callback(void* self, unsigned char* stream, int len) {
    auto* me = static_cast<SdlAudio*>(self);
    // mix() adds voices to what the buffer already holds, so it must start as silence.
    std::memset(stream, 0, size_t(len));
    if (me->mixer_) me->mixer_->mix(reinterpret_cast<float*>(stream), len / int(2 * sizeof(float)));
}

bool SdlAudio::open() {
    if (device_) return true;
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::error(std::string("audio: SDL audio does not start (") + SDL_GetError() + "); the game plays silently");
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;  // about 12 ms: low latency for one-shot sounds
    want.callback = &SdlAudio::callback;
    want.userdata = this;
    mixer_ = std::make_unique<Mixer>(44100);
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device_) {
        Log::error(std::string("audio: no playback device (") + SDL_GetError() + "); the game plays silently");
        mixer_.reset();
        return false;
    }
    // The mixer steps through clips by its own output rate, so a device running at another rate
    // needs a mixer built for it. SDL opens devices paused, so no callback is using the mixer
    // being replaced.
    if (have.freq != 44100) mixer_ = std::make_unique<Mixer>(have.freq);
    mixer_->setMasterVolume(Audio::masterVolume());
    setAudioDevice(mixer_.get());
    SDL_PauseAudioDevice(device_, 0);
    Log::info("audio: " + std::string(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?") + " at " +
              std::to_string(have.freq) + " Hz");
    return true;
}

void SdlAudio::close() {
    if (!device_) return;
    // The order matters: the engine lets go of the mixer, closing the device ends the callbacks,
    // and only then can the mixer be freed.
    setAudioDevice(nullptr);
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    mixer_.reset();
}

}  // namespace engine::detail
