// Audio sources: a playing voice follows its source's pitch, volume and mute; 3D sources are
// attenuated by their distance from the listener and panned by its side.
#include <gtest/gtest.h>

#include <map>

#include "platform/audio.h"
#include "platform/engine.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

/// A device that keeps what it was last told for each voice.
class RecordingDevice final : public AudioDevice {
public:
    struct Voice {
        float volume = 0, pitch = 0, pan = 0;
        bool loop = false;
    };
    std::map<int, Voice> voices;
    int start(const std::shared_ptr<AudioClip>&, float volume, float pitch, bool loop) override {
        voices[next_] = {volume, pitch, 0, loop};
        return next_++;
    }
    void stop(int voice) override { voices.erase(voice); }
    void setPaused(int, bool) override {}
    void setVolume(int voice, float volume) override { voices[voice].volume = volume; }
    void setPitch(int voice, float pitch) override { voices[voice].pitch = pitch; }
    void setPan(int voice, float pan) override { voices[voice].pan = pan; }
    bool playing(int voice) const override { return voices.count(voice) > 0; }
    void setMasterVolume(float) override {}

private:
    int next_ = 1;
};

class AudioSources : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        setAudioDevice(&device);
        clip->name = "tone";
        clip->samples.assign(44100, 1000);
    }
    void TearDown() override {
        setAudioDevice(nullptr);
        EngineTest::TearDown();
    }
    AudioSource& source(Vec3 at, float blend) {
        GameObject& g = GameObject::create("Siren");
        g.transform().setPosition(at);
        auto& s = g.addComponent<AudioSource>();
        s.clip = clip;
        s.loop = true;
        s.spatialBlend = blend;
        s.minDistance = 5;
        s.maxDistance = 200;
        return s;
    }
    RecordingDevice device;
    std::shared_ptr<AudioClip> clip = std::make_shared<AudioClip>();
};

TEST_F(AudioSources, APlayingVoiceFollowsPitchVolumeAndMute) {
    AudioSource& s = source({}, 0);
    s.play();
    frames(1);
    ASSERT_EQ(device.voices.size(), 1u);
    RecordingDevice::Voice& v = device.voices.begin()->second;
    EXPECT_FLOAT_EQ(v.pitch, 1.0f);
    s.pitch = 1.7f;
    s.volume = 0.4f;
    frames(1);
    EXPECT_FLOAT_EQ(v.pitch, 1.7f);
    EXPECT_FLOAT_EQ(v.volume, 0.4f);
    s.mute = true;
    frames(1);
    EXPECT_FLOAT_EQ(v.volume, 0.0f);
    s.mute = false;
    frames(1);
    EXPECT_FLOAT_EQ(v.volume, 0.4f);
    // A stopped source's voice is gone and nothing is sent for it any more.
    s.stop();
    frames(1);
    EXPECT_TRUE(device.voices.empty());
}

TEST_F(AudioSources, ThreeDSoundFallsWithDistanceAndPansToItsSide) {
    GameObject& ears = GameObject::create("Camera");
    ears.addComponent<AudioListener>();
    struct Case {
        Vec3 at;
        float blend, gain, pan;
    };
    // The listener stands at the origin looking along +z; +x is its right.
    const Case cases[] = {
        {{0, 0, 3}, 1, 1.0f, 0.0f},      // within minDistance: full
        {{0, 0, 50}, 1, 0.1f, 0.0f},     // minDistance / distance
        {{20, 0, 0}, 1, 0.25f, 1.0f},    // right
        {{-20, 0, 0}, 1, 0.25f, -1.0f},  // left
        {{0, 0, 250}, 1, 0.0f, 0.0f},    // beyond maxDistance: silent
        {{0, 0, 180.5f}, 1, 5.0f / 180.5f * 0.5f, 0.0f},  // half way through the last fifth's fade
        {{20, 0, 0}, 0.5f, 0.625f, 0.5f},  // half 3D
        {{20, 0, 0}, 0, 1.0f, 0.0f},       // 2D: the same everywhere
    };
    for (const Case& c : cases) {
        AudioSource& s = source(c.at, c.blend);
        AudioSource::Spatial sp = s.spatial();
        EXPECT_NEAR(sp.gain, c.gain, 1e-3f) << c.at.x << " " << c.at.z << " blend " << c.blend;
        EXPECT_NEAR(sp.pan, c.pan, 1e-3f) << c.at.x << " " << c.at.z << " blend " << c.blend;
        s.gameObject().destroy();
        frames(1);
    }
    // The listener turned half round: what was on the right is now on the left.
    ears.transform().setEulerAngles({0, 180, 0});
    AudioSource& right = source({20, 0, 0}, 1);
    EXPECT_NEAR(right.spatial().pan, -1.0f, 1e-3f);
    // The voice follows the car as it drives past.
    right.play();
    frames(1);
    RecordingDevice::Voice& v = device.voices.begin()->second;
    EXPECT_NEAR(v.volume, 0.25f, 1e-3f);
    right.transform().setPosition({-5, 0, 0});
    frames(1);
    EXPECT_NEAR(v.volume, 1.0f, 1e-3f);
    EXPECT_NEAR(v.pan, 1.0f, 1e-3f);
    // Without a listener it plays as 2D.
    ears.destroy();
    frames(2);
    EXPECT_NEAR(v.volume, 1.0f, 1e-3f);
    EXPECT_NEAR(v.pan, 0.0f, 1e-3f);
}

}  // namespace
