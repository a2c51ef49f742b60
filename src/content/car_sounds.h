// The sounds a car makes, heard in 3D from where it is: the engine note (pitched by the rev
// counter, louder with the throttle), the tyres' squeal (louder the more the tyres slide) and
// the thump of a hit (louder the harder the hit). The clips come from scripts/make-sounds.sh.
//
// Every voice stays silent while the game's audio is paused, which is also the player's sound
// setting: the squeal and the thumps start no voice then, so nothing piles up to sound later.
#pragma once

#include <memory>

#include "platform/audio.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/vehicle.h"

namespace content::drive {

inline constexpr const char* kEngineLoopPath = "Sounds/engine_loop";
inline constexpr const char* kTyreSquealPath = "Sounds/tyre_squeal";
inline constexpr const char* kHitLightPath = "Sounds/hit_light";
inline constexpr const char* kHitHeavyPath = "Sounds/hit_heavy";

/// How much a hit changed the speed of the car `body`, m/s: the contact's impulse over the
/// car's mass. The rumble and the thump both read it; 0 for a body without mass.
float hitSpeedChange(const engine::Rigidbody& body, const engine::Collision& hit);

/// The engine's loop: pitched up with the rev counter, louder with the throttle, silent with
/// the engine off.
class EngineSound : public engine::Component {
public:
    engine::Ref<engine::AudioSource> source;
    engine::Ref<engine::CarController> car;
    float idleVolume = 0.22f, fullVolume = 0.55f;  ///< 0..1 at no and at full throttle
    void lateUpdate() override;
};

/// The tyres' squeal: a loop whose volume follows how hard the tyres slide (sideways in a
/// drift or a handbrake turn, lengthways when they lock under the brake or spin under the
/// gas), silent while they grip. The level glides, so starting and ending a slide never
/// clicks; the voice plays only while the level is above silence.
class TyreSqueal : public engine::Component {
public:
    engine::Ref<engine::AudioSource> source;
    engine::Ref<engine::CarController> car;
    /// The wheels' slide (wheelSlide: 0 gripping .. about 1 sliding hard) where the squeal
    /// starts and where it is at full volume.
    float slipFrom = 0.28f, slipFull = 0.8f;
    float maxVolume = 0.5f;            ///< 0..1 at full slide
    float attackSeconds = 0.06f;       ///< time constant of the level rising
    float releaseSeconds = 0.18f;      ///< time constant of the level falling
    /// 0..1: how hard the tyres slide now, before smoothing. The two worst wheels count: a
    /// drift slides the rear pair, a lock-up all four.
    float slideAmount() const;
    /// How hard one grounded tyre slides, 0 .. 1.5: its slip (the wheel hit's forward slip
    /// counts 1.5 times, the sideways sliding speed a quarter per m/s), faded out while the
    /// tread rubs over the ground slower than 4 m/s. 0 in the air.
    static float wheelSlide(const engine::WheelCollider& wheel, const engine::Rigidbody& body);
    /// 0..1: the smoothed level the voice plays at (times maxVolume).
    float level() const { return level_; }
    void lateUpdate() override;
    void onDisable() override;

private:
    float level_ = 0;
};

/// A thump where the car hits something, louder the harder the hit: none below
/// minSpeedChange, the light knock up to heavyFrom and the heavy crash from there, then at
/// most one every cooldownSeconds, so a scrape along a wall does not rattle. A hit between two
/// cars that both thump sounds once.
class HitThump : public engine::Component {
public:
    engine::Ref<engine::AudioSource> source;
    std::shared_ptr<engine::AudioClip> light, heavy;
    float minSpeedChange = 1.5f;    ///< m/s a hit must take from the car to be heard
    float heavyFrom = 5.0f;         ///< m/s from which it is a crash, not a knock
    float fullSpeedChange = 12.0f;  ///< m/s for the full volume
    float minVolume = 0.2f, maxVolume = 0.9f;  ///< 0..1 at minSpeedChange and fullSpeedChange
    float cooldownSeconds = 0.25f;  ///< game time between two thumps
    /// The volume a hit changing the car's speed by `speedChange` m/s plays at, 0 when it is
    /// too soft to be heard.
    float volumeFor(float speedChange) const;
    /// The clip for that hit (empty below minSpeedChange).
    std::shared_ptr<engine::AudioClip> clipFor(float speedChange) const;
    void onCollisionEnter(const engine::Collision& c) override;

private:
    double last_ = -1e9;  ///< game time of the last thump
};

/// The engine, squeal and hit sounds on a car (its CarController on `car`), each on a child
/// object ("Engine_Sound", "Tyre_Sound", "Hit_Sound"); `volumeScale` scales them all (the
/// police are quieter than the player). Without its clip a sound is left out.
void addCarSounds(engine::GameObject& car, float volumeScale);

}  // namespace content::drive
