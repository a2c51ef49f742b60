// The lighting environment, the time of day, and the quality levels.
#include <algorithm>
#include <cmath>

#include "engine/render/registry.h"
#include "platform/engine.h"
#include "platform/process_wide.h"
#include "platform/render.h"

namespace engine {

namespace {
struct EnvState {
    RenderSettings::Environment env;
    float hours = 13.0f;
    int quality = 3;
    bool software = false;
    Event<int> qualityChanged;
};

EnvState& env() {
    static ProcessWide<EnvState> state;
    return state;
}

// The edges may be given in falling order, as the moonlight does: from -0.05 to -0.3, an x of
// -0.175 gives 0.5. Equal edges would divide by zero.
float smoothstep(float a, float b, float x) {
    float t = mathf::clamp01((x - a) / (b - a));
    return t * t * (3 - 2 * t);
}

Color mix(Color a, Color b, float t) { return Color::lerp(a, b, t); }

// Levels: name, resolution scale, shadows, shadow map size, shadow distance, particle
// budget, draw distance, soft particles.
const QualitySettings::Level kLevels[QualitySettings::levelCount] = {
    {"Very Low", 0.5f, LightShadows::None, 512, 0.0f, 0.25f, 140.0f, false, false},
    {"Low", 0.67f, LightShadows::None, 512, 0.0f, 0.4f, 200.0f, false, false},
    {"Medium", 0.8f, LightShadows::Hard, 1024, 50.0f, 0.6f, 320.0f, true, true},
    {"High", 1.0f, LightShadows::Soft, 2048, 80.0f, 1.0f, 600.0f, true, true},
    {"Very High", 1.0f, LightShadows::Soft, 2048, 110.0f, 1.0f, 900.0f, true, true},
    {"Ultra", 1.0f, LightShadows::Soft, 4096, 140.0f, 1.0f, 1500.0f, true, true},
};
}  // namespace

RenderSettings::Environment& RenderSettings::environment() { return env().env; }

// Picks the brightest enabled directional light, the earlier one on a tie, or null if there is
// none.
Light* RenderSettings::sun() {
    Light* best = nullptr;
    for (Light* l : Light::all())
        if (l->type == LightType::Directional && (!best || l->intensity > best->intensity)) best = l;
    return best;
}

float RenderSettings::timeOfDay() { return env().hours; }

// Leaves the sun's light, the quality level and its listeners as they are; the light changes only
// when setTimeOfDay is called.
void RenderSettings::resetToDefaults() {
    env().env = Environment{};
    env().hours = 13.0f;
}

// Wraps the hour into one day (25 becomes 1, -1 becomes 23), then derives the sky, ambient, fog
// and star values from the sun's elevation, overwriting what was set in the environment by hand.
// Without a directional light only the environment changes.
void RenderSettings::setTimeOfDay(float hours) {
    hours = mathf::repeat(hours, 24.0f);
    env().hours = hours;
    // The sun rises in the east (+x) at 6, stands high in the south at noon, sets at 18.
    float a = (hours - 6.0f) / 12.0f * mathf::PI;
    float elev = std::sin(a);                                   // -1 midnight .. 1 noon
    // The fixed z keeps the sun off the zenith: at noon it stands about 66 degrees high.
    Vec3 toSun = Vec3{std::cos(a), std::max(elev, -1.0f), -0.45f}.normalized();
    // Daylight starts a little before sunrise; at 6 o'clock, with elev 0, day is already about
    // 0.11.
    float day = smoothstep(-0.08f, 0.3f, elev);                  // 0 night .. 1 full day
    float twilight = std::exp(-std::pow(elev / 0.16f, 2.0f));    // peaks at sunrise and sunset

    Environment& e = env().env;
    const Color nightTop{0.01f, 0.015f, 0.05f, 1}, dayTop{0.16f, 0.38f, 0.78f, 1};
    const Color nightHorizon{0.04f, 0.06f, 0.13f, 1}, dayHorizon{0.70f, 0.81f, 0.93f, 1};
    const Color duskHorizon{0.98f, 0.56f, 0.32f, 1};
    e.skyTop = mix(nightTop, dayTop, day);
    e.skyHorizon = mix(mix(nightHorizon, dayHorizon, day), duskHorizon, twilight * 0.75f);
    e.skyGround = mix(Color{0.03f, 0.03f, 0.04f, 1}, Color{0.36f, 0.36f, 0.34f, 1}, day);
    e.ambientSky = mix(Color{0.08f, 0.10f, 0.19f, 1}, Color{0.60f, 0.66f, 0.76f, 1}, day);
    e.ambientEquator = mix(mix(Color{0.05f, 0.06f, 0.11f, 1}, Color{0.50f, 0.50f, 0.49f, 1}, day),
                           Color{0.62f, 0.42f, 0.32f, 1}, twilight * 0.4f);
    e.ambientGround = mix(Color{0.03f, 0.03f, 0.04f, 1}, Color{0.30f, 0.27f, 0.23f, 1}, day);
    // Must follow the sky colours, because the fog is mixed from them so that distant objects fade
    // towards the horizon.
    e.fogColor = mix(e.skyHorizon, e.skyTop, 0.15f);
    e.stars = 1.0f - smoothstep(-0.25f, 0.02f, elev);

    if (Light* s = sun()) {
        // Sun and moon intensities both reach 0 at this elevation, so the light's jump to the
        // other side of the sky isn't seen.
        if (elev > -0.05f) {
            Color warm{1.0f, 0.52f, 0.28f, 1}, noon{1.0f, 0.96f, 0.90f, 1};
            s->color = mix(warm, noon, smoothstep(0.0f, 0.45f, elev));
            s->intensity = 1.15f * smoothstep(-0.05f, 0.2f, elev);
            // The light shines along its forward axis, so it looks away from the sun.
            s->transform().setRotation(Quat::lookRotation(-toSun));
        } else {
            // Moonlight from the opposite side of the sky.
            Vec3 toMoon = Vec3{-std::cos(a), -elev, 0.35f}.normalized();
            s->color = {0.55f, 0.66f, 0.95f, 1};
            s->intensity = 0.22f * smoothstep(-0.05f, -0.3f, elev);
            s->transform().setRotation(Quat::lookRotation(-toMoon));
        }
    }
}

int QualitySettings::qualityLevel() { return env().quality; }

// Out-of-range levels are clamped, and setting the current level again raises no event. The level
// is stored before the event goes out, so listeners that call current() get the new settings.
void QualitySettings::setQualityLevel(int level) {
    level = std::clamp(level, 0, levelCount - 1);
    if (level == env().quality) return;
    env().quality = level;
    env().qualityChanged.invoke(level);
}

const QualitySettings::Level& QualitySettings::current() { return kLevels[env().quality]; }
const QualitySettings::Level& QualitySettings::level(int index) {
    return kLevels[std::clamp(index, 0, levelCount - 1)];
}

// The order matches the level numbers, so an index into this list can go straight to
// setQualityLevel.
std::vector<std::string> QualitySettings::names() {
    std::vector<std::string> v;
    for (const Level& l : kLevels) v.push_back(l.name);
    return v;
}

Event<int>& QualitySettings::levelChanged() { return env().qualityChanged; }

bool QualitySettings::softwareRendered() { return env().software; }
// Only records the flag; it neither changes the level nor raises levelChanged.
void QualitySettings::setSoftwareRendered(bool software) { env().software = software; }

}  // namespace engine
