// The demo scene: a test track at the edge of town, a box car, and a HUD.
//
// Sections: pictures | behaviours | world | car | HUD | registration
#include "content/window_demo.h"

#include "content/noise.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

using namespace engine;

namespace {

// ---- pictures ----------------------------------------------------------------------------------------------

std::shared_ptr<Texture2D> makeTexture(int size, const char* name, Color (*shade)(float u, float v)) {
    // Sampling at pixel centres keeps u and v strictly between 0 and 1: at size 128, x = 0 gives u
    // of about 0.0039 and x = 127 gives about 0.9961.
    auto t = std::make_shared<Texture2D>(size, size);
    t->name = name;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) t->setPixel(x, y, shade((float(x) + 0.5f) / float(size), (float(y) + 0.5f) / float(size)));
    t->apply();
    return t;
}

// Two greens are blended by smooth noise, then all three channels are scaled by one per-cell
// factor, so the speckle changes brightness but not hue. A hash of 0 gives 0.9 and a hash of 1
// gives 1.1. At 128 pixels each pixel centre lands in a cell of its own (u * 256 is 1, 3, 5 and so
// on).
Color grassShade(float u, float v) {
    float n = content::fbm(u, v, 11), blades = content::hash01(int(u * 256), int(v * 256), 3);
    Color a{0.24f, 0.42f, 0.16f, 1}, b{0.38f, 0.56f, 0.22f, 1};
    Color c = Color::lerp(a, b, n);
    float k = 0.9f + 0.2f * blades;
    return {c.r * k, c.g * k, c.b * k, 1};
}

Color asphaltShade(float u, float v) {
    float n = content::fbm(u, v, 23), grit = content::hash01(int(u * 256), int(v * 256), 7);
    // The grit is centred on zero, so it darkens as much as it brightens: noise and grit both at
    // 0.5 give 0.27 + 0.04 + 0 = 0.31. Green and blue are cut slightly in the return, which warms
    // the grey.
    float g = 0.27f + 0.08f * n + 0.06f * (grit - 0.5f);
    return {g, g * 0.99f, g * 0.98f, 1};
}

Color stripeShade(float u, float v) {
    // Adding u and v makes the bands diagonal. Their period of 0.5 goes into 1 a whole number of
    // times, so the pattern meets itself at the texture's edges when repeated. A sum of 0.6 leaves
    // 0.1 and is orange; a sum of 0.3 is off-white.
    bool orange = std::fmod(u + v, 0.5f) < 0.25f;
    return orange ? Color{0.98f, 0.45f, 0.08f, 1} : Color{0.95f, 0.95f, 0.92f, 1};
}

Color facadeShade(float u, float v) {
    // Window rows on a concrete face.
    float wx = std::fmod(u * 8.0f, 1.0f), wy = std::fmod(v * 8.0f, 1.0f);
    // The face is an 8 by 8 grid, and wx and wy are the position inside one cell. The window takes
    // 60% of the cell's width and 50% of its height, and the rest is concrete.
    bool window = wx > 0.2f && wx < 0.8f && wy > 0.3f && wy < 0.8f;
    float n = 0.9f + 0.1f * content::fbm(u, v, 5);
    if (window) {
        // The hash takes the whole-numbered cell, not the pixel, so a window is lit or dark as one
        // piece. Other hash arguments would give another pattern of lit windows.
        float lit = content::hash01(int(u * 8), int(v * 8), 17);
        return lit > 0.6f ? Color{0.95f * n, 0.82f * n, 0.55f * n, 1} : Color{0.16f, 0.22f, 0.30f, 1};
    }
    return {0.62f * n, 0.60f * n, 0.57f * n, 1};
}

// The ring is plain white with its shape in the alpha channel, so one picture can be tinted
// differently for the gauge and for its faint track.
Color speedRingShade(float u, float v) {
    float dx = u - 0.5f, dy = v - 0.5f, r = std::sqrt(dx * dx + dy * dy);
    float a = (r > 0.36f && r < 0.5f) ? 1.0f : 0.0f;
    float edge = std::min(std::fabs(r - 0.36f), std::fabs(r - 0.5f));
    // Alpha ramps up over the first 0.01 from either rim to smooth the edge, about 2.6 pixels in
    // the 256-pixel picture. At r = 0.365 the nearest rim is 0.005 away, so alpha is 0.5.
    if (a > 0 && edge < 0.01f) a = edge / 0.01f;
    return {1, 1, 1, a};
}

// ---- sounds, made in code --------------------------------------------------------------------------------

/// A short bright tick for interface presses.
std::shared_ptr<AudioClip> clickClip() {
    auto c = std::make_shared<AudioClip>();
    c->name = "ui_click";
    // The multiplication has to come first: 44100 * 45 / 1000 is 1984 samples, or 45 ms, whereas
    // 45 / 1000 in integers would be 0 and leave the clip empty.
    const int n = 44100 * 45 / 1000;
    for (int i = 0; i < n; ++i) {
        float t = float(i) / 44100.0f;
        // By the last sample the envelope has fallen to about exp(-4) = 0.018, so the sound ends
        // almost silent instead of being cut off with a second click.
        float env = std::exp(-t * 90.0f);
        float v = std::sin(2 * mathf::PI * 1750.0f * t) * 0.6f + std::sin(2 * mathf::PI * 3500.0f * t) * 0.2f;
        // The two sines add up to at most 0.8, which the 0.5 brings to 0.4 of full scale, so the
        // 16-bit conversion cannot overflow. Keep that in mind when raising a level.
        c->samples.push_back(std::int16_t(v * env * 0.5f * 32767));
    }
    return c;
}

/// One second of an idling four-cylinder: whole cycles, so it loops without a seam.
std::shared_ptr<AudioClip> engineClip() {
    auto c = std::make_shared<AudioClip>();
    c->name = "engine_idle";
    for (int i = 0; i < 44100; ++i) {
        float t = float(i) / 44100.0f;
        // The base tone is 48 Hz, its overtones are whole multiples of it and the pulse below is
        // 12 Hz, so each finishes whole cycles in the clip's 44100 samples. A fractional frequency
        // or another length would put a jump at the loop point. The 0.3 phase shift does not
        // affect this.
        float f = 2 * mathf::PI * 48.0f * t;
        float v = 0.5f * std::sin(f) + 0.25f * std::sin(2 * f + 0.3f) + 0.18f * std::sin(3 * f) + 0.1f * std::sin(5 * f);
        float pulse = 0.75f + 0.25f * std::sin(2 * mathf::PI * 12.0f * t);
        // The parts sum to at most 1.03 and the pulse to at most 1, so the peak stays below 0.47
        // of full scale and fits 16 bits.
        c->samples.push_back(std::int16_t(v * pulse * 0.45f * 32767));
    }
    return c;
}

// Parts given the same result share that one material, so a later change to it shows on all of
// them; DayNightLamps relies on this for the lamp heads. Call again where a part needs a look of
// its own.
std::shared_ptr<Material> mat(Color c, float smooth = 0.2f, float metal = 0.0f) {
    auto m = Material::create(c);
    m->smoothness = smooth;
    m->metallic = metal;
    return m;
}

// The meshes have unit size, so the scale passed to part() is the finished size in metres: the
// cylinder has diameter 1 and height 1, and a scale of {0.76, 0.3, 0.76} makes a tyre 0.76 m
// across and 0.3 m wide.
struct Palette {
    std::shared_ptr<Mesh> box = Mesh::box();
    std::shared_ptr<Mesh> cylinder = Mesh::cylinder(0.5f, 1.0f, 28);
    std::shared_ptr<Mesh> sphere = Mesh::sphere(0.5f, 20, 14);
    std::shared_ptr<Mesh> wedge = Mesh::wedge({1, 1, 1});
};

// Position, scale and angles are relative to the parent. The renderer is returned so that callers
// can adjust it afterwards, such as the flat ground pieces that turn their shadows off.
MeshRenderer& part(Transform& parent, const std::string& name, const std::shared_ptr<Mesh>& mesh,
                   const std::shared_ptr<Material>& m, Vec3 pos, Vec3 scale, Vec3 euler = {}) {
    GameObject& g = GameObject::create(name, parent);
    g.transform().setLocalPosition(pos);
    g.transform().setLocalScale(scale);
    g.transform().setLocalEulerAngles(euler);
    auto& r = g.addComponent<MeshRenderer>();
    r.mesh = mesh;
    r.setSharedMaterial(m);
    return r;
}

// ---- behaviours --------------------------------------------------------------------------------------------

/// Drives the demo car on the plane from the input axes; circles on its own when left alone.
class DemoCarDriver : public Component {
public:
    // These are the outer pivots of the front wheels, turned for steering. The entries of `wheels`
    // are the inner objects, turned for rolling. Keeping the two apart lets each write its whole
    // rotation without wiping out the other's.
    Ref<GameObject> frontLeft, frontRight;
    std::vector<Ref<GameObject>> wheels;
    Ref<ParticleSystem> smokeLeft, smokeRight;
    Ref<Text> speedText;
    Ref<Image> speedGauge;
    Ref<GameObject> body;
    float speed = 9.0f;  ///< metres per second
    // It starts above the 3 second limit used in update(), so the car circles from the first frame
    // until someone steers or accelerates.
    float idle = 10.0f;  ///< seconds without input

    void update() override {
        float dt = Time::deltaTime();
        // With no time passed there is nothing to move, so speed, pose, smoke and speed display
        // all keep their last values.
        if (dt <= 0) return;
        float throttle = Input::getAxis("Vertical"), steer = Input::getAxis("Horizontal");
        // The 0.05 dead band keeps a stick that rests slightly off centre from counting as input
        // and stopping the automatic drive.
        if (std::fabs(throttle) > 0.05f || std::fabs(steer) > 0.05f) idle = 0;
        else idle += dt;
        if (idle > 3.0f) {
            throttle = 0.55f;
            steer = 0.55f;
        }
        // Drag grows with speed, so each throttle has a final speed of throttle * 22 / 0.9. Full
        // throttle settles near 24.4 m/s (88 km/h), and the automatic 0.55 near 13.4 m/s (48
        // km/h). With the throttle released the speed fades towards zero; a negative throttle
        // drives backwards.
        speed += (throttle * 22.0f - speed * 0.9f) * dt;
        Transform& t = transform();
        // The turn rate in degrees grows with speed, so a standing car does not turn, a reversing
        // one turns the other way, and the radius depends on steering alone. At the automatic 0.55
        // the radius is about 32.6 m at any speed, close to the painted ring of 34 m.
        t.rotate(Vec3::up(), steer * speed * 3.2f * dt, Space::World);
        Vec3 p = t.position() + t.forward() * (speed * dt);
        // Keep to the track: beyond 90 m from the centre, turn back.
        if (Vec3{p.x, 0, p.z}.length() > 90.0f) t.rotate(Vec3::up(), 90.0f * dt, Space::World);
        // Height is set to 0 every frame, so the car stays on the plane even where the ramps
        // stand. Past 90 m the car still moves on; just its heading is swung by an extra 90
        // degrees per second until the path leads back.
        t.setPosition({p.x, 0, p.z});
        // Distance divided by the wheel radius is the roll in radians, then turned into degrees.
        // The 0.38 must match the tyres in buildCarWheels (0.76 m across) or they will appear to
        // slip: 1 m of travel is about 151 degrees.
        spin_ += speed / 0.38f * mathf::Rad2Deg * dt;
        for (auto& w : wheels)
            if (w) w->transform().setLocalEulerAngles({spin_, 0, 0});
        for (auto* w : {frontLeft.get(), frontRight.get()})
            if (w) w->transform().setLocalEulerAngles({0, steer * 28.0f, 0});
        // The body alone tilts, pitching with the throttle and leaning with steering times speed,
        // while the wheels stay level because they hang from the car and not from the body.
        if (body) body->transform().setLocalEulerAngles({-throttle * 1.5f, 0, -steer * std::fabs(speed) * 0.18f});
        // Steering times speed stands in for sideways slip. The automatic circle settles at 0.55 *
        // 13.4, about 7.4, which is above the limit of 4 and gives roughly 16 particles per
        // second. Gentle or slow turns set the rate to 0.
        float slide = std::fabs(steer) * std::fabs(speed);
        for (auto* s : {smokeLeft.get(), smokeRight.get()})
            if (s) s->rateOverTime = slide > 4.0f ? slide * 2.2f : 0.0f;
        float kmh = std::fabs(speed) * 3.6f;
        if (speedText) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "<size=64>%d</size> km/h", int(std::lround(kmh)));
            speedText->setText(buf);
        }
        // The dial is a three-quarter ring, so 120 km/h maps to a fill of 0.75, the end of the
        // faint track drawn under it. At 48 km/h the fill is 0.3. Change this factor together with
        // the track's fill in buildSpeedometer.
        if (speedGauge) speedGauge->setFillAmount(kmh / 120.0f * 0.75f);
    }

private:
    float spin_ = 0;
};

/// Follows the car from behind and above, smoothly.
class ChaseCamera : public Component {
public:
    Ref<GameObject> target;
    float distance = 7.2f, height = 2.5f;

    void lateUpdate() override {
        if (!target) return;
        Transform& t = transform();
        const Transform& tt = target->transform();
        Vec3 fwd = tt.forward();
        Vec3 want = tt.position() - fwd * distance + Vec3::up() * height;
        float dt = Time::deltaTime();
        // The first frame jumps straight to the wanted place, so the camera does not fly in from
        // where it was created. After that the exponential makes the smoothing independent of
        // frame rate: one step of 1/30 s covers 11% of the gap, the same as two steps of 1/60 s at
        // 5.7% each.
        float k = first_ ? 1.0f : 1.0f - std::exp(-dt * 3.5f);
        first_ = false;
        t.setPosition(Vec3::lerp(t.position(), want, k));
        // The aim is 1 m above the car's origin and 3 m ahead of it, so the view shows more of the
        // road in front. It uses the car's current heading while the position lags, which lets the
        // car swing across the view in turns.
        t.lookAt(tt.position() + Vec3::up() * 1.0f + fwd * 3.0f);
    }

private:
    bool first_ = true;
};

/// Keeps the HUD's labels in step with the settings it controls.
class DemoHud : public Component {
public:
    Ref<Button> qualityButton;
    Ref<Text> qualityLabel;
    Ref<Slider> timeSlider;
    Ref<Text> timeLabel;
    Ref<Toggle> postToggle;
    Ref<InputField> nameField;
    Ref<Text> status;
    Ref<PostProcessLayer> postLayer;
    Ref<AudioSource> sounds;
    std::shared_ptr<AudioClip> click;

    void start() override {
        // Setting the time again here brings the environment in line with the slider before the
        // first refresh; addSun() set it while the scene was still being built.
        if (timeSlider) RenderSettings::setTimeOfDay(timeSlider->value());
        auto tick = [this] {
            if (sounds) sounds->playOneShot(click);
        };
        if (qualityButton) qualityButton->onClick.addListener(*this, tick);
        // The inner listener copies `tick` because it is a local of start() and would be gone by
        // the time the toggle is pressed.
        if (postToggle) postToggle->onValueChanged.addListener(*this, [tick](bool) { tick(); });
        if (qualityButton)
            qualityButton->onClick.addListener(*this, [this] {
                int q = QualitySettings::qualityLevel();
                // The button steps through levels 2, 3 and 0 and then back to 2. Level 1 is never
                // chosen here, but if it was set elsewhere the next press goes to 2.
                QualitySettings::setQualityLevel(q >= 3 ? 0 : q >= 2 ? 3 : 2);
                refresh();
            });
        if (timeSlider)
            timeSlider->onValueChanged.addListener(*this, [this](float h) {
                RenderSettings::setTimeOfDay(h);
                refresh();
            });
        if (postToggle)
            postToggle->onValueChanged.addListener(*this, [this](bool on) {
                if (postLayer) postLayer->setEnabled(on);
                refresh();
            });
        if (nameField)
            nameField->onEndEdit.addListener(*this, [this](const std::string&) { refresh(); });
        // Quality can also change without the button, so the labels follow the settings' own event
        // too. The refresh below then fills the labels for the first time.
        QualitySettings::levelChanged().subscribe(*this, [this](int) { refresh(); });
        refresh();
    }

    // Everything is read back from the settings and widgets rather than passed in, so any listener
    // can call this after any change, and repeated calls do no harm. A listener must store its
    // change first and refresh afterwards. Labels that are not set are skipped.
    void refresh() {
        int q = QualitySettings::qualityLevel();
        if (qualityLabel) qualityLabel->setText("Quality: " + QualitySettings::level(q).name);
        if (timeLabel && timeSlider) {
            float h = timeSlider->value();
            char buf[48];
            // The hour wraps because the slider reaches 24, which shows as 00:00. The fraction of
            // the hour becomes minutes, rounded down: 15.5 shows as 15:30.
            std::snprintf(buf, sizeof buf, "Time of day  <b>%02d:%02d</b>", int(h) % 24, int((h - std::floor(h)) * 60));
            timeLabel->setText(buf);
        }
        if (status) {
            // An empty or absent name field falls back to the default name, so the status line
            // always has a driver.
            std::string name = nameField && !nameField->text().empty() ? nameField->text() : "Rookie";
            bool post = postToggle && postToggle->isOn();
            status->setText("Driver <color=#FFB347>" + name + "</color>  ·  " + QualitySettings::level(q).name +
                            (post ? "  ·  post FX on" : "  ·  post FX off"));
        }
    }
};

/// Pyrotechnics at the big ramp: a fireball with sparks every few seconds.
class StuntPyro : public Component {
public:
    Ref<ParticleSystem> fireball, sparks;
    void start() override {
        // The first burst comes after one second and then one every five. Both systems have
        // playOnAwake off (see buildStuntPyro), so this timer sets them off together.
        invokeRepeating("boom", 1.0f, 5.0f, [this] {
            if (fireball) fireball->play();
            if (sparks) sparks->play();
        });
    }
};

/// Street lamps light up when the sun goes down.
class DayNightLamps : public Component {
public:
    std::shared_ptr<Material> lampGlass;
    void update() override {
        float h = RenderSettings::timeOfDay();
        // Night is before 6:30 and after 18:30, as a hard switch without a fade; at exactly 6.5 or
        // 18.5 it is still day.
        float night = (h < 6.5f || h > 18.5f) ? 1.0f : 0.0f;
        // Lamps are found by object name, so a lamp created under another name keeps the zero
        // intensity it is built with. Other lights, such as the headlight beams, are left alone.
        for (Light* l : Light::all())
            if (l->gameObject().name() == "Lamp Light") l->intensity = 2.4f * night;
        if (lampGlass) lampGlass->emission = night > 0 ? Color{1.0f, 0.85f, 0.55f, 1} : Color{0.12f, 0.11f, 0.09f, 1};
    }
};

// ---- world -------------------------------------------------------------------------------------------------

/// Builds the track and its surroundings; returns the lamp glass, which glows at night.
/// The sun, the sky and the fog of the afternoon.
void addSun() {
    GameObject& sunObj = GameObject::create("Sun");
    Light& sun = sunObj.addComponent<Light>();
    sun.type = LightType::Directional;
    sun.shadows = LightShadows::Soft;
    sunObj.transform().setEulerAngles({38, 120, 0});
    // Starting from a default environment clears whatever was set before. The reset has to come
    // before the time of day, since doing it afterwards would overwrite the environment just set.
    RenderSettings::environment() = RenderSettings::Environment{};
    // The sky and fog now; the sun itself follows once it is awake (DemoHud::start).
    RenderSettings::setTimeOfDay(15.4f);
}

/// The grass field and the asphalt pad with its lane paint: a ring of dashes and two straight
/// lines.
void buildTrack(Transform& w, const Palette& pal) {
    auto grass = mat({1, 1, 1, 1}, 0.05f);
    grass->mainTexture = makeTexture(128, "grass", grassShade);
    grass->textureScale = {90, 90};
    // The grass lies 2 cm below the asphalt; at the same height the two surfaces would flicker
    // through each other.
    auto& ground = part(w, "Ground", Mesh::plane(600, 600, 8), grass, {0, -0.02f, 0}, {1, 1, 1});
    ground.castShadows = false;

    auto asphalt = mat({1, 1, 1, 1}, 0.25f);
    asphalt->mainTexture = makeTexture(128, "asphalt", asphaltShade);
    asphalt->textureScale = {24, 24};
    auto& pad = part(w, "Track", Mesh::plane(200, 200, 4), asphalt, {0, 0, 0}, {1, 1, 1});
    pad.castShadows = false;

    auto paint = mat({0.92f, 0.92f, 0.88f, 1}, 0.3f);
    auto paintY = mat({0.98f, 0.78f, 0.15f, 1}, 0.3f);
    for (int i = 0; i < 48; ++i) {
        // The 48 dashes stand 7.5 degrees apart on a 34 m circle, about 4.45 m from centre to
        // centre. Turning each by its own angle lays its 3 m length along the circle, leaving gaps
        // of about 1.45 m.
        float a = float(i) / 48.0f * 360.0f;
        Quat q = Quat::euler(0, a, 0);
        Vec3 p = q * Vec3{0, 0.01f, 34.0f};
        auto& d = part(w, "Dash", pal.box, paint, p, {3.0f, 0.02f, 0.35f}, {0, a, 0});
        d.castShadows = false;
    }
    for (float x : {-4.0f, 4.0f}) {
        auto& l = part(w, "Line", pal.box, paintY, {x, 0.01f, 0}, {0.25f, 0.02f, 190.0f});
        l.castShadows = false;
    }
}

/// Ramps, barriers, cones.
void buildObstacles(Transform& w, const Palette& pal) {
    auto stripes = mat({1, 1, 1, 1}, 0.35f);
    stripes->mainTexture = makeTexture(64, "stripes", stripeShade);
    stripes->mainTexture->wrapMode = TextureWrapMode::Repeat;
    stripes->textureScale = {0.5f, 0.5f};
    part(w, "Ramp", Mesh::wedge({5, 1.6f, 8}), stripes, {14, 0, 22}, {1, 1, 1}, {0, -20, 0});
    part(w, "Ramp", Mesh::wedge({5, 1.2f, 6}), stripes, {-22, 0, -10}, {1, 1, 1}, {0, 160, 0});
    auto tyre = mat({0.08f, 0.08f, 0.09f, 1}, 0.15f);
    // Tyres are 0.5 m high with centres at 0.25 and 0.75, so the two layers stack from the ground
    // up to 1 m. A spacing of 1.05 m leaves 5 cm between neighbours.
    for (int i = 0; i < 14; ++i)
        for (int k = 0; k < 2; ++k)
            part(w, "Tyre Barrier", pal.cylinder, tyre, {-30.0f + float(i) * 1.05f, 0.25f + float(k) * 0.5f, 48.0f},
                 {1.0f, 0.5f, 1.0f});
    auto cone = mat({1.0f, 0.38f, 0.05f, 1}, 0.4f);
    auto coneBand = mat({0.95f, 0.95f, 0.95f, 1}, 0.4f);
    for (int i = 0; i < 10; ++i) {
        Vec3 p{-12.0f + float(i) * 2.8f, 0, 10.0f + (i % 2) * 1.2f};
        part(w, "Cone", pal.cylinder, cone, p + Vec3{0, 0.35f, 0}, {0.32f, 0.7f, 0.32f});
        // The band is 2 cm wider than the cone body; at equal width it would coincide with the
        // surface and not show cleanly.
        part(w, "Cone Band", pal.cylinder, coneBand, p + Vec3{0, 0.45f, 0}, {0.34f, 0.12f, 0.34f});
        part(w, "Cone Base", pal.box, cone, p + Vec3{0, 0.03f, 0}, {0.55f, 0.06f, 0.55f});
    }
}

/// A burning barrel: fire, smoke and its glow.
void buildBurningBarrel(Transform& w, const Palette& pal) {
    auto barrel = mat({0.55f, 0.12f, 0.08f, 1}, 0.35f, 0.4f);
    part(w, "Barrel", pal.cylinder, barrel, {6.5f, 0.5f, 16.0f}, {0.7f, 1.0f, 0.7f});
    GameObject& fire = GameObject::create("Barrel Fire", w);
    // The barrel is 1 m high, so the fire sits just above its rim, with the glow and then the
    // smoke higher up.
    fire.transform().setLocalPosition({6.5f, 1.05f, 16.0f});
    fire.addComponent<ParticleSystem>().applyPreset(ParticleSystem::Preset::Fire);
    GameObject& smoke = GameObject::create("Barrel Smoke", w);
    smoke.transform().setLocalPosition({6.5f, 1.8f, 16.0f});
    smoke.addComponent<ParticleSystem>().applyPreset(ParticleSystem::Preset::Smoke);
    GameObject& glow = GameObject::create("Barrel Glow", w);
    glow.transform().setLocalPosition({6.5f, 1.6f, 16.0f});
    Light& gl = glow.addComponent<Light>();
    gl.type = LightType::Point;
    gl.color = {1.0f, 0.55f, 0.2f, 1};
    gl.intensity = 2.2f;
    gl.range = 9.0f;
}

/// The stunt pyro at the big ramp: a fireball with sparks every few seconds.
void buildStuntPyro(Transform& w) {
    GameObject& pyro = GameObject::create("Stunt Pyro", w);
    pyro.transform().setLocalPosition({18, 1.5f, 30});
    auto& stunt = pyro.addComponent<StuntPyro>();
    GameObject& fb = GameObject::create("Fireball", pyro.transform());
    auto& fbps = fb.addComponent<ParticleSystem>();
    fbps.applyPreset(ParticleSystem::Preset::Explosion);
    // This is set after applyPreset so that nothing from the preset can overwrite it; StuntPyro
    // decides when to play.
    fbps.playOnAwake = false;
    GameObject& sp = GameObject::create("Sparks", pyro.transform());
    auto& spps = sp.addComponent<ParticleSystem>();
    spps.applyPreset(ParticleSystem::Preset::Sparks);
    spps.playOnAwake = false;
    stunt.fireball = Ref<ParticleSystem>(&fbps);
    stunt.sparks = Ref<ParticleSystem>(&spps);
}

/// Trees around the field.
void buildTrees(Transform& w, const Palette& pal) {
    auto bark = mat({0.36f, 0.25f, 0.16f, 1}, 0.1f);
    auto leaves = mat({0.20f, 0.42f, 0.17f, 1}, 0.1f);
    auto leaves2 = mat({0.28f, 0.50f, 0.20f, 1}, 0.1f);
    for (int i = 0; i < 26; ++i) {
        float a = float(i) / 26.0f * 2.0f * mathf::PI + 0.3f;
        // Distance and size come from hashes of the index rather than a random generator, so
        // rebuilding the scene gives the same trees. The ring starts at 112 m, outside the 90 m
        // where the car is turned back.
        float r = 112.0f + 10.0f * content::hash01(i, 1, 2);
        Vec3 p{std::cos(a) * r, 0, std::sin(a) * r};
        float s = 0.8f + 0.5f * content::hash01(i, 2, 3);
        // Heights scale with s so the tree stays joined: the trunk runs from the ground to 3.2 s,
        // and the lower crown starts at 2.4 s and hides its top.
        part(w, "Trunk", pal.cylinder, bark, p + Vec3{0, 1.6f * s, 0}, {0.5f * s, 3.2f * s, 0.5f * s});
        part(w, "Crown", pal.sphere, i % 2 ? leaves : leaves2, p + Vec3{0, 4.3f * s, 0}, {4.2f * s, 3.8f * s, 4.2f * s});
        part(w, "Crown", pal.sphere, leaves, p + Vec3{0.8f * s, 5.6f * s, 0.4f * s}, {2.8f * s, 2.6f * s, 2.8f * s});
    }
}

/// Town blocks in the distance: what the draw distance and fog act on.
void buildTownBlocks(Transform& w) {
    auto facade = mat({1, 1, 1, 1}, 0.2f);
    facade->mainTexture = makeTexture(128, "facade", facadeShade);
    facade->textureScale = {1.0f / 24.0f, 1.0f / 24.0f};
    for (int i = 0; i < 22; ++i) {
        float a = float(i) / 22.0f * 2.0f * mathf::PI;
        float r = 190.0f + 70.0f * content::hash01(i, 5, 9);
        float h = 18.0f + 40.0f * content::hash01(i, 6, 9);
        float wdt = 16.0f + 14.0f * content::hash01(i, 7, 9);
        // The centre is raised by half the height so the block stands on the ground. The yaw
        // follows the angle round the circle, so one side of each building faces the middle of the
        // track.
        Vec3 p{std::cos(a) * r, h * 0.5f, std::sin(a) * r};
        part(w, "Building", Mesh::box({wdt, h, wdt * 0.8f}), facade, p, {1, 1, 1}, {0, -a * mathf::Rad2Deg, 0});
    }
}

/// Street lamps along the straight: they light up at night. Returns their glass, whose glow
/// follows the time of day.
std::shared_ptr<Material> buildStreetLamps(Transform& w, const Palette& pal) {
    auto pole = mat({0.35f, 0.37f, 0.40f, 1}, 0.5f, 0.6f);
    auto lampGlass = mat({1.0f, 0.92f, 0.7f, 1}, 0.6f);
    lampGlass->emission = {1.0f, 0.85f, 0.55f, 1};
    // The six lamps stand 24 m apart, from z = -60 to z = 60. The arm reaches from the pole at x =
    // 7.5 towards the lane, and the light hangs just under the head, pitched 90 degrees to shine
    // straight down.
    for (int i = 0; i < 6; ++i) {
        float z = -60.0f + float(i) * 24.0f;
        part(w, "Lamp Pole", pal.cylinder, pole, {7.5f, 3.0f, z}, {0.18f, 6.0f, 0.18f});
        part(w, "Lamp Arm", pal.box, pole, {6.8f, 6.0f, z}, {1.5f, 0.12f, 0.2f});
        part(w, "Lamp Head", pal.box, lampGlass, {6.2f, 5.9f, z}, {0.7f, 0.12f, 0.35f});
        // DayNightLamps looks for exactly this name, so rename it in both places or not at all.
        GameObject& l = GameObject::create("Lamp Light", w);
        l.transform().setLocalPosition({6.2f, 5.6f, z});
        l.transform().setLocalEulerAngles({90, 0, 0});
        Light& lt = l.addComponent<Light>();
        lt.type = LightType::Spot;
        lt.color = {1.0f, 0.82f, 0.55f, 1};
        lt.intensity = 0.0f;  // switched on by the time of day (DayNightLamps)
        lt.range = 16.0f;
        lt.spotAngle = 110.0f;
    }
    return lampGlass;
}

// The world object keeps its default transform, so the local positions used by the builders are
// also scene positions. The lamp glass is handed on because DayNightLamps, added later in
// buildDemo, needs it.
std::shared_ptr<Material> buildWorld(const Palette& pal) {
    addSun();
    GameObject& world = GameObject::create("World");
    Transform& w = world.transform();
    buildTrack(w, pal);
    buildObstacles(w, pal);
    buildBurningBarrel(w, pal);
    buildStuntPyro(w);
    buildTrees(w, pal);
    buildTownBlocks(w);
    return buildStreetLamps(w, pal);
}

// ---- car ---------------------------------------------------------------------------------------------------

/// The car's body under `c`: painted shell, glass, trim, stripes, lights and their beams.
struct CarBody {
    GameObject* body = nullptr;
    /// The black trim, shared with the wheels' spokes.
    std::shared_ptr<Material> trim;
};

// Positions are in the car's own space, with the origin on the ground under its middle and +z
// towards the front.
CarBody buildCarBody(Transform& c, const Palette& pal) {
    GameObject& bodyObj = GameObject::create("Body", c);
    Transform& b = bodyObj.transform();
    auto paintMat = mat({0.82f, 0.05f, 0.07f, 1}, 0.85f, 0.3f);
    auto trim = mat({0.07f, 0.07f, 0.08f, 1}, 0.4f);
    auto chrome = mat({0.75f, 0.76f, 0.78f, 1}, 0.9f, 1.0f);
    auto glass = mat({0.05f, 0.07f, 0.10f, 1}, 0.95f, 0.2f);
    part(b, "Chassis", pal.box, paintMat, {0, 0.60f, 0}, {1.94f, 0.46f, 4.40f});
    part(b, "Shoulder", pal.box, paintMat, {0, 0.91f, 0.05f}, {1.86f, 0.16f, 4.24f});
    // The three glass pieces meet edge to edge: this box spans z from -1.125 to 0.425, where the
    // rear window ends and the windscreen begins. The windscreen is the same wedge turned half
    // round. Moving or resizing one piece means adjusting the other two and the roof.
    part(b, "Cabin Glass", pal.box, glass, {0, 1.22f, -0.35f}, {1.58f, 0.46f, 1.55f});
    part(b, "Windscreen", pal.wedge, glass, {0, 0.99f, 0.80f}, {1.58f, 0.46f, 0.75f}, {0, 180, 0});
    part(b, "Rear Window", pal.wedge, glass, {0, 0.99f, -1.425f}, {1.58f, 0.46f, 0.6f});
    part(b, "Roof", pal.box, paintMat, {0, 1.47f, -0.35f}, {1.52f, 0.07f, 1.5f});
    part(b, "Bumper F", pal.box, trim, {0, 0.45f, 2.22f}, {1.98f, 0.26f, 0.2f});
    part(b, "Splitter", pal.box, trim, {0, 0.31f, 2.15f}, {1.9f, 0.05f, 0.4f});
    part(b, "Bumper R", pal.box, trim, {0, 0.45f, -2.22f}, {1.98f, 0.26f, 0.2f});
    part(b, "Diffuser", pal.box, trim, {0, 0.33f, -2.1f}, {1.6f, 0.08f, 0.4f});
    part(b, "Skirt L", pal.box, trim, {-0.98f, 0.38f, 0}, {0.06f, 0.14f, 2.3f});
    part(b, "Skirt R", pal.box, trim, {0.98f, 0.38f, 0}, {0.06f, 0.14f, 2.3f});
    part(b, "Mirror L", pal.box, paintMat, {-1.02f, 1.08f, 0.42f}, {0.16f, 0.1f, 0.18f});
    part(b, "Mirror R", pal.box, paintMat, {1.02f, 1.08f, 0.42f}, {0.16f, 0.1f, 0.18f});
    part(b, "Spoiler", pal.box, trim, {0, 1.26f, -2.02f}, {1.76f, 0.05f, 0.36f}, {-8, 0, 0});
    part(b, "Spoiler Post L", pal.box, trim, {-0.6f, 1.1f, -2.0f}, {0.07f, 0.3f, 0.14f});
    part(b, "Spoiler Post R", pal.box, trim, {0.6f, 1.1f, -2.0f}, {0.07f, 0.3f, 0.14f});
    auto white = mat({0.96f, 0.96f, 0.96f, 1}, 0.85f, 0.2f);
    for (float x : {-0.22f, 0.22f}) {
        // The shoulder's top is at 0.99, so a 2 cm stripe centred at 1.0 rests on it instead of
        // sharing its surface. The roof stripe likewise stands slightly above the roof.
        part(b, "Stripe", pal.box, white, {x, 1.0f, 1.1f}, {0.16f, 0.02f, 2.1f});
        part(b, "Roof Stripe", pal.box, white, {x, 1.51f, -0.35f}, {0.16f, 0.02f, 1.5f});
        part(b, "Tail Stripe", pal.box, white, {x, 1.0f, -1.9f}, {0.16f, 0.02f, 0.55f});
    }
    part(b, "Grille", pal.box, chrome, {0, 0.66f, 2.21f}, {1.0f, 0.16f, 0.04f});
    part(b, "Number Plate", pal.box, mat({0.95f, 0.9f, 0.35f, 1}, 0.4f), {0, 0.6f, -2.33f}, {0.52f, 0.12f, 0.02f});
    auto head = mat({1.0f, 0.97f, 0.88f, 1}, 0.9f);
    head->emission = {0.9f, 0.88f, 0.75f, 1};
    auto tail = mat({0.9f, 0.05f, 0.04f, 1}, 0.8f);
    tail->emission = {0.85f, 0.05f, 0.03f, 1};
    for (float x : {-0.68f, 0.68f}) {
        part(b, "Headlight", pal.box, head, {x, 0.74f, 2.2f}, {0.42f, 0.14f, 0.04f});
        part(b, "Taillight", pal.box, tail, {x, 0.74f, -2.2f}, {0.5f, 0.12f, 0.04f});
        GameObject& beam = GameObject::create("Headlight Beam", b);
        beam.transform().setLocalPosition({x, 0.74f, 2.3f});
        // A downward tilt of 6 degrees from 0.74 m brings the middle of the beam to the road about
        // 7 m ahead.
        beam.transform().setLocalEulerAngles({6, 0, 0});
        Light& l = beam.addComponent<Light>();
        l.type = LightType::Spot;
        l.color = {1.0f, 0.95f, 0.85f, 1};
        l.intensity = 2.5f;
        l.range = 30.0f;
        l.spotAngle = 50.0f;
    }
    return {&bodyObj, trim};
}

/// The engine's loop.
void addEngineSound(GameObject& car) {
    auto& engineSound = car.addComponent<AudioSource>();
    engineSound.clip = engineClip();
    engineSound.loop = true;
    engineSound.playOnAwake = true;
    engineSound.volume = 0.22f;
}

/// Four wheels that the driver turns and spins, with tyre smoke at the rear ones.
void buildCarWheels(Transform& c, const Palette& pal, DemoCarDriver& driver, const std::shared_ptr<Material>& trim) {
    auto rubber = mat({0.06f, 0.06f, 0.06f, 1}, 0.2f);
    auto rim = mat({0.78f, 0.78f, 0.80f, 1}, 0.85f, 1.0f);
    // The order is front left, front right, rear left, rear right, and the index tests in the loop
    // depend on it. The height of 0.38 is the tyre's radius, so the wheels just touch the ground.
    const Vec3 spots[4] = {{-0.86f, 0.38f, 1.38f}, {0.86f, 0.38f, 1.38f}, {-0.86f, 0.38f, -1.38f}, {0.86f, 0.38f, -1.38f}};
    for (int i = 0; i < 4; ++i) {
        GameObject& pivot = GameObject::create(i < 2 ? "Front Wheel" : "Rear Wheel", c);
        pivot.transform().setLocalPosition(spots[i]);
        GameObject& spin = GameObject::create("Wheel Spin", pivot.transform());
        // The cylinder stands upright as built; 90 degrees about z lays its axis along x, the
        // axle.
        part(spin.transform(), "Tyre", pal.cylinder, rubber, {}, {0.76f, 0.3f, 0.76f}, {0, 0, 90});
        part(spin.transform(), "Rim", pal.cylinder, rim, {spots[i].x < 0 ? -0.04f : 0.04f, 0, 0}, {0.48f, 0.26f, 0.48f}, {0, 0, 90});
        // The tyre and rim look the same at any angle, so this bar makes the rolling visible. The
        // rim is shifted 4 cm outwards and its outer face is at 0.17, where the spoke sits.
        part(spin.transform(), "Spoke", pal.box, trim, {spots[i].x < 0 ? -0.17f : 0.17f, 0, 0}, {0.02f, 0.44f, 0.08f});
        driver.wheels.push_back(Ref<GameObject>(&spin));
        if (i == 0) driver.frontLeft = Ref<GameObject>(&pivot);
        if (i == 1) driver.frontRight = Ref<GameObject>(&pivot);
        if (i >= 2) {
            // The smoke hangs from the car rather than the wheel, so it does not turn with the
            // spin. Its rate is zeroed after the preset and stays so until the driver finds enough
            // slip.
            GameObject& s = GameObject::create("Wheel Smoke", c);
            s.transform().setLocalPosition(spots[i] + Vec3{0, -0.18f, -0.3f});
            auto& ps = s.addComponent<ParticleSystem>();
            ps.applyPreset(ParticleSystem::Preset::WheelSmoke);
            ps.rateOverTime = 0;
            (i == 2 ? driver.smokeLeft : driver.smokeRight) = Ref<ParticleSystem>(&ps);
        }
    }
}

/// The exhaust's smoke.
void addExhaust(Transform& c) {
    GameObject& exhaust = GameObject::create("Exhaust", c);
    exhaust.transform().setLocalPosition({0.55f, 0.35f, -2.35f});
    // A pitch of -90 would point straight up; the extra 10 degrees lean it towards the rear. The
    // preset has to be applied before the values below, which thin it down to a small exhaust
    // puff.
    exhaust.transform().setLocalEulerAngles({-100, 0, 0});
    auto& ex = exhaust.addComponent<ParticleSystem>();
    ex.applyPreset(ParticleSystem::Preset::Smoke);
    ex.rateOverTime = 8;
    ex.startSize = {0.15f, 0.25f};
    ex.endSizeFactor = 5;
    ex.startLifetime = {0.8f, 1.4f};
    ex.startColor = {0.7f, 0.7f, 0.72f, 0.35f};
    ex.midColor = {0.7f, 0.7f, 0.72f, 0.18f};
    ex.startSpeed = {1.0f, 2.0f};
}

GameObject& buildCar(const Palette& pal) {
    GameObject& car = GameObject::create("DemoCar");
    car.setTag("Player");
    car.transform().setPosition({-6, 0, -4});
    car.transform().setEulerAngles({0, 35, 0});
    auto& blob = car.addComponent<BlobShadow>();
    blob.size = {2.5f, 5.0f};
    blob.opacity = 0.75f;
    Transform& c = car.transform();
    const CarBody body = buildCarBody(c, pal);
    addEngineSound(car);
    // The driver must exist before buildCarWheels, which fills in its wheels, steering pivots and
    // smoke, and the body must come first because the spokes share its trim.
    auto& driver = car.addComponent<DemoCarDriver>();
    driver.body = Ref<GameObject>(body.body);
    buildCarWheels(c, pal, driver, body.trim);
    addExhaust(c);
    return car;
}

// ---- HUD ---------------------------------------------------------------------------------------------------

/// The title, top left.
void buildTitle(Transform& root, const UiTheme& th) {
    Text& title = UiFactory::text(root, "Title", "VANTORI", 40, TextAnchor::UpperLeft);
    title.rectTransform()->placeAt({0, 1}, {28, -18}, {420, 56});
    title.fontStyle = FontStyle::Bold;
    title.shadowOffset = {2, -2};
    title.shadowColor = {0, 0, 0, 0.55f};
    Text& sub = UiFactory::text(root, "Subtitle", "TEST TRACK  ·  FREE DRIVE", 16, TextAnchor::UpperLeft);
    sub.rectTransform()->placeAt({0, 1}, {31, -70}, {420, 26});
    sub.color = th.accent;
    sub.fontStyle = FontStyle::Bold;
    sub.shadowOffset = {1, -1};
}

/// The speedometer, bottom right: a ring gauge and the speed with the rich-text size tag.
void buildSpeedometer(Transform& root, const UiTheme& th, DemoCarDriver& driver) {
    Image& dial = UiFactory::panel(root, "Speedometer", {0.05f, 0.07f, 0.1f, 0.62f});
    dial.rectTransform()->placeAt({1, 0}, {-30, 30}, {210, 210});
    // Half of the 210 side turns the square panel into a circle.
    dial.cornerRadius = 105;
    auto ring = Sprite::create(makeTexture(256, "ring", speedRingShade));
    Image& track = UiFactory::image(dial.rectTransform()->transform(), "Gauge Track", ring, {1, 1, 1, 0.15f});
    track.rectTransform()->stretch(8);
    track.type = Image::Type::Filled;
    track.fillMethod = Image::FillMethod::Radial360;
    track.fillOrigin = 0;
    track.fillClockwise = true;
    // The faint track shows the gauge's full range, 270 of 360 degrees. The gauge below uses the
    // same sprite, direction and rotation so that it lies exactly over the track; change them in
    // pairs.
    track.setFillAmount(0.75f);
    track.transform().setLocalEulerAngles({0, 0, -135});
    Image& gauge = UiFactory::image(dial.rectTransform()->transform(), "Gauge", ring, th.accent);
    gauge.rectTransform()->stretch(8);
    gauge.type = Image::Type::Filled;
    gauge.fillMethod = Image::FillMethod::Radial360;
    gauge.fillClockwise = true;
    gauge.transform().setLocalEulerAngles({0, 0, -135});
    Text& speed = UiFactory::text(dial.rectTransform()->transform(), "Speed_Text", "0 km/h", 20, TextAnchor::MiddleCenter);
    speed.rectTransform()->stretch(0);
    speed.fontStyle = FontStyle::Bold;
    speed.shadowOffset = {0, -2};
    driver.speedText = Ref<Text>(&speed);
    driver.speedGauge = Ref<Image>(&gauge);
}

/// The settings panel, right: time of day, post-processing, quality, the driver's name.
void buildSettingsPanel(Transform& root, const UiTheme& th, DemoHud& hud) {
    Image& panel = UiFactory::panel(root, "Settings_Panel", th.panel);
    // Rows are placed by hand from the top left corner, and the last one ends at 356 of the
    // panel's 372. A new or taller row means moving those below it and raising this height.
    panel.rectTransform()->placeAt({1, 1}, {-24, -24}, {344, 372});
    panel.outlineWidth = 1;
    panel.outlineColor = {1, 1, 1, 0.12f};
    Transform& p = panel.transform();
    Text& head = UiFactory::text(p, "Settings_Header", "SETTINGS", 18, TextAnchor::MiddleLeft);
    head.rectTransform()->placeAt({0, 1}, {24, -16}, {296, 30});
    head.fontStyle = FontStyle::Bold;
    head.color = th.mutedText;
    Image& rule = UiFactory::panel(p, "Rule", th.accent);
    rule.rectTransform()->placeAt({0, 1}, {24, -48}, {40, 3});
    rule.cornerRadius = 1.5f;

    Text& timeLabel = UiFactory::text(p, "Time_Label", "Time of day", 17, TextAnchor::MiddleLeft);
    timeLabel.rectTransform()->placeAt({0, 1}, {24, -62}, {296, 26});
    // The slider starts at the current time of day, so the world, which sets it, has to be built
    // before the HUD.
    Slider& slider = UiFactory::slider(p, "Time_Slider", 0, 24, RenderSettings::timeOfDay());
    slider.rectTransform()->placeAt({0, 1}, {24, -90}, {296, 36});

    // The starting state is not applied to the post-processing layer; DemoHud changes the layer
    // when the toggle changes. Keep this value in line with the layer's own starting state.
    Toggle& toggle = UiFactory::toggle(p, "Post_Toggle", "Post-processing", true);
    toggle.rectTransform()->placeAt({0, 1}, {24, -140}, {296, 40});

    Button& quality = UiFactory::button(p, "Quality_Button", "Quality: High");
    quality.rectTransform()->placeAt({0, 1}, {24, -196}, {296, 56});

    InputField& name = UiFactory::inputField(p, "Name_Field", "Driver name");
    name.rectTransform()->placeAt({0, 1}, {24, -268}, {296, 46});
    name.characterLimit = 16;

    Text& status = UiFactory::text(p, "Status_Text", "", 14, TextAnchor::MiddleLeft);
    status.rectTransform()->placeAt({0, 1}, {24, -326}, {296, 30});
    status.color = th.mutedText;

    hud.qualityButton = Ref<Button>(&quality);
    // The label is found by name, so this depends on the button carrying a child called "Text"
    // with a Text component.
    hud.qualityLabel = Ref<Text>(quality.transform().find("Text")->gameObject().getComponent<Text>());
    hud.timeSlider = Ref<Slider>(&slider);
    hud.timeLabel = Ref<Text>(&timeLabel);
    hud.postToggle = Ref<Toggle>(&toggle);
    hud.nameField = Ref<InputField>(&name);
    hud.status = Ref<Text>(&status);
}

/// The walking joystick, bottom left, feeding the "Horizontal"/"Vertical" axes, and its hint.
void buildJoystick(Transform& root) {
    Joystick& stick = UiFactory::joystick(root, "Joystick", 190);
    stick.rectTransform()->placeAt({0, 0}, {40, 40}, {190, 190});
    Text& hint = UiFactory::text(root, "Hint", "WASD / stick / joystick to drive", 14, TextAnchor::MiddleLeft);
    hint.rectTransform()->placeAt({0, 0}, {250, 46}, {400, 24});
    hint.color = {1, 1, 1, 0.7f};
    hint.shadowOffset = {1, -1};
}

void buildHud(DemoCarDriver& driver, PostProcessLayer& post) {
    const UiTheme& th = UiFactory::theme();
    Canvas& canvas = UiFactory::canvas("HUD", {1280, 720});
    Transform& root = canvas.transform();
    // DemoHud is added first and filled in by the builders below; its references are used once
    // start() runs.
    auto& hud = canvas.gameObject().addComponent<DemoHud>();
    hud.postLayer = Ref<PostProcessLayer>(&post);
    auto& sounds = canvas.gameObject().addComponent<AudioSource>();
    sounds.ignoreListenerPause = true;  // heard on the pause menu too
    hud.sounds = Ref<AudioSource>(&sounds);
    hud.click = clickClip();
    buildTitle(root, th);
    buildSpeedometer(root, th, driver);
    buildSettingsPanel(root, th, hud);
    buildJoystick(root);
}

// The order follows what each step needs: the world sets the time of day and yields the lamp
// glass, the camera needs the car to follow, and the HUD needs both the car's driver and the
// camera's post-processing layer.
void buildDemo() {
    Palette pal;
    auto lampGlass = buildWorld(pal);
    GameObject& car = buildCar(pal);

    GameObject& cam = GameObject::create("Main Camera");
    cam.setTag("MainCamera");
    Camera& camera = cam.addComponent<Camera>();
    camera.fieldOfView = 55;
    // The far plane lies well beyond the town blocks, whose centres are 190 m or more from the
    // middle.
    camera.farClipPlane = 1500;
    auto& chase = cam.addComponent<ChaseCamera>();
    chase.target = Ref<GameObject>(&car);
    auto& post = cam.addComponent<PostProcessLayer>();
    GameObject& volume = GameObject::create("Post Volume");
    volume.addComponent<PostProcessVolume>();
    // The lamps' switch needs some object in the scene to run on, and the camera serves for that;
    // it does not depend on the camera's position.
    cam.addComponent<DayNightLamps>().lampGlass = lampGlass;

    buildHud(*car.getComponent<DemoCarDriver>(), post);
}

}  // namespace

// ---- registration -----------------------------------------------------------------------------------------------

void registerWindowDemoScene() { SceneManager::registerScene("Demo", buildDemo); }
