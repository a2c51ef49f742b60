// The software mixer behind the SDL device: one-shots overlap and end, loops keep going,
// volumes and the pause apply, pitch and sample rate resample, loud sums saturate softly.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/mixer.h"

using engine::AudioClip;
using engine::detail::Mixer;

namespace {

std::shared_ptr<AudioClip> constant(float level, int samples, int rate = 44100) {
    auto c = std::make_shared<AudioClip>();
    c->name = "tone";
    c->sampleRate = rate;
    c->samples.assign(size_t(samples), std::int16_t(std::lround(level * 32767)));
    return c;
}

/// Mixes `frames` stereo frames and returns the left channel.
std::vector<float> mix(Mixer& m, int frames) {
    std::vector<float> out(size_t(frames) * 2, 0.0f);
    m.mix(out.data(), frames);
    std::vector<float> left;
    for (int i = 0; i < frames; ++i) left.push_back(out[size_t(i) * 2]);
    return left;
}

TEST(Mixer, OneShotsOverlapAndEnd) {
    Mixer m;
    int a = m.start(constant(0.2f, 1000), 1.0f, 1.0f, false);
    int b = m.start(constant(0.1f, 500), 1.0f, 1.0f, false);
    auto s = mix(m, 400);
    EXPECT_NEAR(s[300], 0.3f, 1e-3f);  // the two sum
    EXPECT_TRUE(m.playing(a));
    EXPECT_TRUE(m.playing(b));
    s = mix(m, 400);
    EXPECT_NEAR(s[50], 0.3f, 1e-3f);
    EXPECT_NEAR(s[200], 0.2f, 1e-3f);   // the short one ended at 500
    EXPECT_FALSE(m.playing(b));
    mix(m, 400);
    EXPECT_FALSE(m.playing(a));
    EXPECT_EQ(m.voiceCount(), 0);
    // A clip with no samples never plays.
    EXPECT_FALSE(m.playing(m.start(std::make_shared<AudioClip>(), 1, 1, false)));
    EXPECT_FALSE(m.playing(m.start(nullptr, 1, 1, true)));
}

TEST(Mixer, LoopsKeepPlayingUntilStopped) {
    Mixer m;
    int v = m.start(constant(0.25f, 100), 1.0f, 1.0f, true);
    auto s = mix(m, 1000);
    EXPECT_NEAR(s[999], 0.25f, 1e-3f);
    EXPECT_TRUE(m.playing(v));
    m.stop(v);
    EXPECT_FALSE(m.playing(v));
    EXPECT_FLOAT_EQ(mix(m, 10)[5], 0.0f);
}

TEST(Mixer, VolumesAndPauseApply) {
    Mixer m;
    int v = m.start(constant(0.5f, 100000), 0.5f, 1.0f, false);
    EXPECT_NEAR(mix(m, 100)[50], 0.25f, 1e-3f);
    m.setMasterVolume(0.5f);
    EXPECT_NEAR(mix(m, 100)[50], 0.125f, 1e-3f);
    // A volume change glides (no click) and then holds.
    m.setVolume(v, 1.0f);
    auto s = mix(m, 1000);
    EXPECT_LT(s[0], 0.2f);
    EXPECT_NEAR(s[999], 0.25f, 1e-3f);
    m.setPaused(v, true);
    EXPECT_FLOAT_EQ(mix(m, 100)[50], 0.0f);
    EXPECT_TRUE(m.playing(v));          // paused, not finished
    m.setPaused(v, false);
    EXPECT_NEAR(mix(m, 100)[50], 0.25f, 1e-3f);
}

TEST(Mixer, PitchAndSampleRateChangeTheSpeed) {
    struct Case {
        float pitch;
        int rate;
        int framesToEnd;  ///< output frames at 44100 Hz the clip of 4410 samples lasts
    };
    const Case cases[] = {{1.0f, 44100, 4410}, {2.0f, 44100, 2205}, {0.5f, 44100, 8820}, {1.0f, 22050, 8820}};
    for (const Case& c : cases) {
        Mixer m;
        int v = m.start(constant(0.1f, 4410, c.rate), 1.0f, c.pitch, false);
        mix(m, c.framesToEnd - 10);
        EXPECT_TRUE(m.playing(v)) << c.pitch << " " << c.rate;
        mix(m, 20);
        EXPECT_FALSE(m.playing(v)) << c.pitch << " " << c.rate;
    }
}

TEST(Mixer, LoudSumsSaturateSoftly) {
    Mixer m;
    for (int i = 0; i < 6; ++i) m.start(constant(0.9f, 1000), 1.0f, 1.0f, false);
    auto s = mix(m, 100);
    EXPECT_LE(s[50], 1.0f);
    EXPECT_GT(s[50], 0.95f);
    Mixer quiet;
    quiet.start(constant(0.5f, 1000), 1.0f, 1.0f, false);
    EXPECT_NEAR(mix(quiet, 100)[50], 0.5f, 1e-3f);  // below the knee: untouched
}

TEST(Mixer, PanSplitsAVoiceBetweenTheSidesAtConstantPower) {
    struct Case {
        float pan, left, right;
    };
    const Case cases[] = {{0.0f, 0.25f, 0.25f}, {-1.0f, 0.3536f, 0.0f}, {1.0f, 0.0f, 0.3536f}, {0.5f, 0.1353f, 0.3266f}};
    for (const Case& c : cases) {
        Mixer m;
        int v = m.start(constant(0.25f, 4000), 1.0f, 1.0f, true);
        m.setPan(v, c.pan);  // before it has sounded: no glide
        std::vector<float> out(2 * 200, 0.0f);
        m.mix(out.data(), 200);
        EXPECT_NEAR(out[2 * 150], c.left, 1e-3f) << c.pan;
        EXPECT_NEAR(out[2 * 150 + 1], c.right, 1e-3f) << c.pan;
        // Power stays the same wherever the voice stands.
        EXPECT_NEAR(out[300] * out[300] + out[301] * out[301], 2 * 0.25f * 0.25f, 1e-3f) << c.pan;
    }
}

TEST(Mixer, APlayingVoiceTakesANewPitch) {
    Mixer m;
    int v = m.start(constant(0.1f, 4410), 1.0f, 1.0f, false);
    mix(m, 2205);  // half the clip at pitch 1
    m.setPitch(v, 2.0f);
    mix(m, 1100);  // the other half at double speed takes 1102 frames
    EXPECT_TRUE(m.playing(v));
    mix(m, 10);
    EXPECT_FALSE(m.playing(v));
}

}  // namespace
