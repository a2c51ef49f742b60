// Audio: clips, sources on scene objects, the listener, the global pause.
//
// Playback goes to the current audio device (SDL in the window, a recording null device
// headless). A source with ignoreListenerPause keeps sounding while the game's audio is
// paused; the interface sounds use that, so clicks on the pause menu are heard.
//
// A playing source's voice follows the source: after the late updates of every frame its
// pitch, volume and mute are sent to the device again, so a siren or an engine sound can be
// changed while it plays. A source with spatialBlend above 0 is heard in 3D relative to the
// enabled AudioListener: full volume within minDistance, falling as minDistance / distance
// beyond it, fading to silence at maxDistance; panned left or right by the side of the
// listener it is on. spatialBlend mixes the 2D (1, centred) and the 3D gain and pan linearly.
// Without a listener a 3D source plays as 2D.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/object.h"

namespace engine {

/// Mono 16-bit PCM at 44100 Hz, decoded from a WAV file under the asset directory.
struct AudioClip {
    std::string name;
    std::vector<std::int16_t> samples;
    int sampleRate = 44100;
    float length() const { return samples.empty() ? 0.0f : float(samples.size()) / float(sampleRate); }
    /// Loads <asset dir>/<path> (".wav" appended when missing); nullptr when absent.
    static std::shared_ptr<AudioClip> load(const std::string& path);
};

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1.0f;     ///< 0..1
    float pitch = 1.0f;      ///< playback speed factor
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;
    bool ignoreListenerPause = false;
    /// 0: heard the same everywhere (interface sounds); 1: fully in 3D.
    float spatialBlend = 0.0f;
    float minDistance = 1.0f;    ///< m: full volume this close
    float maxDistance = 500.0f;  ///< m: silent this far

    /// Gain (0..1) and pan (-1 left .. 1 right) this source gets from its position and the
    /// listener, before its volume; (1, 0) for a 2D source or without a listener.
    struct Spatial {
        float gain = 1.0f;
        float pan = 0.0f;
    };
    Spatial spatial() const;
    /// The volume the device plays this source's voice with now: volume x gain, 0 when muted.
    float effectiveVolume() const;

    void play();
    void stop();
    void pause();
    bool isPlaying() const;
    /// Plays `c` once, overlapping whatever this source is already playing.
    void playOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale = 1.0f);

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class Audio;
    int voice_ = -1;
    std::vector<int> shots_;  ///< one-shot voices, pruned as they end
};

/// The ears of the 3D sound: put one on the camera's object. The most recently enabled one
/// is used.
class AudioListener : public Component {
public:
    void onEnable() override;
    void onDisable() override;
    static AudioListener* current();
};

/// What the audio device was asked to play (kept for tests and the headless runner).
struct PlayedSound {
    std::string clip;
    std::string source;  ///< the source's object name
    bool oneShot = false;
    bool audible = true; ///< false when it started while the game's audio was paused
};

class Audio {
public:
    /// Pauses all sources except those with ignoreListenerPause.
    static void setPaused(bool paused);
    static bool paused();
    static void setMasterVolume(float v);
    static float masterVolume();
    static const std::vector<PlayedSound>& played();
    static void clearPlayed();
    /// Sends every playing source's pitch, volume and pan to the device (the engine calls it
    /// once a frame, after the late updates).
    static void updateVoices();
};

/// The sound device behind Audio (engine side).
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    /// Starts a voice; returns its id.
    virtual int start(const std::shared_ptr<AudioClip>& clip, float volume, float pitch, bool loop) = 0;
    virtual void stop(int voice) = 0;
    virtual void setPaused(int voice, bool paused) = 0;
    virtual void setVolume(int voice, float volume) = 0;
    virtual void setPitch(int /*voice*/, float /*pitch*/) {}
    /// -1 left, 0 centre, 1 right.
    virtual void setPan(int /*voice*/, float /*pan*/) {}
    virtual bool playing(int voice) const = 0;
    virtual void setMasterVolume(float v) = 0;
};
/// Installs a device (nullptr: the null device). The engine does not own it.
void setAudioDevice(AudioDevice* device);

}  // namespace engine
