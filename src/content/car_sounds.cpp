// The car's engine, tyre and hit sounds.
#include "content/car_sounds.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/time.h"

namespace content::drive {

using namespace engine;

float hitSpeedChange(const Rigidbody& body, const Collision& hit) {
    // The negated test also sends a NaN mass to 0. An impulse of 6000 N s on a 1500 kg car gives 4
    // m/s.
    if (!(body.mass() > 0)) return 0;
    return hit.impulse.length() / body.mass();
}

// ---- engine ------------------------------------------------------------------------------------------

void EngineSound::lateUpdate() {
    AudioSource* s = source.get();
    CarController* c = car.get();
    if (!s || !c) return;
    if (!c->engineRunning) {
        if (s->isPlaying()) s->stop();
        return;
    }
    if (!s->isPlaying()) s->play();
    // The floor of 1 keeps the division below finite when both rev limits are equal. With limits
    // of 1000 and 7000, 4000 rpm gives rev 0.5 and pitch 1.55; the pitch stays within 0.75 to
    // 2.35.
    float span = std::max(c->maxEngineRPM - c->minEngineRPM, 1.0f);
    float rev = mathf::clamp01((c->engineRPM() - c->minEngineRPM) / span);
    s->pitch = 0.75f + 1.6f * rev;
    s->volume = idleVolume + (fullVolume - idleVolume) * mathf::clamp01(c->gasInput);
}

// ---- tyres -------------------------------------------------------------------------------------------

float TyreSqueal::wheelSlide(const WheelCollider& w, const Rigidbody& body) {
    WheelHit hit;
    if (!w.isGrounded() || !w.getGroundHit(hit)) return 0;
    // Lengthways slip counts more: a tyre locked under the brake reports only about 0.5.
    const float slip = std::min(1.5f, 1.5f * std::fabs(hit.forwardSlip) + std::fabs(hit.sidewaysSlip) / 4.0f);
    // How fast the tread rubs over the ground: a tyre that slips at walking pace is quiet.
    const float tread = w.rpm() * (2.0f * mathf::PI / 60.0f) * w.radius;
    // Taken at the contact point rather than the body's centre, so a spinning car's yaw counts at
    // each wheel.
    const Vec3 v = body.getPointVelocity(hit.point);
    const float along = Vec3::dot(v, hit.forwardDir);
    const float across = Vec3::dot(v, hit.sidewaysDir);
    // A freely rolling tyre has tread equal to along, so it rubs at 0 and stays silent whatever
    // its speed. A locked wheel at 10 m/s has tread 0 and rubs at 10, well past the 4 m/s where
    // the fade ends.
    const float rub = std::max(std::fabs(tread - along), std::fabs(across));
    return slip * mathf::clamp01(rub / 4.0f);
}

float TyreSqueal::slideAmount() const {
    CarController* c = car.get();
    Rigidbody* body = c ? c->rigidbody() : nullptr;
    if (!body) return 0;
    // One pass keeps the two largest slides; a missing wheel counts as 0.
    float worst = 0, second = 0;
    for (WheelCollider* w : c->wheelColliders()) {
        const float slide = w ? wheelSlide(*w, *body) : 0.0f;
        if (slide > worst) {
            second = worst;
            worst = slide;
        } else if (slide > second) {
            second = slide;
        }
    }
    // Averaging halves a lone sliding wheel: 0.5 on one tyre gives 0.25, under the default
    // slipFrom, so nothing sounds. Two tyres at 0.75 give (0.75 - 0.28) / 0.52, about 0.9.
    const float slide = 0.5f * (worst + second);
    return mathf::clamp01((slide - slipFrom) / std::max(slipFull - slipFrom, 0.01f));
}

void TyreSqueal::lateUpdate() {
    AudioSource* s = source.get();
    if (!s) return;
    const float target = slideAmount();
    const float dt = Time::deltaTime();
    // With no time passed the level holds still.
    if (dt > 0) {
        const float tau = std::max(target > level_ ? attackSeconds : releaseSeconds, 1e-3f);
        // The exponential step makes the glide independent of the frame rate: at 60 frames a
        // second and a tau of 0.06 s, each frame closes about 24% of the gap.
        level_ += (target - level_) * (1.0f - std::exp(-dt / tau));
        // The glide only approaches 0, so the tail is cut here; otherwise the stop below would
        // wait on an inaudible loop.
        if (target == 0 && level_ < 0.005f) level_ = 0;
    }
    s->volume = maxVolume * level_;
    s->pitch = 0.94f + 0.14f * level_;
    if (level_ <= 0) {
        if (s->isPlaying()) s->stop();
    } else if (!s->isPlaying() && !Audio::paused()) {
        s->play();
    }
}

void TyreSqueal::onDisable() {
    // Cleared so that a squeal enabled again rises from silence, not from its old level.
    level_ = 0;
    if (AudioSource* s = source.get()) s->stop();
}

// ---- hits --------------------------------------------------------------------------------------------

float HitThump::volumeFor(float speedChange) const {
    if (!(speedChange >= minSpeedChange)) return 0;
    // With the default limits, 5 m/s gives t = 3.5 / 10.5, a third, and a volume of about 0.43.
    float t = mathf::clamp01((speedChange - minSpeedChange) / std::max(fullSpeedChange - minSpeedChange, 0.01f));
    return minVolume + (maxVolume - minVolume) * t;
}

std::shared_ptr<AudioClip> HitThump::clipFor(float speedChange) const {
    if (!(speedChange >= minSpeedChange)) return nullptr;
    // If the preferred clip is missing the other one stands in, so one loaded clip is enough for
    // every audible hit.
    const auto& first = speedChange >= heavyFrom ? heavy : light;
    return first ? first : (light ? light : heavy);
}

void HitThump::onCollisionEnter(const Collision& c) {
    AudioSource* s = source.get();
    const Rigidbody* body = gameObject().getComponent<Rigidbody>();
    if (!s || !body || Audio::paused()) return;
    const double now = Time::time();
    if (now - last_ < double(cooldownSeconds)) return;
    const float dv = hitSpeedChange(*body, c);
    auto clip = clipFor(dv);
    if (!clip) return;
    // Stamped before the other car is checked, so the car that stays quiet starts its cooldown
    // too. Hits too soft for a clip have already returned and use up no cooldown.
    last_ = now;
    // The other car heard the same hit first: one thump for the two.
    if (GameObject* other = c.rigidbody ? &c.rigidbody->gameObject() : nullptr)
        if (const HitThump* theirs = other->getComponent<HitThump>(); theirs && theirs->last_ == now) return;
    // The thump sounds from the mean of the contact points; without contacts the source stays
    // where it was.
    if (!c.contacts.empty()) {
        Vec3 at{};
        for (const ContactPoint& p : c.contacts) at = at + p.point;
        s->transform().setPosition(at * (1.0f / float(c.contacts.size())));
    }
    s->playOneShot(clip, volumeFor(dv));
}

// ---- fitting -----------------------------------------------------------------------------------------

namespace {

AudioSource& carVoice(GameObject& car, const char* name, std::shared_ptr<AudioClip> clip, bool loop) {
    GameObject& holder = GameObject::create(name, car.transform());
    auto& src = holder.addComponent<AudioSource>();
    src.clip = std::move(clip);
    src.loop = loop;
    src.spatialBlend = 1;
    src.minDistance = 7;
    src.maxDistance = 160;
    // A loop starts mute until its component sets the volume; the one-shot voice stays at 1
    // because each hit passes its own volume.
    src.volume = loop ? 0.0f : 1.0f;
    return src;
}

}  // namespace

void addCarSounds(GameObject& car, float volumeScale) {
    auto* controller = car.getComponent<CarController>();
    if (auto clip = AudioClip::load(kEngineLoopPath)) {
        AudioSource& src = carVoice(car, "Engine_Sound", clip, true);
        auto& sound = src.gameObject().addComponent<EngineSound>();
        sound.source = Ref<AudioSource>(src);
        // Without a controller the reference stays empty and the component's update leaves the
        // voice unstarted.
        if (controller) sound.car = Ref<CarController>(*controller);
        sound.idleVolume *= volumeScale;
        sound.fullVolume *= volumeScale;
    }
    if (auto clip = AudioClip::load(kTyreSquealPath)) {
        AudioSource& src = carVoice(car, "Tyre_Sound", clip, true);
        auto& squeal = src.gameObject().addComponent<TyreSqueal>();
        squeal.source = Ref<AudioSource>(src);
        if (controller) squeal.car = Ref<CarController>(*controller);
        squeal.maxVolume *= volumeScale;
    }
    auto light = AudioClip::load(kHitLightPath), heavy = AudioClip::load(kHitHeavyPath);
    if (light || heavy) {
        AudioSource& src = carVoice(car, "Hit_Sound", nullptr, false);
        src.minDistance = 8;
        src.maxDistance = 220;
        // The car's collisions reach components on its body's object.
        auto& thump = car.addComponent<HitThump>();
        thump.source = Ref<AudioSource>(src);
        thump.light = light;
        thump.heavy = heavy;
        // Only the volumes scale; the speed thresholds stay the same, so a quieter car still
        // thumps at the same hits.
        thump.minVolume *= volumeScale;
        thump.maxVolume *= volumeScale;
    }
}

}  // namespace content::drive
