// Particle simulation and the effect presets.
#include <algorithm>
#include <cmath>

#include "engine/render/registry.h"
#include "platform/render.h"
#include "platform/time.h"

namespace engine {

using detail::registryOf;

namespace {
// Emits, moves and ages particles on the CPU and derives their colour and size from age. Enabling
// a system registers it and may call play(); update() then calls simulate(), which first moves the
// living particles and then emits new ones through spawnOne(). The flags playing_ and stopped_
// together form the state: a stopped system emits no more by itself but counts as playing until
// its last particle is gone. Burst size, rate and particle cap are scaled by the quality budget,
// with counts rounded up, so 70 at 0.25 becomes 18.
int budgeted(float n) { return int(std::ceil(n * QualitySettings::current().particleBudget)); }
}  // namespace

float ParticleSystem::rand01() {
    // xorshift32: cheap, private to this system.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // Keeps the top 24 bits, which a float holds exactly, and divides by 2^24. The result can be 0
    // but stays below 1.
    return float(rng_ >> 8) * (1.0f / 16777216.0f);
}

// Xorshift would stay at zero for good once its state is zero, so seed 0 is replaced by a fixed
// constant.
void ParticleSystem::setRandomSeed(std::uint32_t seed) { rng_ = seed ? seed : 0x9E3779B9u; }

void ParticleSystem::applyPreset(Preset p) {
    // Resets the settings part to its defaults first, so nothing from an earlier preset lingers in
    // values a case does not name. Custom changes must therefore come after this call. colorOf()
    // and sizeOf() read the current settings, so particles already alive change their look as
    // well.
    static_cast<ParticleSettings&>(*this) = ParticleSettings{};
    switch (p) {
        case Preset::Smoke:
            rateOverTime = 10;
            startLifetime = {2.5f, 4.0f};
            startSpeed = {0.5f, 1.1f};
            startSize = {0.7f, 1.1f};
            endSizeFactor = 3.5f;
            startColor = {0.42f, 0.42f, 0.44f, 0.55f};
            midColor = {0.36f, 0.36f, 0.38f, 0.35f};
            endColor = {0.32f, 0.32f, 0.34f, 0.0f};
            constantVelocity = {0.35f, 0.7f, 0.0f};
            drag = 0.8f;
            shapeAngle = 12;
            shapeRadius = 0.2f;
            lighting = 0.8f;
            break;
        case Preset::Fire:
            rateOverTime = 38;
            startLifetime = {0.45f, 0.85f};
            startSpeed = {1.0f, 2.0f};
            startSize = {0.5f, 0.85f};
            endSizeFactor = 0.35f;
            startColor = {1.0f, 0.85f, 0.45f, 0.95f};
            midColor = {1.0f, 0.42f, 0.10f, 0.75f};
            endColor = {0.55f, 0.08f, 0.04f, 0.0f};
            // Negative gravity lifts: -9.81 x -0.12 is about 1.18 upwards.
            gravityModifier = -0.12f;
            drag = 0.6f;
            shapeAngle = 10;
            shapeRadius = 0.28f;
            blend = Blend::Additive;
            lighting = 0;
            rotationSpeed = {-90, 90};
            break;
        case Preset::Explosion:
            // A one-shot: the burst leaves in the first simulated step and the system stops itself
            // after duration, when the longest-lived particles (1.4) are already gone.
            looping = false;
            duration = 1.5f;
            rateOverTime = 0;
            burstCount = 70;
            startLifetime = {0.6f, 1.4f};
            startSpeed = {4.0f, 11.0f};
            startSize = {1.0f, 2.0f};
            endSizeFactor = 2.6f;
            startColor = {1.0f, 0.86f, 0.45f, 0.85f};
            midColor = {0.95f, 0.35f, 0.08f, 0.55f};
            endColor = {0.15f, 0.12f, 0.10f, 0.0f};
            drag = 2.8f;
            shape = Shape::Sphere;
            shapeRadius = 0.6f;
            blend = Blend::Additive;
            lighting = 0;
            rotationSpeed = {-120, 120};
            break;
        case Preset::WheelSmoke:
            rateOverTime = 26;
            startLifetime = {1.2f, 2.2f};
            startSpeed = {0.3f, 0.9f};
            startSize = {0.45f, 0.75f};
            endSizeFactor = 4.2f;
            startColor = {0.88f, 0.88f, 0.90f, 0.5f};
            midColor = {0.82f, 0.82f, 0.85f, 0.28f};
            endColor = {0.80f, 0.80f, 0.82f, 0.0f};
            constantVelocity = {0.0f, 0.35f, 0.0f};
            drag = 1.3f;
            shapeAngle = 35;
            shapeRadius = 0.25f;
            lighting = 0.9f;
            break;
        case Preset::Sparks:
            rateOverTime = 0;
            burstCount = 24;
            looping = false;
            duration = 0.6f;
            startLifetime = {0.3f, 0.6f};
            startSpeed = {3.0f, 7.0f};
            startSize = {0.06f, 0.12f};
            endSizeFactor = 0.3f;
            startColor = {1.0f, 0.95f, 0.6f, 1.0f};
            midColor = {1.0f, 0.7f, 0.2f, 1.0f};
            endColor = {1.0f, 0.3f, 0.05f, 0.0f};
            gravityModifier = 1.0f;
            drag = 0.2f;
            shape = Shape::Sphere;
            shapeRadius = 0.05f;
            blend = Blend::Additive;
            lighting = 0;
            break;
    }
}

void ParticleSystem::play() {
    // A running system is left alone, so repeated calls do not restart the burst. One that was
    // stopped but still has living particles starts a new cycle and keeps them.
    if (playing_ && !stopped_) return;
    playing_ = true;
    stopped_ = false;
    cycleTime_ = 0;
    emitDebt_ = 0;
    burstDone_ = false;
}

void ParticleSystem::stop(bool clearParticles) {
    stopped_ = true;
    if (clearParticles) clear();
    // Otherwise simulate() clears the flag once the remaining particles have aged out.
    if (particles_.empty()) playing_ = false;
}

void ParticleSystem::clear() { particles_.clear(); }

// Works in a stopped system too, as simulate() moves particles whatever the play state. Those over
// the cap are dropped silently.
void ParticleSystem::emit(int count) {
    for (int i = 0; i < count; ++i) spawnOne();
}

void ParticleSystem::spawnOne() {
    // A positive maxParticles allows at least one particle even at budget 0; 100 at budget 0.5
    // allows 50. When full, the new particle is dropped, not the oldest.
    int cap = std::max(maxParticles > 0 ? 1 : 0, budgeted(float(maxParticles)));
    if (int(particles_.size()) >= cap) return;
    Vec3 local, dir = Vec3::up();
    float theta = rand01() * 2.0f * mathf::PI;
    switch (shape) {
        case Shape::Point: break;
        case Shape::Sphere: {
            // Uniform direction; radius by cube root for uniform volume.
            float z = rand01() * 2.0f - 1.0f, r = std::sqrt(std::max(0.0f, 1.0f - z * z));
            dir = {r * std::cos(theta), z, r * std::sin(theta)};
            local = dir * (shapeRadius * std::cbrt(rand01()));
            break;
        }
        case Shape::Cone: {
            // The square root spreads points evenly over the disc: a draw of 0.25 lands at half
            // the radius, which encloses a quarter of the area.
            float rr = shapeRadius * std::sqrt(rand01());
            local = {rr * std::cos(theta), 0, rr * std::sin(theta)};
            float half = mathf::clamp(shapeAngle, 0.0f, 90.0f) * mathf::Deg2Rad;
            // Drawing the cosine evenly, not the angle, spreads directions evenly over the cap
            // instead of crowding the axis. With a half angle of 60 degrees, a draw of 0.5 gives
            // cosine 0.75, about 41 degrees.
            float cosA = 1.0f - rand01() * (1.0f - std::cos(half));
            float sinA = std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
            float phi = rand01() * 2.0f * mathf::PI;
            dir = {sinA * std::cos(phi), cosA, sinA * std::sin(phi)};
            break;
        }
    }
    const Transform& t = transform();
    Particle p{};
    // The transform is applied once, at birth; simulate() does not read it, so moving the emitter
    // later does not shift these positions.
    p.position = t.transformPoint(local);
    p.velocity = t.transformDirection(dir) * range(startSpeed);
    p.size = range(startSize);
    p.rotation = range(startRotation);
    p.spin = range(rotationSpeed);
    p.age = 0;
    // The lower limit keeps age / lifetime in colorOf() and sizeOf() from dividing by zero.
    p.lifetime = std::max(0.01f, range(startLifetime));
    p.seed = rand01();
    particles_.push_back(p);
}

void ParticleSystem::simulate(float dt) {
    if (dt <= 0) return;
    // Clamped so that a long step stops a particle rather than reversing it: drag 2.8 with a step
    // of 0.5 would give -0.4.
    float keep = std::max(0.0f, 1.0f - drag * dt);
    Vec3 g{0, -9.81f * gravityModifier, 0};
    // Survivors are copied down to index w in their old order, so expired ones vanish in one pass
    // without repeated erasing.
    size_t w = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
        Particle p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        p.velocity = (p.velocity + g * dt) * keep;
        // constantVelocity is added here and not stored in p.velocity, so drag does not wear it
        // down.
        p.position += (p.velocity + constantVelocity) * dt;
        p.rotation += p.spin * dt;
        particles_[w++] = p;
    }
    particles_.resize(w);

    // Emission comes after the movement above, so new particles are left at their birth position
    // with age 0 until the next step.
    if (playing_ && !stopped_) {
        if (!burstDone_) {
            burstDone_ = true;
            emit(burstCount > 0 ? std::max(1, budgeted(float(burstCount))) : 0);
        }
        // Carries fractions over between steps: rate 10 at full budget with steps of 1/60 adds
        // about 0.17, hence one particle roughly every sixth step. The debt is paid off even when
        // the cap refuses the particle, so no backlog builds up.
        emitDebt_ += rateOverTime * QualitySettings::current().particleBudget * dt;
        while (emitDebt_ >= 1.0f) {
            emitDebt_ -= 1.0f;
            spawnOne();
        }
        cycleTime_ += dt;
        if (cycleTime_ >= duration) {
            if (looping) {
                // Subtracting instead of zeroing keeps the overshoot, so the cycle does not drift
                // with the frame length. The next burst fires in the following step.
                cycleTime_ -= duration;
                burstDone_ = false;
            } else {
                stopped_ = true;
            }
        }
    }
    if (stopped_ && particles_.empty()) playing_ = false;
}

Color ParticleSystem::colorOf(const Particle& p) const {
    float t = mathf::clamp01(p.age / p.lifetime);
    // Both halves meet at midColor when t = 0.5; t = 0.25 is halfway from startColor to midColor.
    return t < 0.5f ? Color::lerp(startColor, midColor, t * 2.0f) : Color::lerp(midColor, endColor, t * 2.0f - 1.0f);
}

float ParticleSystem::sizeOf(const Particle& p) const {
    float t = mathf::clamp01(p.age / p.lifetime);
    float ease = 1.0f - (1.0f - t) * (1.0f - t);  // grows fast, then settles
    // With endSizeFactor 3.5, half the lifetime gives ease 0.75 and 1 + 2.5 x 0.75 = 2.875 times
    // the birth size.
    return p.size * (1.0f + (endSizeFactor - 1.0f) * ease);
}

void ParticleSystem::awake() {
    // Different systems should not puff in lockstep.
    if (rng_ == 0x9E3779B9u) setRandomSeed(0x9E3779B9u ^ (gameObject().id().index * 2654435761u));
}

void ParticleSystem::onEnable() {
    registryOf<ParticleSystem>().add(this);
    if (playOnAwake) play();
}

void ParticleSystem::onDisable() {
    registryOf<ParticleSystem>().remove(this);
    // Clearing as well means that enabling the system again starts it empty.
    stop(true);
}

void ParticleSystem::update() { simulate(Time::deltaTime()); }

// This is the live list, so enabling or disabling a system while looping over it invalidates the
// iteration.
const std::vector<ParticleSystem*>& ParticleSystem::all() { return registryOf<ParticleSystem>().items(); }

}  // namespace engine
