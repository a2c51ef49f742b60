// The SDL2 output device: opens the default playback device and feeds it from the Mixer.
#pragma once

#include <memory>

#include "engine/audio/mixer.h"

namespace engine::detail {

class SdlAudio {
public:
    /// Opens the device (SDL's audio subsystem is started if needed) and installs the mixer
    /// with engine::setAudioDevice. False, with one error line, when no device opens; the
    /// engine then keeps its silent device.
    bool open();
    void close();
    bool isOpen() const { return device_ != 0; }
    Mixer* mixer() const { return mixer_.get(); }

private:
    unsigned device_ = 0;
    std::unique_ptr<Mixer> mixer_;
    static void callback(void* self, unsigned char* stream, int len);
};

}  // namespace engine::detail
