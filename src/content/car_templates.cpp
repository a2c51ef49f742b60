// The car templates "Vehicles/<car name>", one per car asset in assets/CarsData, stored
// inactive: the drive start places a copy and then activates it.
//
// A car: the vehicle package's car (rigid body, car controller, four wheel colliders with the
// package's wheels and smoke, the body collider), a body shell, glass and trim made of merged
// shapes, four wheel holders with tyre, disk and brake disk, a caliper by each wheel, head and
// tail lights, the drive's car scripts (VehicleScript with its bottom and walk points,
// VehicleCustomizer, ArenaPlayerScript, WheelContactScript, BodyCollisonScript on the body)
// and a blob shadow. Its paint comes from the car's data (VehicleCustomizer).
//
// Sections: styles | lights | body shells | wheels | assembly (settings, paint, body look, lamps,
//           wheel looks, drive scripts) | registration
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "content/drive_content.h"
#include "content/drive_parts.h"
#include "content/wheel_moulds.h"
#include "garage/SuspensionScript.h"
#include "garage/VehicleCustomizer.h"
#include "pickups/BodyCollisonScript.h"
#include "pickups/WheelContactScript.h"
#include "multiplayer/ArenaPlayerScript.h"
#include "multiplayer/VehicleScript.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/vehicle.h"
#include "state/CarData.h"
#include "state/GameData.h"

namespace content::drive {

using namespace engine;

namespace {

// ---- styles ----------------------------------------------------------------------------------------

enum class Shape { SUV, Pickup, Coupe, Hatch, Sedan, Super };

/// What a car looks like: its shape and tyres, and the part of its car settings the style
/// fixes (body box, wheel base, track, mass, top speed); the rest comes from the car's data.
struct CarStyle {
    Shape shape = Shape::Sedan;
    float tyreWidth = 0.26f;  ///< metres
    CarSettings car;
};

/// Body box {width, height, length} and its underside, wheel base and track in metres, tyre
/// width in metres, mass in kg, top speed in km/h.
CarStyle makeStyle(Shape shape, Vec3 body, float bodyBottom, float wheelBase, float track, float tyreWidth, float mass,
                   float maxspeed) {
    CarStyle st;
    st.shape = shape;
    st.tyreWidth = tyreWidth;
    st.car.bodySize = body;
    st.car.bodyBottom = bodyBottom;
    st.car.wheelBase = wheelBase;
    st.car.track = track;
    st.car.mass = mass;
    st.car.maxspeed = maxspeed;
    return st;
}

CarStyle styleOf(const std::string& carName) {
    static const std::map<std::string, CarStyle> styles = {
        {"Jeep Wrangler", makeStyle(Shape::SUV, {1.86f, 1.02f, 4.25f}, 0.44f, 2.50f, 1.62f, 0.32f, 1750, 175)},
        {"Bison Pickup", makeStyle(Shape::Pickup, {2.00f, 0.98f, 5.30f}, 0.48f, 3.30f, 1.72f, 0.32f, 2100, 180)},
        {"Kestrel GT", makeStyle(Shape::Coupe, {1.90f, 0.66f, 4.50f}, 0.22f, 2.70f, 1.62f, 0.28f, 1420, 250)},
        {"Pica Hatch", makeStyle(Shape::Hatch, {1.72f, 0.86f, 3.85f}, 0.26f, 2.45f, 1.50f, 0.22f, 1100, 180)},
        {"Sable Sedan", makeStyle(Shape::Sedan, {1.84f, 0.72f, 4.75f}, 0.26f, 2.85f, 1.58f, 0.25f, 1500, 215)},
        {"Vortex R", makeStyle(Shape::Super, {2.00f, 0.60f, 4.55f}, 0.18f, 2.72f, 1.70f, 0.30f, 1350, 290)},
    };
    auto it = styles.find(carName);
    if (it != styles.end()) return it->second;
    // A car asset without a style of its own looks like a mid-size sedan.
    return makeStyle(Shape::Sedan, {1.82f, 0.72f, 4.6f}, 0.28f, 2.75f, 1.56f, 0.26f, 1450, 210);
}

float radiusOf(const CarData& data) {
    // The wheel size of the default tyre at the default size, as the wheel fitter computes it.
    float max = data.wheelSizeMinMax[1];
    int tyre = data.defaultTyreIndex;
    if (max <= 0 || tyre < 0 || tyre >= static_cast<int>(data.wheelColliderSize.size())) return 0.34f;
    return std::clamp(data.wheelColliderSize[static_cast<std::size_t>(tyre)] * data.defaultSizeSliderValue / max, 0.25f, 0.5f);
}

float mapRange(const std::array<float, 2>& r, float t) { return r[0] + (r[1] - r[0]) * t; }

// ---- lights ----------------------------------------------------------------------------------------

/// Head and tail lights that follow the car controller: low beam, high beam (longer and
/// brighter), brake lights brighter while braking, reverse lights while reversing.
class CarLightsLook : public Component {
public:
    std::vector<Ref<Light>> beams;
    std::vector<Ref<MeshRenderer>> headlights, taillights;

    void awake() override { car_ = gameObject().getComponent<CarController>(); }

    void lateUpdate() override {
        CarController* car = car_.get();
        if (!car) return;
        bool low = car->lowBeamHeadLightsOn, high = car->highBeamHeadLightsOn;
        for (auto& b : beams)
            if (Light* l = b.get()) {
                l->intensity = high ? 3.2f : (low ? 2.2f : 0.0f);
                l->range = high ? 60.0f : 32.0f;
                l->spotAngle = high ? 40.0f : 56.0f;
            }
        float head = high ? 1.6f : (low ? 1.1f : 0.25f);
        for (auto& r : headlights)
            if (MeshRenderer* m = r.get()) m->material().emission = {0.9f * head, 0.88f * head, 0.78f * head, 1};
        float tail = car->brakeLightsOn() ? 1.0f : (low || high ? 0.45f : 0.25f);
        for (auto& r : taillights)
            if (MeshRenderer* m = r.get()) m->material().emission = {0.95f * tail, 0.05f * tail, 0.03f * tail, 1};
    }

private:
    Ref<CarController> car_;
};

// ---- body shells ----------------------------------------------------------------------------------

struct Shell {
    MeshBuilder body, glass, trim, interior, chrome;
    std::vector<Vec3> headlights, taillights;  ///< lamp centres on the front and rear faces
    Vec3 lampSize{0.36f, 0.12f, 0.05f};
};

/// How a lower body is drawn: its deck height, how far the nose and tail drop from it and
/// over how long, and how high the wheel arches are cut.
struct LowerLines {
    float deck;              ///< metres above the body's underside
    float noseDrop, noseLen;
    float tailDrop, tailLen;
    float tumble = 0.97f;    ///< the deck's width against the sill's
};

/// Builds the shell of a style around the body box: y from bodyBottom up, z along the car.
/// `radius` is the wheel radius: the lower body is cut over each wheel so the wheels show.
Shell shellOf(const CarStyle& s, float radius) {
    Shell sh;
    const float w = s.car.bodySize.x, L = s.car.bodySize.z, b = s.car.bodyBottom, H = s.car.bodySize.y;
    const float hz = L * 0.5f, hw = w * 0.5f;
    const float axle = s.car.wheelBase * 0.5f;
    // A lofted lower body: sloped nose and tail, arches over the wheels.
    auto lower = [&](const LowerLines& k) {
        float archTop = std::max(b + 0.02f, std::min(radius * 2.05f + 0.03f, b + k.deck * 0.7f));
        float top = b + k.deck;
        std::vector<MeshBuilder::Section> z;
        auto at = [&](float zz, float bottom, float t, float half) { z.push_back({zz, bottom, t, half, half * k.tumble}); };
        at(-hz, b + 0.1f, top - k.tailDrop, hw * 0.94f);
        at(-hz + k.tailLen, b, top, hw);
        for (float c : {-axle, axle}) {
            float r = radius * 1.18f;
            if (c - r < -hz + k.tailLen || c + r > hz - k.noseLen) {
                // A wheel under an overhang's slope: a plain arch in the middle of it.
                continue;
            }
            at(c - r, b, top, hw);
            at(c - r * 0.7f, archTop, top, hw);
            at(c + r * 0.7f, archTop, top, hw);
            at(c + r, b, top, hw);
        }
        at(hz - k.noseLen, b, top, hw);
        at(hz, b + 0.12f, top - k.noseDrop, hw * 0.93f);
        std::sort(z.begin(), z.end(), [](const auto& x, const auto& y) { return x.z < y.z; });
        sh.body.loft(z);
        // Dark wheel wells behind the arches.
        float well = std::max(0.3f, s.car.track - s.tyreWidth * 1.3f);  // inboard of the tyres
        for (float c : {-axle, axle}) sh.interior.box({0, (b + archTop) * 0.5f + 0.02f, c}, {well, archTop - b, radius * 2.2f});
    };
    auto bumpers = [&](float y, float h) {
        sh.trim.box({0, y, hz + 0.04f}, {w * 0.96f, h, 0.14f});
        sh.trim.box({0, y, -hz - 0.04f}, {w * 0.96f, h, 0.14f});
        sh.trim.box({-hw - 0.01f, b + 0.06f, 0}, {0.05f, 0.1f, s.car.wheelBase - radius * 2.6f});
        sh.trim.box({hw + 0.01f, b + 0.06f, 0}, {0.05f, 0.1f, s.car.wheelBase - radius * 2.6f});
    };
    // A glass house from zRear to zFront on a lower body of height `deck`: the windscreen and
    // the rear window as slopes of `screen` and `rearScreen` metres, the sides leaning in, a
    // roof in the body colour and pillars between the panes; seats inside.
    auto cabin = [&](float deck, float cabH, float zRear, float zFront, float screen, float rearScreen, float inset) {
        float base = b + deck, top = base + cabH;
        float cw = hw - inset, roofW = cw * 0.86f;
        float r0 = zRear + rearScreen, f0 = zFront - screen;
        sh.glass.loft({{zRear, base, base + 0.02f, cw, cw},
                       {r0, base, top, cw, roofW},
                       {f0, base, top, cw, roofW},
                       {zFront, base, base + 0.02f, cw, cw}});
        sh.body.loft({{r0 - 0.03f, top - 0.01f, top + 0.05f, roofW + 0.01f, roofW * 0.97f},
                      {f0 + 0.03f, top - 0.01f, top + 0.05f, roofW + 0.01f, roofW * 0.97f}});
        // Pillars along the windscreen's and the rear window's edges, and one in the middle.
        auto beam = [&](Vec3 from, Vec3 to) {
            Vec3 d = to - from;
            sh.body.add(*unitBox(), (from + to) * 0.5f, {0.08f, 0.07f, d.length() + 0.04f}, Quat::lookRotation(d, Vec3::up()));
        };
        for (float x : {-1.0f, 1.0f}) {
            beam({x * cw, base, zFront}, {x * roofW, top, f0});
            beam({x * cw, base, zRear}, {x * roofW, top, r0});
            beam({x * cw, base, (r0 + f0) * 0.5f}, {x * roofW, top, (r0 + f0) * 0.5f});
        }
        float seatZ = (r0 + f0) * 0.5f;
        for (float x : {-cw * 0.45f, cw * 0.45f}) {
            sh.interior.box({x, base + 0.05f, seatZ + 0.25f}, {cw * 0.7f, 0.18f, 0.5f});
            sh.interior.box({x, base + cabH * 0.35f, seatZ}, {cw * 0.7f, cabH * 0.7f, 0.12f}, {-12, 0, 0});
        }
        sh.interior.box({0, base + 0.12f, f0 - 0.1f}, {cw * 1.8f, 0.22f, 0.3f});  // dashboard
    };
    switch (s.shape) {
        case Shape::SUV: {
            // Upright and square: a short flat hood, a near-vertical windscreen, a tall glass box
            // to the very back, flared fenders, the spare wheel on the tailgate.
            float deck = H * 0.55f;
            lower({deck, 0.08f, 0.25f, 0.04f, 0.12f, 0.99f});
            cabin(deck, H * 0.45f + 0.3f, -hz + 0.08f, hz - 1.2f, 0.22f, 0.06f, 0.04f);
            sh.trim.box({0, b + deck * 0.55f, hz + 0.02f}, {w * 0.62f, deck * 0.55f, 0.06f});  // grille
            for (float x : {-0.3f, -0.15f, 0.0f, 0.15f, 0.3f})  // its slots
                sh.chrome.box({x * w * 0.62f * 1.4f, b + deck * 0.55f, hz + 0.055f}, {0.03f, deck * 0.45f, 0.02f});
            for (float x : {-hw, hw})  // fender flares
                for (float z : {axle, -axle}) sh.trim.box({x, b + 0.2f, z}, {0.14f, 0.12f, radius * 2.6f});
            // The spare wheel: a tyre with a silver rim and hub on a bracket.
            float spareY = b + deck * 0.75f, spareZ = -hz - 0.2f;
            sh.trim.box({0, spareY, -hz - 0.06f}, {0.2f, 0.2f, 0.14f});
            sh.trim.cylinder({0, spareY, spareZ}, {radius * 2, 0.24f, radius * 2}, {90, 0, 0});
            sh.chrome.cylinder({0, spareY, spareZ - 0.1f}, {radius * 1.25f, 0.06f, radius * 1.25f}, {90, 0, 0});
            sh.chrome.cylinder({0, spareY, spareZ - 0.13f}, {radius * 0.4f, 0.04f, radius * 0.4f}, {90, 0, 0});
            sh.body.cylinder({0, spareY, spareZ - 0.16f}, {radius * 0.22f, 0.03f, radius * 0.22f}, {90, 0, 0});
            for (float x : {-0.6f, 0.6f}) sh.trim.box({x * w * 0.7f, b + H + 0.33f, -0.4f}, {0.05f, 0.05f, 1.8f});  // roof bars
            bumpers(b + 0.1f, 0.22f);
            sh.headlights = {{-w * 0.38f, b + deck * 0.62f, hz + 0.03f}, {w * 0.38f, b + deck * 0.62f, hz + 0.03f}};
            sh.taillights = {{-w * 0.45f, b + deck * 0.55f, -hz - 0.03f}, {w * 0.45f, b + deck * 0.55f, -hz - 0.03f}};
            sh.lampSize = {0.24f, 0.24f, 0.05f};
            break;
        }
        case Shape::Pickup: {
            // A tall cab at the front, a long open bed behind it.
            float deck = H * 0.55f;
            float cabFront = hz - 1.45f, cabRear = cabFront - 1.9f;
            lower({deck, 0.1f, 0.35f, 0.03f, 0.1f, 0.99f});
            cabin(deck, H * 0.45f + 0.24f, cabRear, cabFront, 0.35f, 0.05f, 0.05f);
            float bedLen = cabRear + hz - 0.05f, bedMid = (-hz + cabRear) * 0.5f;
            sh.interior.box({0, b + deck + 0.01f, bedMid}, {w - 0.2f, 0.04f, bedLen - 0.1f});
            sh.body.box({-hw + 0.05f, b + deck + 0.22f, bedMid}, {0.1f, 0.44f, bedLen});
            sh.body.box({hw - 0.05f, b + deck + 0.22f, bedMid}, {0.1f, 0.44f, bedLen});
            sh.body.box({0, b + deck + 0.22f, -hz + 0.05f}, {w, 0.44f, 0.1f});
            sh.body.box({0, b + deck + 0.22f, cabRear - 0.03f}, {w, 0.44f, 0.08f});
            sh.trim.box({0, b + deck * 0.55f, hz + 0.02f}, {w * 0.8f, deck * 0.55f, 0.06f});
            for (float y : {-0.15f, 0.0f, 0.15f}) sh.chrome.box({0, b + deck * (0.55f + y), hz + 0.055f}, {w * 0.76f, 0.03f, 0.02f});
            bumpers(b + 0.12f, 0.24f);
            sh.headlights = {{-w * 0.4f, b + deck * 0.72f, hz + 0.03f}, {w * 0.4f, b + deck * 0.72f, hz + 0.03f}};
            sh.taillights = {{-w * 0.47f, b + deck * 0.72f, -hz - 0.03f}, {w * 0.47f, b + deck * 0.72f, -hz - 0.03f}};
            sh.lampSize = {0.1f, 0.34f, 0.05f};
            break;
        }
        case Shape::Coupe:
        case Shape::Super: {
            bool super = s.shape == Shape::Super;
            // The GT: a long hood and a fastback set far back. The supercar: a low wedge, the
            // cabin forward, the engine deck behind it, a tall wing and side intakes.
            float deck = H * (super ? 0.6f : 0.6f);
            lower(super ? LowerLines{deck, deck * 0.55f, 1.2f, 0.05f, 0.3f, 0.9f}
                        : LowerLines{deck, deck * 0.4f, 0.9f, 0.1f, 0.45f, 0.93f});
            float cabH = H * (super ? 0.55f : 0.62f) + 0.08f;
            if (super) cabin(deck, cabH, -hz + 1.6f, hz - 1.05f, 1.05f, 1.25f, 0.14f);
            else cabin(deck, cabH, -hz + 0.45f, hz - 1.55f, 0.8f, 1.1f, 0.12f);
            sh.trim.box({0, b + 0.1f, hz + 0.02f}, {w * 0.9f, 0.06f, 0.3f});  // splitter
            float wingY = b + deck + (super ? 0.42f : 0.12f);
            sh.trim.box({0, wingY, -hz + 0.25f}, {w * (super ? 0.94f : 0.8f), 0.05f, super ? 0.4f : 0.22f}, {-6, 0, 0});
            for (float x : {-0.55f, 0.55f})
                sh.trim.box({x, (b + deck + wingY) * 0.5f, -hz + 0.25f}, {0.06f, wingY - b - deck + 0.02f, 0.14f});
            if (super) {
                for (float x : {-hw - 0.01f, hw + 0.01f}) sh.trim.box({x, b + deck * 0.5f, -0.45f}, {0.05f, deck * 0.55f, 0.9f});
                sh.trim.box({0, b + deck + 0.02f, -hz + 0.95f}, {w * 0.6f, 0.04f, 0.9f});  // engine cover slats
            } else {
                sh.trim.box({0, b + deck * 0.5f, hz + 0.02f}, {w * 0.5f, deck * 0.3f, 0.05f});  // grille
            }
            bumpers(b + 0.14f, 0.12f);
            float lampY = b + deck * (super ? 0.45f : 0.62f);
            sh.headlights = {{-w * 0.36f, lampY, hz + 0.02f}, {w * 0.36f, lampY, hz + 0.02f}};
            sh.taillights = {{-w * 0.36f, b + deck * 0.78f, -hz - 0.03f}, {w * 0.36f, b + deck * 0.78f, -hz - 0.03f}};
            sh.lampSize = {0.46f, 0.08f, 0.05f};
            break;
        }
        case Shape::Hatch: {
            // Short and tall: a short sloping hood, a long roof to a steep hatch at the back.
            float deck = H * 0.52f;
            lower({deck, 0.14f, 0.45f, 0.04f, 0.12f, 0.95f});
            cabin(deck, H * 0.48f + 0.32f, -hz + 0.1f, hz - 1.0f, 0.75f, 0.25f, 0.08f);
            sh.trim.box({0, b + deck * 0.45f, hz + 0.02f}, {w * 0.5f, deck * 0.3f, 0.06f});
            bumpers(b + 0.12f, 0.2f);
            sh.headlights = {{-w * 0.36f, b + deck * 0.72f, hz + 0.02f}, {w * 0.36f, b + deck * 0.72f, hz + 0.02f}};
            sh.taillights = {{-w * 0.43f, b + deck * 0.95f, -hz - 0.03f}, {w * 0.43f, b + deck * 0.95f, -hz - 0.03f}};
            sh.lampSize = {0.22f, 0.22f, 0.05f};
            break;
        }
        case Shape::Sedan: {
            // Three boxes: hood, cabin, a trunk of its own behind the rear window.
            float deck = H * 0.58f;
            lower({deck, 0.12f, 0.5f, 0.06f, 0.35f, 0.95f});
            cabin(deck, H * 0.42f + 0.34f, -hz + 1.05f, hz - 1.4f, 0.85f, 0.65f, 0.1f);
            sh.trim.box({0, b + deck * 0.5f, hz + 0.02f}, {w * 0.45f, deck * 0.3f, 0.06f});
            sh.chrome.box({0, b + deck * 0.5f, hz + 0.055f}, {w * 0.45f, 0.03f, 0.02f});
            bumpers(b + 0.14f, 0.18f);
            sh.headlights = {{-w * 0.37f, b + deck * 0.75f, hz + 0.02f}, {w * 0.37f, b + deck * 0.75f, hz + 0.02f}};
            sh.taillights = {{-w * 0.38f, b + deck * 0.8f, -hz - 0.03f}, {w * 0.38f, b + deck * 0.8f, -hz - 0.03f}};
            sh.lampSize = {0.4f, 0.12f, 0.05f};
            break;
        }
    }
    // Mirrors.
    float mirrorY = b + H * 0.62f + 0.1f;
    for (float x : {-hw - 0.08f, hw + 0.08f}) sh.body.box({x, mirrorY, s.car.wheelBase * 0.12f}, {0.16f, 0.1f, 0.14f});
    return sh;
}

// ---- wheels ----------------------------------------------------------------------------------------------

struct WheelMeshes {
    std::shared_ptr<Mesh> tyre, disk, brake;
};

/// Tyre, disk and brake disk of a wheel, axle along x, the disk's face towards +x.
WheelMeshes wheelMeshes(float r, float width) {
    MeshBuilder tyre, disk, brake;
    tyre.cylinder({}, {r * 2, width, r * 2}, {0, 0, 90});
    tyre.cylinder({}, {r * 2 * 0.92f, width * 1.06f, r * 2 * 0.92f}, {0, 0, 90});
    float rim = r * 0.64f;
    float face = width * 0.5f;
    disk.cylinder({face - 0.03f, 0, 0}, {rim * 2, 0.05f, rim * 2}, {0, 0, 90});
    disk.cylinder({face + 0.005f, 0, 0}, {rim * 0.5f, 0.04f, rim * 0.5f}, {0, 0, 90});
    for (int i = 0; i < 5; ++i) {
        float a = static_cast<float>(i) * 72.0f;
        disk.box({face + 0.01f, 0, 0}, {0.03f, rim * 1.9f, 0.06f}, {a, 0, 0});
    }
    brake.cylinder({face - 0.09f, 0, 0}, {rim * 1.7f, 0.03f, rim * 1.7f}, {0, 0, 90});
    return {tyre.take("Tyre"), disk.take("Disk"), brake.take("BrakeDisk")};
}

// ---- assembly ------------------------------------------------------------------------------------------

/// The car's settings: the style's body, mass and top speed; from the car's data its wheel
/// size, ride height, engine power and drive layout; springs and dampers from the mass.
CarSettings carSettingsFor(const std::string& carName, const CarStyle& style, const CarData* data) {
    CarSettings s = style.car;
    s.name = carName;
    s.tag = "Player";
    s.layer = kCarLayer;
    s.centerOfMassHeight = style.car.bodyBottom + style.car.bodySize.y * 0.25f;
    if (data) {
        s.wheel.radius = radiusOf(*data);
        // The stored body height reads this same figure until the player sets one.
        if (data->defaultBodyHeight > 0) s.wheel.suspensionDistance = data->defaultBodyHeight;
        float power = mapRange(data->enginePowerMinMax, data->getCarSettingsSliderValue(Enums::Sliders::EnginePower));
        // The asset's engine figure is at the wheels of a light car; scale it to the mass.
        s.engineTorque = std::max(power, 150.0f) * (style.car.mass / 1350.0f);
        int balance = static_cast<int>(std::lround(data->engineBalance));
        s.setWheelType(static_cast<int>(balance == 1 ? WheelType::AWD : balance == 2 ? WheelType::FWD : WheelType::RWD));
    }
    s.wheel.suspensionSpring.spring = 30 * style.car.mass;  // about 2 Hz of body bounce per wheel
    s.wheel.suspensionSpring.damper = 3.2f * style.car.mass;
    return s;
}

/// The car's stored colours, so the first frame already shows them.
struct Paint {
    Color body{0.7f, 0.1f, 0.1f, 1};
    Color glass{0.08f, 0.1f, 0.12f, 0.55f};
    Color caliper{0.7f, 0.05f, 0.05f, 1};
    Color disk{0.7f, 0.7f, 0.72f, 1};
};

Paint paintOf(const CarData* data) {
    Paint p;
    if (!data) return p;
    p.body = data->getCarSpecificColor(Enums::Colors::Body);
    p.glass = data->getCarSpecificColor(Enums::Colors::Glass);
    p.caliper = data->getCarSpecificColor(Enums::Colors::Caliper);
    p.disk = data->getCarSpecificColor(Enums::Colors::Disk);
    return p;
}

struct BodyLook {
    Transform* look = nullptr;  ///< "Look", the parent of the shell's parts and lamps
    MeshRenderer* shell = nullptr;
    MeshRenderer* glass = nullptr;
};

/// The shell, glass, trim and interior under a "Look" object.
BodyLook addBodyLook(Transform& r, Shell& sh, const Paint& paint) {
    GameObject& look = GameObject::create("Look", r);
    look.setLayer(kCarLayer);
    Transform& lt = look.transform();
    BodyLook out;
    out.look = &lt;
    out.shell = &part(&lt, "BodyShell", sh.body.take("BodyShell"), material(paint.body, 0.55f, 0.15f), {});
    auto glassMat = material(paint.glass, 0.7f, 0.1f);
    glassMat->renderMode = paint.glass.a < 0.999f ? RenderMode::Transparent : RenderMode::Opaque;
    out.glass = &part(&lt, "Glass", sh.glass.take("Glass"), glassMat, {});
    out.glass->castShadows = false;
    part(&lt, "Trim", sh.trim.take("Trim"), material({0.06f, 0.06f, 0.07f, 1}, 0.35f), {});
    // Seats and dash in a dark warm grey, so a window shows a cabin and not a hole.
    part(&lt, "Interior", sh.interior.take("Interior"), material({0.16f, 0.15f, 0.14f, 1}, 0.1f), {}).castShadows = false;
    if (!sh.chrome.empty()) part(&lt, "Chrome", sh.chrome.take("Chrome"), material({0.78f, 0.79f, 0.8f, 1}, 0.85f, 0.9f), {});
    return out;
}

/// Head lamps with their beams and tail lamps, driven by a CarLightsLook on the root.
void addLamps(GameObject& root, Transform& lt, const Shell& sh) {
    auto& lights = root.addComponent<CarLightsLook>();
    for (Vec3 p : sh.headlights) {
        auto& lamp = part(&lt, "Headlight", unitBox(), material({1.0f, 0.97f, 0.9f, 1}, 0.9f, 0, {0.22f, 0.22f, 0.2f, 1}), p,
                          sh.lampSize);
        lamp.castShadows = false;
        lights.headlights.push_back(Ref<MeshRenderer>(lamp));
        GameObject& beam = GameObject::create("Headlight_Beam", lt);
        beam.transform().setLocalPosition(p + Vec3{0, 0, 0.1f});
        beam.transform().setLocalEulerAngles({8, 0, 0});
        Light& l = beam.addComponent<Light>();
        l.type = LightType::Spot;
        l.color = {1.0f, 0.95f, 0.85f, 1};
        l.intensity = 0;
        l.range = 32;
        l.spotAngle = 56;
        l.shadows = LightShadows::None;
        lights.beams.push_back(Ref<Light>(l));
    }
    for (Vec3 p : sh.taillights) {
        auto& lamp = part(&lt, "Taillight", unitBox(), material({0.85f, 0.06f, 0.05f, 1}, 0.8f, 0, {0.25f, 0.01f, 0.01f, 1}),
                          p, sh.lampSize);
        lamp.castShadows = false;
        lights.taillights.push_back(Ref<MeshRenderer>(lamp));
    }
}

/// The coil spring (along +z, SuspensionScript::kSpringModelLength long) and the absorber's
/// tube and rod, shared by every car.
struct StrutMeshes {
    std::shared_ptr<Mesh> tube, rod, coil;
};
const StrutMeshes& strutMeshes() {
    static const StrutMeshes m = [] {
        StrutMeshes out;
        MeshBuilder tube, rod, coil;
        tube.cylinder({0, 0, 0.14f}, {0.07f, 0.26f, 0.07f}, {90, 0, 0});
        tube.cylinder({0, 0, 0.0f}, {0.11f, 0.03f, 0.11f}, {90, 0, 0});  // the top mount
        rod.cylinder({0, 0, 0.17f}, {0.026f, 0.34f, 0.026f}, {90, 0, 0});
        rod.cylinder({0, 0, 0.0f}, {0.06f, 0.05f, 0.06f}, {0, 0, 90});  // the eye on the hub
        const float turns = 6, segments = 14, len = SuspensionScript::kSpringModelLength, coilR = 0.055f;
        const float total = turns * segments;
        for (int i = 0; i < static_cast<int>(total); ++i) {
            float a0 = 2 * 3.14159265f * static_cast<float>(i) / segments;
            float a1 = 2 * 3.14159265f * static_cast<float>(i + 1) / segments;
            Vec3 p{coilR * std::cos(a0), coilR * std::sin(a0), len * static_cast<float>(i) / total};
            Vec3 q{coilR * std::cos(a1), coilR * std::sin(a1), len * static_cast<float>(i + 1) / total};
            Vec3 d = q - p;
            coil.add(*unitBox(), (p + q) * 0.5f, {0.016f, 0.016f, d.length() * 1.15f}, Quat::lookRotation(d, Vec3{0, 0, 1}));
        }
        out.tube = tube.take("AbsorberTube");
        out.rod = rod.take("AbsorberRod");
        out.coil = coil.take("Spring");
        return out;
    }();
    return m;
}

/// A wheel's suspension group: the absorber from the body down to the inner side of the wheel
/// with its coil spring, kept between body and wheel by SuspensionScript.
void addStrut(Transform& r, const char* wheelName, Transform& wheelModel, float side, float tyreWidth, float maxTop,
              CarWheel* wheel) {
    static const auto tubeMat = material({0.12f, 0.12f, 0.13f, 1}, 0.4f, 0.6f);
    static const auto rodMat = material({0.7f, 0.71f, 0.74f, 1}, 0.8f, 0.9f);
    static const auto coilMat = material({0.85f, 0.62f, 0.08f, 1}, 0.5f, 0.5f);
    const StrutMeshes& m = strutMeshes();
    Vec3 hub = wheelModel.localPosition();
    GameObject& group = GameObject::create(std::string("Suspension_") + wheelName, r);
    group.setLayer(kCarLayer);
    // Inboard of the tyre even at its widest, leaning in a little towards the top.
    const float inboard = std::max(tyreWidth, 0.22f) * 0.8f + 0.06f;
    GameObject& up = GameObject::create("AbsorberUp", group.transform());
    up.setLayer(kCarLayer);
    up.transform().setLocalPosition({hub.x - side * (inboard + 0.06f), std::min(hub.y + 0.56f, maxTop), hub.z});
    part(&up.transform(), "Tube", m.tube, tubeMat, {}).castShadows = false;
    GameObject& spring = GameObject::create("Spring", up.transform());
    spring.setLayer(kCarLayer);
    spring.transform().setLocalPosition({0, 0, SuspensionScript::kEndPieces * 0.5f});
    part(&spring.transform(), "Coil", m.coil, coilMat, {}).castShadows = false;
    GameObject& down = GameObject::create("AbsorberDown", group.transform());
    down.setLayer(kCarLayer);
    down.transform().setLocalPosition({hub.x - side * inboard, hub.y, hub.z});
    part(&down.transform(), "Rod", m.rod, rodMat, {}).castShadows = false;
    down.addComponent<AbsorberPositioning>().wheelCollider = Ref<CarWheel>(wheel);
    auto& script = group.addComponent<SuspensionScript>();
    script.AbsorberUp = Ref<GameObject>(up);
    script.AbsorberDown = Ref<GameObject>(down);
    script.Spring = Ref<GameObject>(spring);
}

/// Tyre, disk and brake disk in each wheel holder; the caliper beside the wheel, on the wheel
/// collider's object, so it does not spin.
void addWheelLooks(Transform& r, const CarSettings& s, const CarStyle& style, const Paint& paint, VehicleCustomizer& customizer) {
    const float radius = s.wheel.radius;
    WheelMeshes wm = wheelMeshes(radius, style.tyreWidth);
    auto tyreMat = material({0.05f, 0.05f, 0.055f, 1}, 0.15f);
    auto brakeMat = material({0.45f, 0.45f, 0.47f, 1}, 0.6f, 0.8f);
    const char* names[4] = {"FrontLeft", "FrontRight", "RearLeft", "RearRight"};
    for (int i = 0; i < 4; ++i) {
        bool left = i % 2 == 0;
        Transform* holder = r.find(std::string("Wheels/") + names[i] + "Wheel/" + names[i] + "Holder");
        Transform* collider = r.find(std::string("WheelColliders/") + names[i]);
        if (!holder || !collider) continue;
        Vec3 faceOut = left ? Vec3{0, 180, 0} : Vec3{};
        part(holder, "Tyre", wm.tyre, tyreMat, {}, {1, 1, 1}, faceOut).castShadows = true;
        auto& disk = part(holder, "Disk", wm.disk, material(paint.disk, 0.85f, 0.9f), {}, {1, 1, 1}, faceOut);
        part(holder, "Brake", wm.brake, brakeMat, {}, {1, 1, 1}, faceOut);
        customizer.diskRenderers.push_back(Ref<MeshRenderer>(disk));
        float restDrop = s.wheel.suspensionDistance * 0.5f;
        float side = left ? -1.0f : 1.0f;
        auto& caliper = part(collider, "Caliper", unitBox(), material(paint.caliper, 0.6f, 0.3f),
                             {side * (style.tyreWidth * 0.5f - 0.1f), -restDrop + radius * 0.32f, -radius * 0.3f},
                             {0.06f, radius * 0.5f, radius * 0.42f}, {-35, 0, 0});
        caliper.castShadows = false;
        customizer.caliperRenderers.push_back(Ref<MeshRenderer>(caliper));
        CarWheel* wheel = collider->gameObject().getComponent<CarWheel>();
        // The caliper rides up and down with the wheel but does not spin with it.
        caliper.gameObject().addComponent<AbsorberPositioning>().wheelCollider = Ref<CarWheel>(wheel);
        // The strut's top stays well inside the body, whatever its shape.
        addStrut(r, names[i], *holder->parent(), side, style.tyreWidth, style.car.bodyBottom + style.car.bodySize.y * 0.7f,
                 wheel);
    }
}

/// The drive's scripts and their points, and the blob shadow.
void addDriveScripts(GameObject& root, const CarStyle& style) {
    Transform& r = root.transform();
    const Vec3 body = style.car.bodySize;
    auto& vs = root.addComponent<VehicleScript>();
    GameObject& bottom = GameObject::create("Bottom", r);
    vs.bottom = Ref<GameObject>(bottom);
    GameObject& walk = GameObject::create("Walk", r);
    walk.transform().setLocalPosition({-body.x * 0.5f - 0.9f, 0, 0.4f});
    vs.walk = Ref<GameObject>(walk);
    auto& arena = root.addComponent<ArenaPlayerScript>();
    GameObject& effects = GameObject::create("EffectPoint", r);
    effects.transform().setLocalPosition({0, style.car.bodyBottom + body.y, body.z * 0.3f});
    arena.particlePos = Ref<GameObject>(effects);
    root.addComponent<WheelContactScript>();

    auto& shadow = root.addComponent<BlobShadow>();
    shadow.size = {body.x * 1.25f, body.z * 1.12f};
    shadow.opacity = 0.7f;
}

void buildCarTemplate(GameObject& root, const std::string& carName) {
    nameLayers();
    const CarStyle style = styleOf(carName);
    auto registry = Vantori::GameData::instance();
    std::shared_ptr<CarData> data = registry ? registry->getCarData(carName) : nullptr;
    const CarSettings s = carSettingsFor(carName, style, data.get());

    root.setTag("Player");
    root.setLayer(kCarLayer);
    buildCar(root, s);
    // Drawn between physics steps, so the car and the camera on it move smoothly.
    if (Rigidbody* body = root.getComponent<Rigidbody>()) body->setInterpolate(true);
    Transform& r = root.transform();
    const Paint paint = paintOf(data.get());
    r.find("Body")->gameObject().addComponent<BodyCollisonScript>();

    Shell sh = shellOf(style, s.wheel.radius);
    BodyLook look = addBodyLook(r, sh, paint);
    addLamps(root, *look.look, sh);
    auto& customizer = root.addComponent<VehicleCustomizer>();
    customizer.bodyColorRenderer = Ref<MeshRenderer>(look.shell);
    customizer.windowGlassRenderer = Ref<MeshRenderer>(look.glass);
    addWheelLooks(r, s, style, paint, customizer);
    addWheelsCustomizer(root, carName);
    addDriveScripts(root, style);
}

}  // namespace

// ---- registration ------------------------------------------------------------------------------------------

std::vector<std::string> carAssetNames() {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::path(Paths::assetDir()) / "CarsData";
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    if (names.empty()) Log::error("no car assets in " + dir.string() + "; there are no car templates");
    return names;
}

void registerCarTemplates() {
    for (const std::string& name : carAssetNames())
        Resources::registerPrefab(
            "Vehicles/" + name, [name](GameObject& root) { buildCarTemplate(root, name); }, /*active=*/false);
}

}  // namespace content::drive
