// Audio sources, the global pause and the headless (recording) device.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>

#include "platform/audio.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "engine/core/world.h"

namespace engine {

namespace {
/// Keeps track of voices so a headless run behaves like a real device: a one-shot is
/// "playing" for the clip's length of real time.
class NullAudioDevice final : public AudioDevice {
public:
    // The voice's end is fixed here as now plus the clip's length over its pitch: a 2 second clip
    // at pitch 2 ends 1 second from now. The 0.01 floor keeps a zero or negative pitch from
    // dividing by zero or ending in the past. A null clip has length 0 and is over at once.
    int start(const std::shared_ptr<AudioClip>& clip, float, float pitch, bool loop) override {
        // Ids count up from 1 and are not reused, so a stale id cannot name a newer voice, and
        // none collides with the -1 that AudioSource uses for "no voice".
        int id = next_++;
        double len = clip ? clip->length() / std::max(pitch, 0.01f) : 0.0;
        voices_[id] = {Time::realtimeSinceStartup() + len, loop};
        return id;
    }
    void stop(int voice) override { voices_.erase(voice); }
    void setPaused(int, bool) override {}
    void setVolume(int, float) override {}
    bool playing(int voice) const override {
        auto it = voices_.find(voice);
        return it != voices_.end() && (it->second.loop || Time::realtimeSinceStartup() < it->second.end);
    }
    void setMasterVolume(float) override {}

private:
    struct Voice {
        // A moment on the realtimeSinceStartup clock; playing() ignores it for a looping voice,
        // which lasts until stop().
        double end;
        bool loop;
    };
    std::map<int, Voice> voices_;
    int next_ = 1;
};

struct AudioState {
    NullAudioDevice nullDevice;
    // Never null: it starts at the silent device, and setAudioDevice(nullptr) returns to it, so
    // callers use it unchecked.
    AudioDevice* device = &nullDevice;
    bool paused = false;
    float master = 1.0f;
    std::vector<PlayedSound> played;
    // Borrowed pointers, added in onEnable and removed in onDisable and onDestroy; a source that
    // left without removing itself would dangle here.
    std::vector<AudioSource*> sources;
    std::vector<AudioListener*> listeners;
    std::map<std::string, std::shared_ptr<AudioClip>> clips;
};
AudioState& st() {
    static AudioState s;
    return s;
}

// The top byte is widened to unsigned before the shift, because shifting it as an int could run
// into the sign bit. The bytes 44 AC 00 00 give 0xAC44, which is 44100.
std::uint32_t le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// A sound is logged even when nobody could hear it; the audible flag turns false for a muted
// source, or during the global pause unless the source ignores it. Volume and distance play no
// part in the flag.
void record(const AudioSource& s, const std::shared_ptr<AudioClip>& clip, bool oneShot) {
    bool audible = !(st().paused && !s.ignoreListenerPause) && !s.mute;
    st().played.push_back({clip ? clip->name : "", s.gameObject().name(), oneShot, audible});
}
}  // namespace

void setAudioDevice(AudioDevice* device) { st().device = device ? device : &st().nullDevice; }

std::shared_ptr<AudioClip> AudioClip::load(const std::string& path) {
    // The cache key is the path as the caller gave it, before ".wav" is added. Failed loads are
    // not stored, so the next call tries the file again.
    if (auto it = st().clips.find(path); it != st().clips.end()) return it->second;
    std::string rel = path;
    if (rel.size() < 4 || rel.substr(rel.size() - 4) != ".wav") rel += ".wav";
    // Two dots anywhere are refused, even inside a name such as a..b.wav, and the caller gets null
    // without a log line.
    if (rel.find("..") != std::string::npos) return nullptr;
    std::ifstream f(Paths::join(Paths::assetDir(), rel), std::ios::binary);
    if (!f) return nullptr;
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(f)), {});
    if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) || std::memcmp(d.data() + 8, "WAVE", 4)) {
        Log::error("assets/" + rel + ": not a WAV file");
        return nullptr;
    }
    int channels = 0, rate = 0, bits = 0;
    const unsigned char* pcm = nullptr;
    size_t pcmLen = 0;
    // Walks the chunks after the 12-byte header, each with a 4-byte tag, a 4-byte length and a
    // body. A 16-byte "fmt " chunk at 12 puts the next chunk at 12 + 8 + 16 = 36. Unknown chunks
    // are stepped over.
    for (size_t at = 12; at + 8 <= d.size();) {
        std::uint32_t len = le32(&d[at + 4]);
        const unsigned char* body = &d[at + 8];
        // A length that runs past the end of the file is cut to the bytes present, so later reads
        // through body and pcm stay inside d.
        if (at + 8 + len > d.size()) len = static_cast<std::uint32_t>(d.size() - at - 8);
        if (!std::memcmp(&d[at], "fmt ", 4) && len >= 16) {
            if (le16(body) != 1) break;  // PCM only
            channels = le16(body + 2);
            rate = static_cast<int>(le32(body + 4));
            bits = le16(body + 14);
        } else if (!std::memcmp(&d[at], "data", 4)) {
            pcm = body;
            pcmLen = len;
        }
        // Chunk bodies are padded to an even size: a length of 5 advances by 8 + 5 + 1 = 14.
        at += 8 + len + (len & 1);
    }
    if (!pcm || bits != 16 || channels < 1 || channels > 2 || rate <= 0) {
        Log::error("assets/" + rel + ": only 16-bit PCM mono or stereo WAV files are supported");
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->name = path;
    clip->sampleRate = rate;
    // A trailing partial frame is dropped: 10 bytes of stereo give 10 / 4 = 2 frames.
    size_t frames = pcmLen / (2 * static_cast<size_t>(channels));
    clip->samples.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        int sum = 0;
        for (int c = 0; c < channels; ++c) sum += static_cast<std::int16_t>(le16(pcm + (i * channels + c) * 2));
        // Stereo is mixed to mono by averaging, so 1000 and -400 become 300. The sum is an int
        // because two 16-bit samples can overflow 16 bits.
        clip->samples[i] = static_cast<std::int16_t>(sum / channels);
    }
    st().clips[path] = clip;
    return clip;
}

// The listener enabled last wins; when it is disabled, the one enabled before it takes over again.
AudioListener* AudioListener::current() {
    auto& v = st().listeners;
    return v.empty() ? nullptr : v.back();
}
void AudioListener::onEnable() { st().listeners.push_back(this); }
void AudioListener::onDisable() { std::erase(st().listeners, this); }

AudioSource::Spatial AudioSource::spatial() const {
    Spatial s;
    float blend = mathf::clamp01(spatialBlend);
    AudioListener* ear = AudioListener::current();
    if (blend <= 0 || !ear) return s;
    const Transform& listener = ear->transform();
    // The offset is turned into the listener's own axes, so its x component tells how far to the
    // side the source lies, whichever way the listener faces.
    Vec3 local = listener.inverseTransformDirection(transform().position() - listener.position());
    float d = local.length();
    // The two floors keep minD above zero and maxD above minD, so the fade below never divides by
    // zero.
    float minD = std::max(minDistance, 0.01f), maxD = std::max(maxDistance, minD + 0.01f);
    // Full gain up to minD, then falling as minD / d. With distances 1 and 11, a source at 2 gets
    // 0.5; the fade starts at 9, so at 10 the gain 0.1 is halved to 0.05.
    float g = d <= minD ? 1.0f : minD / d;
    // The last fifth before maxDistance fades to silence, so nothing cuts off audibly.
    float fadeFrom = minD + (maxD - minD) * 0.8f;
    if (d >= maxD) g = 0;
    else if (d > fadeFrom) g *= 1.0f - (d - fadeFrom) / (maxD - fadeFrom);
    float pan = d > 1e-4f ? mathf::clamp(local.x / d, -1.0f, 1.0f) : 0.0f;
    // Blends between full gain and the distance gain: g = 0.2 at a blend of 0.5 gives 0.6.
    s.gain = 1.0f + (g - 1.0f) * blend;
    s.pan = pan * blend;
    return s;
}

float AudioSource::effectiveVolume() const { return mute ? 0.0f : mathf::clamp01(volume) * spatial().gain; }

// Restarts the source's main voice: a voice already held is stopped first, since voice_ can track
// just one. One-shots keep sounding.
void AudioSource::play() {
    if (!clip) return;
    if (voice_ >= 0) st().device->stop(voice_);
    voice_ = st().device->start(clip, effectiveVolume(), pitch, loop);
    st().device->setPan(voice_, spatial().pan);
    // A voice started during the global pause is paused at once, and Audio::setPaused(false) later
    // resumes it through voice_.
    if (st().paused && !ignoreListenerPause) st().device->setPaused(voice_, true);
    record(*this, clip, false);
}

void AudioSource::stop() {
    if (voice_ >= 0) st().device->stop(voice_);
    voice_ = -1;
    for (int v : shots_) st().device->stop(v);
    shots_.clear();
}

// Holds the main voice but keeps its id; one-shots are not touched.
void AudioSource::pause() {
    if (voice_ >= 0) st().device->setPaused(voice_, true);
}

bool AudioSource::isPlaying() const { return voice_ >= 0 && st().device->playing(voice_); }

// Each call gets a voice of its own, so one-shots overlap each other and the main voice. Their ids
// are kept in shots_ so that stop() and the global pause can reach them.
void AudioSource::playOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale) {
    if (!c) return;
    int v = st().device->start(c, effectiveVolume() * volumeScale, pitch, false);
    st().device->setPan(v, spatial().pan);
    if (st().paused && !ignoreListenerPause) st().device->setPaused(v, true);
    // Finished one-shots are pruned before the new id goes in, which keeps the list from growing
    // with every shot fired.
    std::erase_if(shots_, [](int id) { return !st().device->playing(id); });
    shots_.push_back(v);
    record(*this, c, true);
}

void AudioSource::onEnable() {
    st().sources.push_back(this);
    if (playOnAwake) play();
}

void AudioSource::onDisable() {
    auto& v = st().sources;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    stop();
}

// Repeats the work of onDisable because a source that is not enabled gets no onDisable on
// destruction, yet may hold a voice from a direct play(). Running both does no harm.
void AudioSource::onDestroy() {
    auto& v = st().sources;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    stop();
}

void Audio::setPaused(bool paused) {
    st().paused = paused;
    for (AudioSource* s : st().sources) {
        if (s->ignoreListenerPause) continue;
        if (s->voice_ >= 0) st().device->setPaused(s->voice_, paused);
        for (int v : s->shots_) st().device->setPaused(v, paused);
    }
}

// Pushes the current volume, pitch and pan of each enabled source's main voice to the device.
// World::frame calls it after late update, so it sees the final positions of the frame.
void Audio::updateVoices() {
    AudioDevice& dev = *st().device;
    for (AudioSource* s : st().sources) {
        if (s->voice_ < 0) continue;
        AudioSource::Spatial sp = s->spatial();
        dev.setVolume(s->voice_, s->mute ? 0.0f : mathf::clamp01(s->volume) * sp.gain);
        dev.setPitch(s->voice_, s->pitch);
        dev.setPan(s->voice_, sp.pan);
    }
}

bool Audio::paused() { return st().paused; }
void Audio::setMasterVolume(float v) {
    st().master = mathf::clamp01(v);
    st().device->setMasterVolume(st().master);
}
float Audio::masterVolume() { return st().master; }
// Refers to the live list, which grows with each play and is emptied by clearPlayed(); copy it to
// keep a snapshot.
const std::vector<PlayedSound>& Audio::played() { return st().played; }
void Audio::clearPlayed() { st().played.clear(); }

// Engine::reset calls this after the world is torn down, so sounds logged by destroy hooks are
// dropped too. Loaded clips, the device and the master volume stay as they are.
void resetAudioRecords() {
    st().played.clear();
    st().paused = false;
    st().sources.clear();
    st().listeners.clear();
}

}  // namespace engine
