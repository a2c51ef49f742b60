// The software mixer behind the SDL audio device: voices of mono clips, resampled to the
// output rate, summed into stereo float frames. No SDL here, so tests drive it directly.
//
// Thread use: the device's callback calls mix() on the audio thread; every other call comes
// from the game thread. One mutex guards the voice table; mix() holds it for one buffer.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "platform/audio.h"

namespace engine::detail {

class Mixer final : public AudioDevice {
public:
    explicit Mixer(int outputRate = 44100) : rate_(outputRate) {}

    int start(const std::shared_ptr<AudioClip>& clip, float volume, float pitch, bool loop) override;
    void stop(int voice) override;
    void setPaused(int voice, bool paused) override;
    void setVolume(int voice, float volume) override;
    void setPitch(int voice, float pitch) override;
    void setPan(int voice, float pan) override;
    bool playing(int voice) const override;
    void setMasterVolume(float v) override;

    /// Adds `frames` stereo frames (interleaved left, right) into `out`, which the caller has
    /// cleared; finished one-shot voices are removed.
    void mix(float* out, int frames);
    int voiceCount() const;
    int outputRate() const { return rate_; }

private:
    struct Voice {
        std::shared_ptr<AudioClip> clip;
        double position = 0;   ///< in clip samples
        float volume = 1;
        float gain = 1;        ///< smoothed volume actually applied (avoids clicks)
        float pitch = 1;
        float pan = 0;         ///< -1 left .. 1 right
        float panNow = 0;      ///< smoothed pan actually applied
        bool loop = false;
        bool paused = false;
    };
    mutable std::mutex mutex_;
    std::map<int, Voice> voices_;
    int next_ = 1;
    int rate_;
    float master_ = 1.0f;
};

}  // namespace engine::detail
