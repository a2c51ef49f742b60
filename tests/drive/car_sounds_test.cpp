// The car's sounds in a headless free drive, heard through the real mixer from the drive
// camera: the tyres squeal while they slide and are silent while they grip, hits thump by how
// hard they are (none for a touch, one per hit), the sound setting silences all of it, the
// levels stay in balance without reaching the limiter, and a car's voices go with the car.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "content/car_sounds.h"
#include "drive/drive_fixture.h"
#include "engine/audio/mixer.h"
#include "platform/audio.h"
#include "platform/resources.h"
#include "state/SoundEffects.h"

using namespace engine;
using namespace drive_testing;
using content::drive::HitThump;
using content::drive::TyreSqueal;

namespace {

/// What the mixer put out over a stretch of frames (both channels).
struct Heard {
    float peak = 0;
    double sumSquares = 0;
    long samples = 0;
    float rms() const { return samples ? float(std::sqrt(sumSquares / double(samples))) : 0.0f; }
};

class CarSounds : public DriveTest {
protected:
    void SetUp() override {
        DriveTest::SetUp();
        setAudioDevice(&mixer);
    }
    void TearDown() override {
        DriveTest::TearDown();
        setAudioDevice(nullptr);
    }

    /// Runs frames of 1/60 s for `seconds`, mixing each frame's sound as the device would;
    /// `eachFrame` runs after every frame.
    Heard listen(float seconds, const std::function<void()>& eachFrame = {}) {
        Heard h;
        const int perFrame = mixer.outputRate() / 60;
        std::vector<float> out(size_t(perFrame) * 2);
        for (int i = 0; i < int(std::lround(seconds * 60)); ++i) {
            frames(1);
            std::fill(out.begin(), out.end(), 0.0f);
            mixer.mix(out.data(), perFrame);
            for (float x : out) {
                h.peak = std::max(h.peak, std::fabs(x));
                h.sumSquares += double(x) * double(x);
            }
            h.samples += long(out.size());
            if (eachFrame) eachFrame();
        }
        return h;
    }

    /// Listens frame by frame until `pred` holds, at most `maxSeconds`; the seconds it took, or -1.
    float until(const std::function<bool()>& pred, float maxSeconds = 20) {
        for (int i = 0; i <= int(maxSeconds * 60); ++i) {
            if (pred()) return float(i) / 60.0f;
            listen(1.0f / 60);
        }
        return -1;
    }

    /// The player's car, driven through its fields.
    CarController& drivenCar() {
        CarController* c = car();
        EXPECT_NE(c, nullptr);
        c->externalController = true;
        // Only the car is listened to: the interface's clicks stay out of the measure.
        if (SoundEffects* ui = SoundEffects::instance())
            if (AudioSource* s = ui->audioSource.get()) s->mute = true;
        return *c;
    }
    /// The car standing at `at` until the camera has settled behind it, then moving at `kmh`
    /// straight ahead (+z).
    void launch(CarController& c, Vec3 at, float kmh) {
        place(c, at);
        c.brakeInput = 1;
        listen(1.5f);
        c.brakeInput = 0;
        c.rigidbody()->setVelocity({0, 0, kmh / 3.6f});
    }
    static void place(CarController& c, Vec3 at, Vec3 velocity = {}) {
        c.gasInput = c.brakeInput = c.steerInput = c.handbrakeInput = 0;
        c.transform().setPositionAndRotation(at, Quat::identity());
        c.rigidbody()->setVelocity(velocity);
        c.rigidbody()->setAngularVelocity({});
    }
    static AudioSource& voice(CarController& c, const char* name) {
        Transform* t = c.transform().find(name);
        EXPECT_NE(t, nullptr) << name;
        return *t->gameObject().getComponent<AudioSource>();
    }
    static TyreSqueal& squeal(CarController& c) {
        return *c.transform().find("Tyre_Sound")->gameObject().getComponent<TyreSqueal>();
    }
    /// Only `name`'s voice is heard.
    static void solo(CarController& c, const std::string& name) {
        for (const char* v : {"Engine_Sound", "Tyre_Sound", "Hit_Sound"}) voice(c, v).mute = !name.empty() && v != name;
    }
    /// Thumps played since the last clearPlayed, by clip.
    static int thumps(const char* clip = nullptr) {
        int n = 0;
        for (const PlayedSound& p : Audio::played())
            n += p.source == "Hit_Sound" && (!clip || p.clip == clip);
        return n;
    }
    /// A wall across the drive 10 m ahead of `z` (its face at z + 9.5).
    static void wallAhead(float z) {
        GameObject& wall = GameObject::create("Wall");
        wall.setLayer(content::drive::kGroundLayer);
        wall.transform().setPosition({0, 1.5f, z + 10});
        wall.addComponent<BoxCollider>().setSize({300, 3, 1});
    }

    detail::Mixer mixer;
};

// ---- tyres -------------------------------------------------------------------------------------------

TEST_F(CarSounds, TyresSquealWhileTheySlideAndNotWhileTheyGrip) {
    startDrive();
    CarController& c = drivenCar();
    solo(c, "Tyre_Sound");
    TyreSqueal& s = squeal(c);
    AudioSource& src = voice(c, "Tyre_Sound");
    struct Case {
        const char* name;
        float runUpKmh;                           ///< gas from a standstill up to this first
        std::function<void(CarController&)> act;  ///< then these inputs for two seconds
        bool loud;
    };
    const Case cases[] = {
        {"standing", 0, [](CarController&) {}, false},
        {"full throttle from a standstill", 0, [](CarController& k) { k.gasInput = 1; }, false},
        {"cruising straight at 80 km/h", 80, [](CarController& k) { k.gasInput = 0.4f; }, false},
        {"a gentle curve at 80 km/h", 80, [](CarController& k) { k.gasInput = 0.5f, k.steerInput = 0.2f; }, false},
        {"a handbrake turn at 70 km/h", 70, [](CarController& k) { k.steerInput = 1, k.handbrakeInput = 1; }, true},
        {"full lock at 90 km/h", 90, [](CarController& k) { k.steerInput = 1; }, true},
        {"brakes locked at 90 km/h", 90, [](CarController& k) { k.ABS = false, k.brakeInput = 1; }, true},
    };
    for (const Case& k : cases) {
        place(c, {0, 0.3f, 0});
        c.ABS = true;
        c.brakeInput = 1;
        listen(1.5f);
        ASSERT_EQ(s.level(), 0.0f) << k.name << ": still squealing from the case before";
        c.brakeInput = 0;
        if (k.runUpKmh > 0) {
            c.gasInput = 1;
            ASSERT_GE(until([&] { return c.speed() >= k.runUpKmh; }), 0) << k.name;
            c.gasInput = 0;
        }
        k.act(c);
        float most = 0, biggestStep = 0, before = src.volume;
        const Heard h = listen(2.0f, [&] {
            most = std::max(most, s.level());
            biggestStep = std::max(biggestStep, std::fabs(src.volume - before));
            before = src.volume;
        });
        if (k.loud) {
            EXPECT_GT(most, 0.7f) << k.name;
            EXPECT_GT(h.rms(), 0.03f) << k.name << ": heard from the chase camera";
            // The level glides in: no jump from silence to full in one frame (a click).
            EXPECT_LT(biggestStep, 0.35f * s.maxVolume) << k.name;
        } else {
            EXPECT_EQ(most, 0.0f) << k.name;
            EXPECT_EQ(h.peak, 0.0f) << k.name;
            EXPECT_FALSE(src.isPlaying()) << k.name << ": no voice while the tyres grip";
        }
        c.ABS = true;
    }
}

// ---- hits --------------------------------------------------------------------------------------------

TEST_F(CarSounds, HitsThumpLouderTheHarderTheyAre) {
    startDrive();
    CarController& c = drivenCar();
    solo(c, "Hit_Sound");
    struct Case {
        float kmh;          ///< into a wall 2 m ahead
        const char* clip;   ///< nullptr: no thump
    };
    const Case cases[] = {{4, nullptr}, {15, content::drive::kHitLightPath}, {30, content::drive::kHitHeavyPath},
                          {60, content::drive::kHitHeavyPath}};
    wallAhead(100);
    float louder = 0;
    for (const Case& k : cases) {
        launch(c, {0, 0.3f, 105.5f}, k.kmh);
        Audio::clearPlayed();
        const Heard h = listen(2.5f);
        ASSERT_LT(c.transform().position().z, 109.5f) << k.kmh << " km/h: the car went through the wall";
        if (!k.clip) {
            EXPECT_EQ(thumps(), 0) << k.kmh << " km/h: a touch makes no sound";
            EXPECT_EQ(h.peak, 0.0f) << k.kmh;
            continue;
        }
        EXPECT_EQ(thumps(), 1) << k.kmh << " km/h";
        EXPECT_EQ(thumps(k.clip), 1) << k.kmh << " km/h plays " << k.clip;
        EXPECT_GT(h.peak, louder) << k.kmh << " km/h is louder than the slower hit";
        louder = h.peak;
    }
}

TEST_F(CarSounds, AScrapeThumpsOnceAndACarToCarHitOnce) {
    startDrive();
    CarController& c = drivenCar();
    auto& thump = *c.gameObject().getComponent<HitThump>();
    Rigidbody& body = *c.rigidbody();
    Collision hit;
    hit.impulse = {0, 0, -6.0f * body.mass()};  // a crash: 6 m/s out of the car
    ContactPoint at;
    at.point = c.transform().position() + Vec3{0, 0.5f, 2.2f};
    hit.contacts = {at};
    Audio::clearPlayed();
    // A car grinding along a wall touches it again every step or two.
    for (int i = 0; i < 12; ++i) {
        thump.onCollisionEnter(hit);
        frames(1);
    }
    EXPECT_EQ(thumps(), 1) << "one thump for a scrape of 0.2 s";
    frames(int(thump.cooldownSeconds * 60) + 1);
    thump.onCollisionEnter(hit);
    EXPECT_EQ(thumps(), 2) << "the next hit after the cooldown is heard";
    EXPECT_LT((voice(c, "Hit_Sound").transform().position() - at.point).length(), 1e-3f) << "heard where it hit";

    // Another car of the same kind, its thump on its own body; both hear the same contact.
    GameObject* other = instantiate("Vehicles/" + std::string(kCar), {8, 0.3f, 0}, Quat::identity());
    ASSERT_NE(other, nullptr);
    other->setActive(true);
    frames(int(thump.cooldownSeconds * 60) + 1);
    auto& theirs = *other->getComponent<HitThump>();
    Collision toThem = hit, toUs = hit;
    toThem.rigidbody = Ref<Rigidbody>(body);
    toUs.rigidbody = Ref<Rigidbody>(*other->getComponent<Rigidbody>());
    toThem.impulse = hit.impulse * -1.0f;
    Audio::clearPlayed();
    thump.onCollisionEnter(toUs);
    theirs.onCollisionEnter(toThem);
    EXPECT_EQ(thumps(), 1) << "a hit between two cars sounds once";
}

// ---- the sound setting -------------------------------------------------------------------------------

TEST_F(CarSounds, TheSoundSettingSilencesEveryCarSound) {
    // Set in the garage; the drive keeps it.
    PlayerModel::instance().setSoundOFF(true);
    Audio::setPaused(true);
    startDrive();
    CarController& c = drivenCar();
    wallAhead(60);
    c.gasInput = 1;
    Heard h = listen(3.5f);
    c.gasInput = 0;
    c.steerInput = 1;
    c.handbrakeInput = 1;
    Heard slide = listen(1.0f);
    place(c, {0, 0.3f, 65.5f}, {0, 0, 50 / 3.6f});
    Heard crash = listen(1.0f);
    EXPECT_EQ(h.peak + slide.peak + crash.peak, 0.0f) << "nothing is heard";
    EXPECT_EQ(thumps(), 0);
    EXPECT_LE(mixer.voiceCount(), 1) << "no squeal or thump voices wait paused (only the engine's loop)";

    // Sound on again: the engine is heard, and no hit from before comes back.
    PlayerModel::instance().setSoundOFF(false);
    Audio::setPaused(false);
    Audio::clearPlayed();
    c.gasInput = 0.5f;
    c.steerInput = c.handbrakeInput = 0;
    place(c, {0, 0.3f, 0});
    h = listen(0.5f);
    EXPECT_GT(h.peak, 0.0f);
    EXPECT_EQ(thumps(), 0);
}

// ---- levels ------------------------------------------------------------------------------------------

TEST_F(CarSounds, LevelsStayInBalanceAndBelowTheLimiter) {
    startDrive();
    CarController& c = drivenCar();
    wallAhead(200);
    // The engine alone at full throttle.
    solo(c, "Engine_Sound");
    c.gasInput = 1;
    ASSERT_GE(until([&] { return c.speed() >= 70; }), 0);
    const Heard engineNote = listen(0.5f);
    // The squeal alone in a handbrake turn.
    solo(c, "Tyre_Sound");
    c.gasInput = 0;
    c.steerInput = 1;
    c.handbrakeInput = 1;
    const Heard squealing = listen(1.5f);
    // A crash alone at 60 km/h, its first tenth of a second.
    solo(c, "Hit_Sound");
    launch(c, {0, 0.3f, 205.5f}, 60);
    Audio::clearPlayed();
    ASSERT_GE(until([] { return thumps() > 0; }, 1), 0);
    ASSERT_EQ(thumps(content::drive::kHitHeavyPath), 1);
    const Heard crash = listen(0.1f);
    EXPECT_GT(squealing.rms(), 0.4f * engineNote.rms()) << "the squeal is heard over the engine";
    EXPECT_LT(squealing.peak, crash.peak) << "a squeal is never louder than a crash";
    EXPECT_LT(squealing.rms(), crash.rms());

    // All of it at once: sliding into the wall sideways at full throttle.
    solo(c, "");
    launch(c, {0, 0.3f, 195}, 70);
    c.gasInput = 1;
    c.steerInput = 1;
    c.handbrakeInput = 1;
    Audio::clearPlayed();
    const Heard all = listen(2.0f);
    EXPECT_GE(thumps(), 1) << "the turn ends in the wall";
    EXPECT_LT(all.peak, 0.8f) << "the mix stays below the mixer's limiter";
    std::printf("levels (peak / rms): engine %.3f / %.3f, squeal %.3f / %.3f, crash %.3f / %.3f, all at once %.3f\n",
                engineNote.peak, engineNote.rms(), squealing.peak, squealing.rms(), crash.peak, crash.rms(), all.peak);
}

// ---- lifetime ----------------------------------------------------------------------------------------

TEST_F(CarSounds, EveryCarHasItsSoundsAndTheirVoicesGoWithTheCar) {
    startDrive();
    std::vector<std::string> paths{"Vehicles/Police"};
    for (const std::string& name : content::drive::carAssetNames()) paths.push_back("Vehicles/" + name);
    for (const std::string& path : paths) {
        GameObject* g = instantiate(path, {-30, 0.3f, 0}, Quat::identity());
        ASSERT_NE(g, nullptr) << path;
        for (const char* name : {"Engine_Sound", "Tyre_Sound", "Hit_Sound"}) {
            Transform* t = g->transform().find(name);
            ASSERT_NE(t, nullptr) << path << " " << name;
            EXPECT_EQ(t->gameObject().getComponent<AudioSource>()->spatialBlend, 1.0f) << path << " " << name;
        }
        auto* thump = g->getComponent<HitThump>();
        ASSERT_NE(thump, nullptr) << path;
        EXPECT_TRUE(thump->light && thump->heavy) << path << ": both hit sounds are shipped";
        EXPECT_TRUE(g->transform().find("Tyre_Sound")->gameObject().getComponent<AudioSource>()->clip) << path;
        g->destroy();
        frames(1);
    }

    // The player's car destroyed in a slide, with a thump still sounding: its voices end and
    // nothing of it is touched again.
    CarController& c = drivenCar();
    c.gasInput = 1;
    ASSERT_GE(until([&] { return c.speed() >= 70; }), 0);
    c.gasInput = 0;
    c.steerInput = 1;
    c.handbrakeInput = 1;
    listen(0.5f);
    ASSERT_TRUE(voice(c, "Tyre_Sound").isPlaying());
    Collision hit;
    hit.impulse = {0, 0, -8.0f * c.rigidbody()->mass()};
    c.gameObject().getComponent<HitThump>()->onCollisionEnter(hit);
    const int carVoices = 3;  // engine, squeal, thump
    EXPECT_GE(mixer.voiceCount(), carVoices);
    const int others = mixer.voiceCount() - carVoices;
    c.gameObject().destroy();
    Heard after = listen(1.0f);
    EXPECT_LE(mixer.voiceCount(), others);
    EXPECT_EQ(after.peak, 0.0f) << "the car's sounds stop with it";
}

}  // namespace
