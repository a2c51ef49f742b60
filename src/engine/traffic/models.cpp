// The traffic car models: seven shapes built from boxes and cylinders, in any paint, with
// head and tail lamps and the night glows the gameplay handler switches.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include "platform/render.h"
#include "platform/traffic.h"

namespace engine {

// The switch has no default, so a value outside the enum drops to the return below and is named
// Sedan. buildTrafficCarModel puts the result into the root object's name.
const char* toString(TrafficCarKind kind) {
    switch (kind) {
        case TrafficCarKind::Sedan: return "Sedan";
        case TrafficCarKind::Hatchback: return "Hatchback";
        case TrafficCarKind::Suv: return "Suv";
        case TrafficCarKind::Van: return "Van";
        case TrafficCarKind::Pickup: return "Pickup";
        case TrafficCarKind::BoxTruck: return "BoxTruck";
        case TrafficCarKind::Bus: return "Bus";
    }
    return "Sedan";
}

// Returns width in x, height above the road in y and length in z. buildTrafficCarModel derives its
// parts from these numbers, so changing one reshapes the model, while fixed sizes such as the
// truck's 2.1 cab length stay as they are. A value outside the enum gets the sedan's size.
Vec3 trafficCarSize(TrafficCarKind kind) {
    switch (kind) {
        case TrafficCarKind::Sedan: return {1.82f, 1.42f, 4.6f};
        case TrafficCarKind::Hatchback: return {1.74f, 1.48f, 3.9f};
        case TrafficCarKind::Suv: return {1.96f, 1.78f, 4.8f};
        case TrafficCarKind::Van: return {2.0f, 2.3f, 5.2f};
        case TrafficCarKind::Pickup: return {1.98f, 1.86f, 5.5f};
        case TrafficCarKind::BoxTruck: return {2.42f, 3.45f, 7.6f};
        case TrafficCarKind::Bus: return {2.55f, 3.15f, 11.6f};
    }
    return {1.82f, 1.42f, 4.6f};
}

namespace {

// Because the road lies below the model's origin, a height above the road becomes a model height
// by adding kRoad. A sedan 1.42 high therefore has its roof top at -0.16 + 1.42 = 1.26.
constexpr float kRoad = -0.16f;  // the road, in model space

// One mesh serves every box part. It has unit size, so an object's local scale is directly the
// part's width, height and length.
std::shared_ptr<Mesh> unitBox() {
    static auto m = Mesh::box({1, 1, 1});
    return m;
}
// Radius 0.5 and height 1 give a cylinder of unit diameter, so the scale set in wheels() reads as
// diameter, width, diameter.
std::shared_ptr<Mesh> wheelMesh() {
    static auto m = Mesh::cylinder(0.5f, 1.0f, 14);
    return m;
}
std::shared_ptr<Mesh> beamMesh() {
    static auto m = Mesh::plane(1, 1, 1);
    return m;
}

std::shared_ptr<Material> mat(Color c, float smooth, float metal = 0, Color emission = Color::black()) {
    auto m = Material::create(c, "Traffic");
    m->smoothness = smooth;
    m->metallic = metal;
    m->emission = emission;
    return m;
}

/// Paint materials, shared per colour.
std::shared_ptr<Material> paintOf(Color c) {
    // The key leaves out alpha, so two paints that differ only in alpha share the material made
    // for whichever came first. The map keeps its own reference to each entry, and changing a
    // returned material repaints every car of that colour.
    static std::map<std::tuple<float, float, float>, std::shared_ptr<Material>> cache;
    auto& slot = cache[{c.r, c.g, c.b}];
    // Indexing the map has just inserted a null pointer for a new colour; this fills it through
    // the reference, so later calls find the finished material.
    if (!slot) slot = mat(c, 0.62f, 0.25f);
    return slot;
}

/// The light a car's lamps throw on the road: bright at the car (v = 1), fading ahead, with
/// soft sides.
std::shared_ptr<Texture2D> beamTexture() {
    // The lambda runs once, on the first call, and later calls share the same texture.
    static std::shared_ptr<Texture2D> t = [] {
        const int w = 32, h = 64;
        auto tex = std::make_shared<Texture2D>(w, h);
        // Clamping stops filtering at the edges from mixing the bright row at v = 1 with the dark
        // row at v = 0.
        tex->wrapMode = TextureWrapMode::Clamp;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Samples are taken at texel centres: u runs across the beam from -1 to 1 with 0
                // in the middle, and v runs from 0 to 1 along it.
                float u = (static_cast<float>(x) + 0.5f) / w * 2 - 1, v = (static_cast<float>(y) + 0.5f) / h;
                float along = std::pow(v, 1.6f);  // brightest at the car's end
                // The spread stays at or above 0.35, so the division below cannot hit zero.
                float spread = 0.35f + 0.65f * (1 - v);  // wider further out
                // Falls off as a parabola, and the max cuts it to black outside the spread. At v =
                // 0.5 the spread is 0.675, so u = 0.5 gives 1 - (0.5 / 0.675)^2, about 0.45; with
                // along at about 0.33 the texel ends up near 0.15.
                float side = std::max(0.0f, 1 - std::pow(std::fabs(u) / spread, 2.0f));
                float k = along * side;
                tex->setPixel(x, y, {k, k, k, 1});
            }
        tex->apply();
        return tex;
    }();
    return t;
}

// Materials shared by all the cars, created together when mats() is first called. Only the body
// paint varies from car to car and comes from paintOf().
struct Mats {
    std::shared_ptr<Material> glass = mat({0.07f, 0.10f, 0.14f, 1}, 0.9f, 0.2f);
    std::shared_ptr<Material> trim = mat({0.05f, 0.05f, 0.06f, 1}, 0.3f);
    std::shared_ptr<Material> tyre = mat({0.04f, 0.04f, 0.045f, 1}, 0.1f);
    std::shared_ptr<Material> rim = mat({0.62f, 0.63f, 0.66f, 1}, 0.7f, 0.8f);
    std::shared_ptr<Material> chrome = mat({0.75f, 0.76f, 0.78f, 1}, 0.8f, 0.9f);
    std::shared_ptr<Material> cargo = mat({0.88f, 0.88f, 0.86f, 1}, 0.35f);
    std::shared_ptr<Material> headLamp = mat({0.95f, 0.94f, 0.88f, 1}, 0.9f, 0, {0.12f, 0.12f, 0.11f, 1});
    std::shared_ptr<Material> tailLamp = mat({0.75f, 0.05f, 0.04f, 1}, 0.8f, 0, {0.18f, 0.01f, 0.01f, 1});
    // The glows are unlit with emission above 1, in contrast to the dim emission of the lamp
    // materials, so they do not depend on scene light at night.
    std::shared_ptr<Material> headGlow = [] {
        auto m = mat({1.0f, 0.96f, 0.82f, 1}, 0, 0, {1.6f, 1.5f, 1.25f, 1});
        m->unlit = true;
        return m;
    }();
    std::shared_ptr<Material> tailGlow = [] {
        auto m = mat({1.0f, 0.1f, 0.06f, 1}, 0, 0, {1.3f, 0.08f, 0.05f, 1});
        m->unlit = true;
        return m;
    }();
    std::shared_ptr<Material> beam = [] {
        auto m = Material::create({0.60f, 0.55f, 0.40f, 1}, "Traffic_Beam");
        // Additive blending lets the black parts of the beam texture add nothing, so the edges of
        // the plane do not show on the road.
        m->renderMode = RenderMode::Additive;
        m->unlit = true;
        m->mainTexture = beamTexture();
        return m;
    }();
};
// The reference is const but the materials behind its pointers are not; an edit to one would show
// on every car using it.
const Mats& mats() {
    static Mats m;
    return m;
}

// Adds one box part under parent and returns its renderer, from which lamps() gets the game
// object. Centre and size are in the parent's space, so they hold their stated values only under
// an unscaled parent.
MeshRenderer& box(Transform& parent, const char* name, Vec3 center, Vec3 size, const std::shared_ptr<Material>& m,
                  bool shadows = true) {
    GameObject& g = GameObject::create(name, parent);
    g.transform().setLocalPosition(center);
    g.transform().setLocalScale(size);
    auto& r = g.addComponent<MeshRenderer>();
    r.mesh = unitBox();
    r.setSharedMaterial(m);
    r.castShadows = shadows;
    return r;
}

/// Four (or six) wheels under a body of width w and length l.
void wheels(Transform& root, float w, float l, float radius, float frontAxle, float rearAxle, bool dualRear = false) {
    const Mats& m = mats();
    // Lifting the centre by one radius rests the tyre on the road.
    float y = kRoad + radius;
    auto one = [&](float x, float z) {
        GameObject& g = GameObject::create("Wheel", root);
        g.transform().setLocalPosition({x, y, z});
        // The quarter turn about z lays the cylinder's axis across the car. The scale is applied
        // before the rotation, so its y value, 0.26, becomes the tyre's width.
        g.transform().setLocalEulerAngles({0, 0, 90});
        g.transform().setLocalScale({radius * 2, 0.26f, radius * 2});
        auto& r = g.addComponent<MeshRenderer>();
        r.mesh = wheelMesh();
        r.setSharedMaterial(m.tyre);
        r.castShadows = false;
        GameObject& hub = GameObject::create("Rim", g.transform());
        // The rim is a child of the wheel and inherits its turn and scale, so these are fractions
        // of the tyre: 0.62 of the diameter and 1.04 of the width. The extra 4 percent makes it
        // stand about 0.005 proud on each face, where it can be seen.
        hub.transform().setLocalScale({0.62f, 1.04f, 0.62f});
        auto& h = hub.addComponent<MeshRenderer>();
        h.mesh = wheelMesh();
        h.setSharedMaterial(m.rim);
        h.castShadows = false;
    };
    // With half the tyre width being 0.13, an inset of 0.14 leaves the tyre's outer face 0.01
    // inside the body side.
    float x = w * 0.5f - 0.14f;
    for (float side : {-1.0f, 1.0f}) {
        one(side * x, l * 0.5f - frontAxle);
        one(side * x, -l * 0.5f + rearAxle);
        // This is a second axle ahead of the rear one, not a paired wheel beside it. The 2.3 radii
        // must stay above 2 or the tyres would overlap; at radius 0.5 the axles are 1.15 apart,
        // leaving a 0.15 gap.
        if (dualRear) one(side * x, -l * 0.5f + rearAxle + radius * 2.3f);
    }
    (void)l;
}

/// Lamps on the front and rear faces; night glows in front of them and a beam on the road.
void lamps(Transform& root, TrafficCarModel& out, float w, float l, float headY, float tailY, float lampW, float lampH) {
    const Mats& m = mats();
    float hz = l * 0.5f;
    for (float side : {-1.0f, 1.0f}) {
        // Keeps the lamp's outer edge 0.08 inside the body side. A sedan lamp 0.36 wide is centred
        // at 0.91 - 0.18 - 0.08 = 0.65 and ends at 0.83.
        float x = side * (w * 0.5f - lampW * 0.5f - 0.08f);
        box(root, "HeadLamp", {x, headY, hz + 0.01f}, {lampW, lampH, 0.06f}, m.headLamp, false);
        auto& tail = box(root, "TailLamp", {x, tailY, -hz - 0.01f}, {lampW, lampH, 0.06f}, m.tailLamp, false);
        out.brakeLamps.push_back(&tail.gameObject());
        // The lamp's front face is at hz + 0.04 and the glow's at hz + 0.065, so a lit glow covers
        // the lamp instead of sharing its plane.
        auto& hg = box(root, "HeadGlow", {x, headY, hz + 0.05f}, {lampW * 0.9f, lampH * 0.85f, 0.03f}, m.headGlow, false);
        out.nightLamps.push_back(&hg.gameObject());
        auto& tg = box(root, "TailGlow", {x, tailY, -hz - 0.05f}, {lampW * 0.9f, lampH * 0.85f, 0.03f}, m.tailGlow, false);
        out.nightLamps.push_back(&tg.gameObject());
    }
    GameObject& beam = GameObject::create("HeadBeam", root);
    // Raised 0.04 so it does not flicker against the road surface. With a length of 14, the beam
    // runs from 0.5 to 14.5 ahead of the nose.
    beam.transform().setLocalPosition({0, kRoad + 0.04f, hz + 7.5f});
    beam.transform().setLocalScale({w * 1.5f, 1, 14});
    auto& br = beam.addComponent<MeshRenderer>();
    br.mesh = beamMesh();
    br.setSharedMaterial(m.beam);
    br.castShadows = false;
    br.receiveShadows = false;
    out.nightLamps.push_back(&beam);
}

// Each bumper is 0.16 deep and centred 0.05 inside its end face, so it sticks out by 0.03, and by
// 0.02 on each side.
void bumpers(Transform& root, float w, float l, float y) {
    const Mats& m = mats();
    box(root, "FrontBumper", {0, y, l * 0.5f - 0.05f}, {w + 0.04f, 0.22f, 0.16f}, m.trim, false);
    box(root, "RearBumper", {0, y, -l * 0.5f + 0.05f}, {w + 0.04f, 0.22f, 0.16f}, m.trim, false);
}

}  // namespace

// Creates a root under parent, then adds the parts of the chosen shape as its children, with +z as
// the front. A kind outside the enum matches no case and leaves an empty root with no lamps in the
// result.
TrafficCarModel buildTrafficCarModel(Transform& parent, TrafficCarKind kind, Color paint) {
    TrafficCarModel out;
    GameObject& root = GameObject::create(std::string("Model_") + toString(kind), parent);
    out.root = &root;
    Transform& t = root.transform();
    const Mats& m = mats();
    auto body = paintOf(paint);
    const Vec3 size = trafficCarSize(kind);
    const float w = size.x, h = size.y, l = size.z;
    const float floor = kRoad + 0.3f;  // underside of the body

    switch (kind) {
        case TrafficCarKind::Sedan:
        case TrafficCarKind::Hatchback:
        case TrafficCarKind::Suv: {
            const bool hatch = kind == TrafficCarKind::Hatchback, suv = kind == TrafficCarKind::Suv;
            const float lower = suv ? 0.85f : 0.62f;
            const float bodyFloor = suv ? floor + 0.12f : floor;
            box(t, "Body", {0, bodyFloor + lower * 0.5f, 0}, {w, lower, l}, body);
            // The cabin: glass all round under a painted roof.
            const float cabinH = kRoad + h - (bodyFloor + lower);
            const float cabinL = hatch ? l * 0.62f : suv ? l * 0.66f : l * 0.5f;
            const float cabinZ = hatch ? -l * 0.16f : suv ? -l * 0.1f : -l * 0.04f;
            const float cabinY = bodyFloor + lower + cabinH * 0.5f;
            // The glass keeps the cabin's base but stops 0.08 short of its top. On the sedan it
            // ends at 1.18, just inside the roof slab, which spans 1.16 to 1.26.
            box(t, "Cabin", {0, cabinY - 0.04f, cabinZ}, {w * 0.86f, cabinH - 0.08f, cabinL}, m.glass);
            box(t, "Roof", {0, bodyFloor + lower + cabinH - 0.05f, cabinZ - 0.05f}, {w * 0.84f, 0.1f, cabinL * 0.86f}, body);
            // Pillars in paint so the cabin reads as a car's.
            for (float side : {-1.0f, 1.0f})
                box(t, "Pillar", {side * w * 0.43f, cabinY, cabinZ}, {0.06f, cabinH - 0.1f, 0.12f}, body, false);
            if (suv) box(t, "RoofRails", {0, bodyFloor + lower + cabinH + 0.04f, cabinZ}, {w * 0.7f, 0.05f, cabinL * 0.8f}, m.trim, false);
            wheels(t, w, l, suv ? 0.4f : 0.33f, suv ? 0.95f : 0.85f, suv ? 0.95f : 0.85f);
            bumpers(t, w, l, bodyFloor + 0.1f);
            lamps(t, out, w, l, bodyFloor + lower * 0.7f, bodyFloor + lower * 0.75f, 0.36f, 0.14f);
            box(t, "Grille", {0, bodyFloor + lower * 0.45f, l * 0.5f + 0.01f}, {w * 0.4f, 0.14f, 0.04f}, m.trim, false);
            break;
        }
        case TrafficCarKind::Van: {
            // The body stops 0.3 short of the front, and the low nose box below fills that space
            // up to 0.8 above the floor, giving the van its stepped front.
            box(t, "Body", {0, floor + (h - 0.3f) * 0.5f - 0.02f, -0.15f}, {w, h - 0.34f, l - 0.3f}, body);
            box(t, "Nose", {0, floor + 0.4f, l * 0.5f - 0.3f}, {w, 0.8f, 0.6f}, body);
            box(t, "Windscreen", {0, floor + 1.3f, l * 0.5f - 0.42f}, {w * 0.9f, 0.8f, 0.08f}, m.glass, false);
            for (float side : {-1.0f, 1.0f}) {
                box(t, "SideWindow", {side * (w * 0.5f + 0.005f), floor + 1.35f, l * 0.5f - 1.2f}, {0.02f, 0.6f, 1.1f}, m.glass, false);
                box(t, "Stripe", {side * (w * 0.5f + 0.005f), floor + 0.55f, -0.3f}, {0.02f, 0.16f, l * 0.7f}, m.trim, false);
            }
            wheels(t, w, l, 0.36f, 0.9f, 1.0f);
            bumpers(t, w, l, floor + 0.08f);
            lamps(t, out, w, l, floor + 0.55f, floor + 0.75f, 0.3f, 0.2f);
            break;
        }
        case TrafficCarKind::Pickup: {
            const float lower = 0.8f;
            box(t, "Body", {0, floor + 0.1f + lower * 0.5f, 0}, {w, lower, l}, body);
            const float cabL = l * 0.38f, cabZ = l * 0.08f;
            // As with the cabin of the sedan, the cab takes the height left above the lower body:
            // 1.70 - 1.04 = 0.66.
            const float cabH = kRoad + h - (floor + 0.1f + lower);
            box(t, "Cabin", {0, floor + 0.1f + lower + cabH * 0.5f, cabZ}, {w * 0.9f, cabH, cabL}, m.glass);
            box(t, "Roof", {0, floor + 0.1f + lower + cabH - 0.04f, cabZ}, {w * 0.92f, 0.1f, cabL * 0.9f}, body);
            // The open bed: its floor and low walls.
            const float bedZ = -l * 0.29f, bedL = l * 0.4f, bedTop = floor + 0.1f + lower;
            // The lower body is a solid box, so the bed is formed on top of it rather than cut
            // into it. This sheet's top lies 0.005 above the body, which keeps the two surfaces
            // from sharing a plane.
            box(t, "BedFloor", {0, bedTop - 0.02f, bedZ}, {w * 0.9f, 0.05f, bedL}, m.trim, false);
            for (float side : {-1.0f, 1.0f})
                box(t, "BedWall", {side * w * 0.47f, bedTop + 0.2f, bedZ}, {0.07f, 0.4f, bedL}, body, false);
            box(t, "Tailgate", {0, bedTop + 0.2f, -l * 0.5f + 0.04f}, {w, 0.4f, 0.07f}, body, false);
            wheels(t, w, l, 0.41f, 0.95f, 1.05f);
            bumpers(t, w, l, floor + 0.15f);
            box(t, "Grille", {0, floor + 0.1f + lower * 0.5f, l * 0.5f + 0.01f}, {w * 0.6f, 0.3f, 0.04f}, m.chrome, false);
            lamps(t, out, w, l, floor + 0.1f + lower * 0.72f, floor + 0.1f + lower * 0.7f, 0.3f, 0.18f);
            break;
        }
        case TrafficCarKind::BoxTruck: {
            const float cabL = 2.1f, cabH = 2.55f;
            const float cabZ = l * 0.5f - cabL * 0.5f;
            box(t, "Cab", {0, floor + 0.15f + cabH * 0.5f, cabZ}, {w * 0.96f, cabH, cabL}, body);
            box(t, "Windscreen", {0, floor + 0.15f + cabH * 0.72f, l * 0.5f + 0.005f}, {w * 0.85f, cabH * 0.34f, 0.04f}, m.glass, false);
            for (float side : {-1.0f, 1.0f})
                box(t, "CabWindow", {side * (w * 0.48f + 0.005f), floor + 0.15f + cabH * 0.72f, cabZ + 0.3f}, {0.02f, cabH * 0.3f, cabL * 0.5f}, m.glass, false);
            // The 0.15 is the gap between cab and cargo. With a length of 7.6 the box is 5.35 long
            // and runs from -3.8 to 1.55, while the cab starts at 1.7.
            const float boxL = l - cabL - 0.15f;
            box(t, "Cargo", {0, floor + 0.35f + (h - 0.51f) * 0.5f - 0.1f, -l * 0.5f + boxL * 0.5f}, {w, h - 0.6f, boxL}, m.cargo);
            box(t, "Chassis", {0, floor + 0.12f, -0.4f}, {w * 0.7f, 0.22f, l - 0.8f}, m.trim, false);
            // A stripe in the cab's paint along the cargo box.
            for (float side : {-1.0f, 1.0f})
                box(t, "CargoStripe", {side * (w * 0.5f + 0.005f), floor + 1.3f, -l * 0.5f + boxL * 0.5f}, {0.02f, 0.35f, boxL * 0.9f}, body, false);
            wheels(t, w, l, 0.5f, 1.0f, 1.3f, true);
            bumpers(t, w, l, floor + 0.15f);
            lamps(t, out, w, l, floor + 0.55f, floor + 0.45f, 0.32f, 0.2f);
            break;
        }
        case TrafficCarKind::Bus: {
            box(t, "Body", {0, floor + 0.1f + (h - 0.45f) * 0.5f, 0}, {w, h - 0.45f, l}, body);
            // Window height is set as a share of the body's: 0.24 + 2.7 * 0.66 puts the centre at
            // about 2.02. The front and rear panes are offset from the same value, so the glass
            // moves together.
            const float winY = floor + 0.1f + (h - 0.45f) * 0.66f;
            for (float side : {-1.0f, 1.0f})
                box(t, "WindowBand", {side * (w * 0.5f + 0.005f), winY, 0}, {0.02f, 0.95f, l * 0.88f}, m.glass, false);
            box(t, "Windscreen", {0, winY - 0.1f, l * 0.5f + 0.005f}, {w * 0.88f, 1.3f, 0.04f}, m.glass, false);
            box(t, "RearWindow", {0, winY + 0.1f, -l * 0.5f - 0.005f}, {w * 0.7f, 0.6f, 0.04f}, m.glass, false);
            // Centred 0.1 below the full height, the unit is sunk into the body, whose top is at
            // 2.94, and shows about 0.06 above it.
            box(t, "RoofUnit", {0, kRoad + h - 0.1f, -l * 0.1f}, {w * 0.7f, 0.22f, l * 0.3f}, m.cargo, false);
            wheels(t, w, l, 0.5f, 2.4f, 2.8f);
            bumpers(t, w, l, floor + 0.15f);
            lamps(t, out, w, l, floor + 0.45f, floor + 0.5f, 0.3f, 0.22f);
            break;
        }
    }
    return out;
}

}  // namespace engine
