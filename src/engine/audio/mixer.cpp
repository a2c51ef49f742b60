// Voice mixing: linear resampling, per-voice volume ramps, master volume, soft limiting.
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace engine::detail {

int Mixer::start(const std::shared_ptr<AudioClip>& clip, float volume, float pitch, bool loop) {
    std::lock_guard<std::mutex> lock(mutex_);
    int id = next_++;
    if (!clip || clip->samples.empty()) return id;  // nothing to play: never "playing"
    Voice v;
    v.clip = clip;
    v.volume = v.gain = std::clamp(volume, 0.0f, 1.0f);
    v.pitch = std::clamp(pitch, 0.05f, 8.0f);
    v.loop = loop;
    voices_[id] = std::move(v);
    return id;
}

void Mixer::stop(int voice) {
    std::lock_guard<std::mutex> lock(mutex_);
    voices_.erase(voice);
}

void Mixer::setPaused(int voice, bool paused) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.paused = paused;
}

void Mixer::setVolume(int voice, float volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.volume = std::clamp(volume, 0.0f, 1.0f);
}

void Mixer::setPitch(int voice, float pitch) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.pitch = std::clamp(pitch, 0.05f, 8.0f);
}

void Mixer::setPan(int voice, float pan) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = voices_.find(voice); it != voices_.end()) {
        Voice& v = it->second;
        v.pan = std::clamp(pan, -1.0f, 1.0f);
        if (v.position == 0) v.panNow = v.pan;  // a voice that has not sounded yet starts there
    }
}

bool Mixer::playing(int voice) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return voices_.count(voice) > 0;
}

void Mixer::setMasterVolume(float v) {
    std::lock_guard<std::mutex> lock(mutex_);
    master_ = std::clamp(v, 0.0f, 1.0f);
}

int Mixer::voiceCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return int(voices_.size());
}

void Mixer::mix(float* out, int frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Volume changes glide over about 5 ms so they do not click.
    const float ramp = 1.0f / (0.005f * float(rate_));
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& v = it->second;
        if (v.paused) {
            ++it;
            continue;
        }
        const auto& s = v.clip->samples;
        const double len = double(s.size());
        const double step = double(v.clip->sampleRate) / double(rate_) * double(v.pitch);
        bool ended = false;
        for (int f = 0; f < frames; ++f) {
            if (v.position >= len) {
                if (!v.loop) {
                    ended = true;
                    break;
                }
                v.position = std::fmod(v.position, len);
            }
            size_t i0 = size_t(v.position);
            size_t i1 = i0 + 1 < s.size() ? i0 + 1 : (v.loop ? 0 : i0);
            float frac = float(v.position - double(i0));
            float sample = (float(s[i0]) + (float(s[i1]) - float(s[i0])) * frac) * (1.0f / 32768.0f);
            if (v.gain < v.volume) v.gain = std::min(v.volume, v.gain + ramp);
            else if (v.gain > v.volume) v.gain = std::max(v.volume, v.gain - ramp);
            if (v.panNow < v.pan) v.panNow = std::min(v.pan, v.panNow + ramp);
            else if (v.panNow > v.pan) v.panNow = std::max(v.pan, v.panNow - ramp);
            float x = sample * v.gain * master_;
            // Constant power: a centred voice gets 0.707 on each side, a voice fully to one
            // side all on that side. Scaled so the centre keeps the old level of 1.
            float angle = (v.panNow + 1.0f) * 0.25f * 3.14159265f;
            out[2 * f] += x * std::cos(angle) * 1.41421356f;
            out[2 * f + 1] += x * std::sin(angle) * 1.41421356f;
            v.position += step;
        }
        if (ended) it = voices_.erase(it);
        else ++it;
    }
    // Soft knee above 0.8 so many loud voices saturate gently instead of wrapping.
    for (int i = 0; i < frames * 2; ++i) {
        float x = out[i], a = std::fabs(x);
        if (a > 0.8f) out[i] = std::copysign(0.8f + 0.2f * std::tanh((a - 0.8f) / 0.2f), x);
    }
}

}  // namespace engine::detail
