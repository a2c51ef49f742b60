// The pursuit's content: the police car "Vehicles/Police", the repair item
// "Pickups/RepairItem", the car sounds (car_sounds.h) and the police-damage script on every car
// template, and the three pursuit worlds, one per difficulty (their names come from PursuitLevelData).
//
// Police car: a black-and-white sedan with a light bar flashing red and blue, a looping siren
// heard in 3D, the vehicle package's computer driver chasing the object tagged "Player",
// BarriersDetection on the car and three CollisionPointsDetection triggers (front, left,
// right). Tag "Police".
//
// A pursuit world: flat ground on layer 12 with a ring road (a long loop with a road across
// its middle, so there are junctions), open ground inside and outside the loop, obstacles
// ("barrier"-tagged walls, blocks and containers), a "StartPosition" facing +x on the loop's
// south side, "PolicePositions" behind it with four ordered children, one "RepairPoint",
// "RepairHolder" with five positions around the loop, coins, and a WaypointsContainer round
// the loop that the police robots (and the journeys' autopilot) can drive.
//
// Sections: behaviours | police car | repair item | car decorations | world kit | worlds | registration
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "content/car_sounds.h"
#include "content/drive_content.h"
#include "content/drive_parts.h"
#include "content/pursuit_content.h"
#include "drive/StartPosition.h"
#include "multiplayer/VehicleScript.h"
#include "pickups/Pickups.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/vehicle.h"
#include "pursuit/PursuitLevelData.h"

namespace content::drive {

using namespace engine;

namespace {

// ---- behaviours ------------------------------------------------------------------------------------

/// Flashes the light bar: red and blue lamps take turns, four quick flashes a side.
class PoliceLightBar : public Component {
public:
    Ref<MeshRenderer> red, blue;
    Ref<Light> redLight, blueLight;
    std::shared_ptr<Material> redOn, redOff, blueOn, blueOff;
    float period = 0.8f;
    void update() override {
        phase_ = std::fmod(phase_ + Time::deltaTime(), period);
        // Two flashes on the red side in the first half, two on the blue side in the second.
        float half = period * 0.5f;
        bool redSide = phase_ < half;
        float local = std::fmod(phase_, half) / half;
        bool lit = local < 0.22f || (local > 0.4f && local < 0.62f);
        bool r = redSide && lit, b = !redSide && lit;
        if (MeshRenderer* m = red.get()) m->setSharedMaterial(r ? redOn : redOff);
        if (MeshRenderer* m = blue.get()) m->setSharedMaterial(b ? blueOn : blueOff);
        if (Light* l = redLight.get()) l->intensity = r ? 2.4f : 0.0f;
        if (Light* l = blueLight.get()) l->intensity = b ? 2.4f : 0.0f;
    }

private:
    float phase_ = 0;
};

// ---- police car ---------------------------------------------------------------------------------------

void buildPoliceCar(GameObject& root) {
    nameLayers();
    separateCarSensors();
    CarSettings s;
    s.name = "Police";
    s.tag = "Police";
    s.layer = kCarLayer;
    s.mass = 1500;
    s.bodySize = {1.84f, 0.72f, 4.7f};
    s.bodyBottom = 0.3f;
    s.wheelBase = 2.8f;
    s.track = 1.58f;
    s.wheel.radius = 0.34f;
    s.wheel.suspensionDistance = 0.18f;
    s.maxspeed = 185;
    s.engineTorque = 560;
    s.setWheelType(static_cast<int>(WheelType::RWD));
    s.wheel.suspensionSpring.spring = 30 * s.mass;
    s.wheel.suspensionSpring.damper = 3.2f * s.mass;
    s.centerOfMassHeight = s.bodyBottom + s.bodySize.y * 0.25f;
    s.aiDriver = true;
    root.setTag("Police");
    root.setLayer(kCarLayer);
    buildCar(root, s);
    Transform& r = root.transform();
    for (Transform* t : {r.find("Body")})
        if (t) t->gameObject().setTag("Police");

    // The look: white doors, black nose and tail, a dark cabin with a white roof, a push bar.
    static auto white = material({0.94f, 0.95f, 0.96f, 1}, 0.6f, 0.1f);
    static auto black = material({0.04f, 0.045f, 0.05f, 1}, 0.55f, 0.2f);
    static auto glass = [] {
        auto m = material({0.06f, 0.08f, 0.1f, 0.75f}, 0.8f, 0.1f);
        m->renderMode = RenderMode::Transparent;
        return m;
    }();
    static auto chrome = material({0.55f, 0.56f, 0.58f, 1}, 0.7f, 0.8f);
    GameObject& look = GameObject::create("Look", r);
    look.setLayer(kCarLayer);
    Transform& lt = look.transform();
    const float bottom = s.bodyBottom, h = s.bodySize.y, len = s.bodySize.z, w = s.bodySize.x;
    const float mid = bottom + h * 0.5f;
    part(&lt, "Doors", unitBox(), white, {0, mid, -0.05f}, {w, h, len * 0.42f});
    part(&lt, "Nose", unitBox(), black, {0, mid - 0.04f, len * 0.36f}, {w - 0.02f, h - 0.08f, len * 0.28f});
    part(&lt, "Tail", unitBox(), black, {0, mid, -len * 0.37f}, {w - 0.02f, h, len * 0.26f});
    part(&lt, "Cabin", unitBox(), glass, {0, bottom + h + 0.26f, -0.25f}, {w - 0.16f, 0.52f, len * 0.42f}).castShadows = false;
    part(&lt, "Roof", unitBox(), white, {0, bottom + h + 0.54f, -0.3f}, {w - 0.2f, 0.06f, len * 0.38f});
    part(&lt, "Push_Bar", unitBox(), black, {0, bottom + 0.28f, len * 0.5f + 0.08f}, {w * 0.7f, 0.34f, 0.1f});
    part(&lt, "Stripe_Left", unitBox(), material({0.1f, 0.22f, 0.62f, 1}, 0.5f), {-w * 0.5f - 0.005f, mid + 0.1f, -0.05f},
         {0.02f, 0.12f, len * 0.42f});
    part(&lt, "Stripe_Right", unitBox(), material({0.1f, 0.22f, 0.62f, 1}, 0.5f), {w * 0.5f + 0.005f, mid + 0.1f, -0.05f},
         {0.02f, 0.12f, len * 0.42f});
    for (float x : {-0.62f, 0.62f}) {
        part(&lt, "Headlight", unitBox(), material({1, 0.97f, 0.9f, 1}, 0.9f, 0, {0.3f, 0.3f, 0.28f, 1}),
             {x, mid + 0.1f, len * 0.5f + 0.01f}, {0.36f, 0.14f, 0.04f})
            .castShadows = false;
        part(&lt, "Taillight", unitBox(), material({0.85f, 0.06f, 0.05f, 1}, 0.8f, 0, {0.3f, 0.02f, 0.02f, 1}),
             {x, mid + 0.12f, -len * 0.5f - 0.01f}, {0.36f, 0.12f, 0.04f})
            .castShadows = false;
    }

    // The light bar.
    const float barY = bottom + h + 0.62f;
    part(&lt, "LightBar_Base", unitBox(), chrome, {0, barY - 0.03f, -0.1f}, {w * 0.86f, 0.06f, 0.36f});
    auto& bar = root.addComponent<PoliceLightBar>();
    bar.redOn = material({1, 0.1f, 0.08f, 1}, 0.8f, 0, {1.0f, 0.08f, 0.05f, 1});
    bar.redOff = material({0.55f, 0.08f, 0.07f, 1}, 0.8f, 0, {0.12f, 0.01f, 0.01f, 1});
    bar.blueOn = material({0.1f, 0.3f, 1, 1}, 0.8f, 0, {0.08f, 0.25f, 1.0f, 1});
    bar.blueOff = material({0.08f, 0.16f, 0.6f, 1}, 0.8f, 0, {0.01f, 0.03f, 0.14f, 1});
    auto& red = part(&lt, "LightBar_Red", unitBox(), bar.redOff, {-w * 0.21f, barY + 0.09f, -0.1f}, {w * 0.38f, 0.2f, 0.32f});
    auto& blue = part(&lt, "LightBar_Blue", unitBox(), bar.blueOff, {w * 0.21f, barY + 0.09f, -0.1f}, {w * 0.38f, 0.2f, 0.32f});
    red.castShadows = blue.castShadows = false;
    bar.red = Ref<MeshRenderer>(red);
    bar.blue = Ref<MeshRenderer>(blue);
    for (int side = 0; side < 2; ++side) {
        GameObject& lamp = GameObject::create(side ? "LightBar_Blue_Light" : "LightBar_Red_Light", lt);
        lamp.transform().setLocalPosition({side ? w * 0.2f : -w * 0.2f, barY + 0.4f, -0.1f});
        Light& l = lamp.addComponent<Light>();
        l.type = LightType::Point;
        l.color = side ? Color{0.15f, 0.35f, 1, 1} : Color{1, 0.12f, 0.08f, 1};
        l.range = 14;
        l.intensity = 0;
        l.shadows = LightShadows::None;
        (side ? bar.blueLight : bar.redLight) = Ref<Light>(l);
    }

    // Wheels.
    static auto tyreMat = material({0.05f, 0.05f, 0.055f, 1}, 0.15f);
    static auto rimMat = material({0.62f, 0.63f, 0.66f, 1}, 0.6f, 0.7f);
    const char* names[4] = {"FrontLeft", "FrontRight", "RearLeft", "RearRight"};
    for (const char* n : names) {
        Transform* holder = r.find(std::string("Wheels/") + n + "Wheel/" + n + "Holder");
        if (!holder) continue;
        part(holder, "Tyre", unitCylinder(), tyreMat, {}, {2 * s.wheel.radius, 0.26f, 2 * s.wheel.radius}, {0, 0, 90});
        part(holder, "Rim", unitCylinder(), rimMat, {}, {1.2f * s.wheel.radius, 0.27f, 1.2f * s.wheel.radius}, {0, 0, 90})
            .castShadows = false;
    }

    // The siren: a loop heard in 3D; the drive switches it off until the chase starts.
    auto& siren = root.addComponent<AudioSource>();
    siren.clip = AudioClip::load("Sounds/police_siren");
    siren.loop = true;
    siren.playOnAwake = true;
    siren.spatialBlend = 1;
    siren.minDistance = 10;
    siren.maxDistance = 260;
    siren.volume = 0.7f;

    // The robot: hunts the player's car (the route's chase target, else the nearest in its zone).
    if (auto* ai = root.getComponent<AIDriver>()) {
        ai->navigationMode = NavigationMode::ChaseTarget;
        ai->targetTag = "Player";
        ai->detectorRadius = 600;
    }
    root.addComponent<BarriersDetection>();
    struct Sensor {
        const char* name;
        Vec3 center, size;
    };
    for (Sensor q : {Sensor{"Front_Point", {0, 0.8f, len * 0.5f + 0.6f}, {w * 0.8f, 0.6f, 1.0f}},
                     Sensor{"Left_Point", {-w * 0.5f - 0.45f, 0.8f, len * 0.25f}, {0.8f, 0.6f, len * 0.4f}},
                     Sensor{"Right_Point", {w * 0.5f + 0.45f, 0.8f, len * 0.25f}, {0.8f, 0.6f, len * 0.4f}}}) {
        GameObject& g = GameObject::create(q.name, r);
        g.setLayer(kCarSensorLayer);
        g.transform().setLocalPosition(q.center);
        auto& box = g.addComponent<BoxCollider>();
        box.setSize(q.size);
        box.setIsTrigger(true);
        g.addComponent<CollisionPointsDetection>();
    }

    auto& vs = root.addComponent<VehicleScript>();
    GameObject& bottomPoint = GameObject::create("Bottom", r);
    vs.bottom = Ref<GameObject>(bottomPoint);
    addCarSounds(root, 0.6f);
    auto& shadow = root.addComponent<BlobShadow>();
    shadow.size = {w * 1.25f, len * 1.12f};
    shadow.opacity = 0.7f;
}

// ---- repair item --------------------------------------------------------------------------------------------

void buildRepairItem(GameObject& root) {
    static auto green = material({0.15f, 0.9f, 0.4f, 1}, 0.7f, 0, {0.08f, 0.6f, 0.25f, 1});
    static auto whiteGlow = material({1, 1, 1, 1}, 0.7f, 0, {0.55f, 0.6f, 0.58f, 1});
    auto& trigger = root.addComponent<SphereCollider>();
    trigger.setRadius(2.2f);
    trigger.setCenter({0, 1.2f, 0});
    trigger.setIsTrigger(true);
    auto& item = root.addComponent<HealthItemScript>();
    item.getRepairSound = AudioClip::load("Sounds/repair");
    GameObject& look = GameObject::create("Repair_Look", root.transform());
    look.transform().setLocalPosition({0, 1.3f, 0});
    part(&look.transform(), "Repair_Plate", unitBox(), whiteGlow, {}, {1.5f, 1.5f, 0.2f}).castShadows = false;
    part(&look.transform(), "Repair_Cross_V", unitBox(), green, {0, 0, 0}, {0.42f, 1.2f, 0.3f}).castShadows = false;
    part(&look.transform(), "Repair_Cross_H", unitBox(), green, {0, 0, 0}, {1.2f, 0.42f, 0.3f}).castShadows = false;
    part(&root.transform(), "Repair_Ring", unitCylinder(), green, {0, 0.03f, 0}, {3.4f, 0.04f, 3.4f}).castShadows = false;
}

// ---- world kit --------------------------------------------------------------------------------------------------

/// Sand: warm grains with soft wind ripples, 4 m per tile at the scale used below.
std::shared_ptr<Texture2D> sandTexture() {
    static std::shared_ptr<Texture2D> t = [] {
        constexpr int size = 128;
        auto tex = std::make_shared<Texture2D>(size, size);
        tex->name = "sand";
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                float grain = hash01(x, y, 41) * 0.08f;
                float ripple = 0.04f * std::sin((static_cast<float>(y) + 6.0f * std::sin(static_cast<float>(x) * 0.05f)) * 0.35f);
                float v = 0.9f + grain + ripple;
                tex->setPixel(x, y, {v, v * 0.93f, v * 0.82f, 1});
            }
        tex->apply();
        return tex;
    }();
    return t;
}


/// Puts the sky and the light back when the world goes.
class PursuitWorldLighting : public Component {
public:
    void onDestroy() override { RenderSettings::resetToDefaults(); }
};

struct Palette {
    Color ground;
    std::shared_ptr<Texture2D> groundTexture;
    float groundTile;
    Color block, blockTop, accent;
    float hour, fogEnd;
    Color fog, horizon;
};

class PursuitKit {
public:
    PursuitKit(const std::string& name, const Palette& p) : root_(GameObject::create(name)), p_(p) {
        nameLayers();
        separateCarSensors();
        root_.addComponent<PursuitWorldLighting>();
        GameObject& sunObj = GameObject::create("Sun", root());
        Light& l = sunObj.addComponent<Light>();
        l.type = LightType::Directional;
        l.shadows = LightShadows::Soft;
        RenderSettings::environment() = RenderSettings::Environment{};
        RenderSettings::environment().fogEndDistance = p.fogEnd;
        RenderSettings::environment().fogStartDistance = p.fogEnd * 0.3f;
        RenderSettings::environment().fogColor = p.fog;
        RenderSettings::environment().skyHorizon = p.horizon;
        RenderSettings::setTimeOfDay(p.hour);
    }

    Transform& root() { return root_.transform(); }

    void ground(Vec2 size) {
        GameObject& g = GameObject::create("Ground", root());
        g.setLayer(kGroundLayer);
        g.transform().setLocalPosition({0, -0.5f, 0});
        g.addComponent<BoxCollider>().setSize({size.x, 1.0f, size.y});
        auto m = material(p_.ground, 0.1f);
        m->mainTexture = p_.groundTexture;
        m->textureScale = {size.x / p_.groundTile, size.y / p_.groundTile};
        part(&g.transform(), "Ground_Surface", Mesh::plane(size.x, size.y, 4), m, {0, 0.5f, 0}).castShadows = false;
    }

    /// A straight road from a to b (drawn only; the ground carries the car).
    void road(Vec3 a, Vec3 b, float width) {
        static auto mat = [] {
            auto m = material({1, 1, 1, 1}, 0.3f);
            m->mainTexture = roadTexture();
            return m;
        }();
        Vec3 d = b - a;
        float length = d.length();
        float yaw = std::atan2(d.x, d.z) * mathf::Rad2Deg;
        auto m = mat->clone();
        m->textureScale = {1, length / 16.0f};
        part(&root(), "Road", Mesh::plane(width, length, 1), m, (a + b) * 0.5f + Vec3{0, 0.02f, 0}, {1, 1, 1}, {0, yaw, 0})
            .castShadows = false;
    }

    void crossing(Vec3 center, float size) { asphaltCrossing(root(), center, size); }

    /// A solid obstacle tagged "barrier".
    GameObject& block(const std::string& name, Vec3 base, Vec3 size, float yaw, Color c) {
        GameObject& g = GameObject::create(name, root());
        g.setTag("barrier");
        g.transform().setLocalPosition(base + Vec3{0, size.y * 0.5f, 0});
        g.transform().setLocalEulerAngles({0, yaw, 0});
        g.addComponent<BoxCollider>().setSize(size);
        auto& r = g.addComponent<MeshRenderer>();
        r.mesh = Mesh::box(size);
        r.setSharedMaterial(material(c, 0.2f));
        part(&g.transform(), name + "_Band", unitBox(), material(p_.accent, 0.3f, 0, Color{p_.accent.r * 0.2f, p_.accent.g * 0.2f, p_.accent.b * 0.2f, 1}),
             {0, size.y * 0.5f - 0.25f, 0}, {size.x + 0.04f, 0.3f, size.z + 0.04f});
        return g;
    }

    /// A building, also a barrier: the police robots back out of it.
    void building(Vec3 base, Vec3 size, float yaw, int seed) {
        GameObject& g = block("Building", base, size, yaw, p_.block);
        auto m = material(p_.block, 0.25f);
        m->mainTexture = facadeTexture(seed);
        m->textureScale = {1.0f / 12.0f, 1.0f / 12.0f};
        g.getComponent<MeshRenderer>()->setSharedMaterial(m);
        part(&g.transform(), "Roof", unitBox(), material(p_.blockTop, 0.2f), {0, size.y * 0.5f + 0.2f, 0},
             {size.x + 0.3f, 0.4f, size.z + 0.3f});
    }

    void wall(Vec3 center, Vec3 size) {
        GameObject& g = GameObject::create("Wall", root());
        g.setTag("barrier");
        g.transform().setLocalPosition(center);
        g.addComponent<BoxCollider>().setSize(size);
        auto& r = g.addComponent<MeshRenderer>();
        r.mesh = Mesh::box(size);
        r.setSharedMaterial(material({0.72f, 0.71f, 0.68f, 1}, 0.15f));
        part(&g.transform(), "Wall_Band", unitBox(), material(p_.accent, 0.3f), {0, size.y * 0.2f, 0},
             {size.x + 0.02f, size.y * 0.18f, size.z + 0.02f});
    }

    void rock(Vec3 base, float size, int seed) {
        static auto stone = material({0.55f, 0.43f, 0.33f, 1}, 0.1f);
        GameObject& g = GameObject::create("Rock", root());
        g.setTag("barrier");
        g.transform().setLocalPosition(base + Vec3{0, size * 0.35f, 0});
        g.transform().setLocalEulerAngles({0, static_cast<float>(seed * 47 % 360), 0});
        auto& c = g.addComponent<SphereCollider>();
        c.setRadius(size * 0.5f);
        part(&g.transform(), "Rock_Body", unitSphere(), stone, {}, {size, size * 0.75f, size * 0.9f});
    }

    void tree(Vec3 base, float scale) {
        static auto leaves = material({0.18f, 0.38f, 0.16f, 1}, 0.1f);
        colliderTree(root(), base, scale, leaves, {0, 4.2f, 0}, {3.4f, 4.0f, 3.4f});
    }

    void ramp(Vec3 foot, Vec3 size, float yaw) { stripedRamp(root(), foot, size, yaw); }

    void coin(Vec3 at) {
        static auto gold = material({1.0f, 0.78f, 0.15f, 1}, 0.8f, 0.9f, {0.35f, 0.25f, 0.02f, 1});
        GameObject& g = GameObject::create("Coin", root());
        g.transform().setLocalPosition(at + Vec3{0, 1.0f, 0});
        auto& t = g.addComponent<SphereCollider>();
        t.setRadius(1.4f);
        t.setIsTrigger(true);
        g.addComponent<CoinScript>();
        part(&g.transform(), "Coin_Disc", unitCylinder(), gold, {}, {1.1f, 0.12f, 1.1f}, {90, 0, 0});
    }

    void startAndPolice(Vec3 at) {
        GameObject& g = GameObject::create("StartPosition", root());
        g.setTag("StartPosition");
        g.transform().setLocalPosition(at);
        g.transform().setLocalEulerAngles({0, 90, 0});
        auto& holder = g.addComponent<StartPosition>();
        for (float x : {-3.5f, 3.5f}) {
            GameObject& p = GameObject::create("Start_Point", g.transform());
            p.transform().setLocalPosition({x, 0, 0});
            holder.startPositions.push_back(Ref<GameObject>(p));
        }
        static auto paint = material({0.95f, 0.95f, 0.95f, 1}, 0.3f);
        part(&g.transform(), "Start_Line", unitBox(), paint, {0, 0.0f, 3.2f}, {12, 0.02f, 0.5f}).castShadows = false;

        // The police behind the start, in order: the first two side by side, two more behind.
        GameObject& police = GameObject::create("PolicePositions", root());
        police.setTag("PolicePositions");
        police.transform().setLocalPosition(at + Vec3{-30, 0, 0});
        police.transform().setLocalEulerAngles({0, 90, 0});
        const Vec3 spots[4] = {{-3, 0, 0}, {3, 0, 0}, {-3, 0, -9}, {3, 0, -9}};
        for (int i = 0; i < 4; ++i) {
            GameObject& p = GameObject::create("Police_Point_" + std::to_string(i), police.transform());
            p.transform().setLocalPosition(spots[i]);
        }
    }

    void repairPoint(Vec3 at) {
        GameObject& g = GameObject::create("RepairPoint", root());
        g.setTag("RepairPoint");
        g.transform().setLocalPosition(at);
        part(&g.transform(), "Repair_Pad", unitCylinder(), material({0.1f, 0.75f, 0.35f, 1}, 0.4f), {0, 0.03f, 0},
             {5.0f, 0.04f, 5.0f})
            .castShadows = false;
    }

    void repairHolder(const std::vector<Vec3>& spots) {
        GameObject& g = GameObject::create("RepairHolder", root());
        g.setTag("RepairHolder");
        for (std::size_t i = 0; i < spots.size(); ++i) {
            GameObject& p = GameObject::create("Repair_Position_" + std::to_string(i), g.transform());
            p.transform().setLocalPosition(spots[i]);
        }
    }

    /// The route round the loop: waypoints every `step` metres along the polygon `corners`.
    void route(const std::vector<Vec3>& corners, float step) {
        GameObject& g = GameObject::create("WaypointsContainer", root());
        auto& c = g.addComponent<WaypointsContainer>();
        int n = 0;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            Vec3 a = corners[i], b = corners[(i + 1) % corners.size()];
            float len = (b - a).length();
            int parts = std::max(1, static_cast<int>(std::round(len / step)));
            for (int k = 0; k < parts; ++k) {
                GameObject& wp = GameObject::create("Waypoint_" + std::to_string(n++), g.transform());
                wp.transform().setLocalPosition(Vec3::lerp(a, b, static_cast<float>(k) / static_cast<float>(parts)));
                c.waypoints.push_back(Ref<GameObject>(wp));
            }
        }
    }

    /// The loop road with a road across its middle: the rectangle from (-hx, -hz) to (hx, hz).
    void loopRoads(float hx, float hz, float width) {
        road({-hx, 0, -hz}, {hx, 0, -hz}, width);
        road({hx, 0, -hz}, {hx, 0, hz}, width);
        road({hx, 0, hz}, {-hx, 0, hz}, width);
        road({-hx, 0, hz}, {-hx, 0, -hz}, width);
        road({0, 0, -hz}, {0, 0, hz}, width);
        for (Vec3 c : {Vec3{-hx, 0, -hz}, Vec3{hx, 0, -hz}, Vec3{hx, 0, hz}, Vec3{-hx, 0, hz}, Vec3{0, 0, -hz}, Vec3{0, 0, hz}})
            crossing(c, width);
        // The edges of the map.
        float ex = hx + 120, ez = hz + 120;
        wall({0, 1.0f, ez}, {2 * ex, 2.0f, 1.0f});
        wall({0, 1.0f, -ez}, {2 * ex, 2.0f, 1.0f});
        wall({ex, 1.0f, 0}, {1.0f, 2.0f, 2 * ez});
        wall({-ex, 1.0f, 0}, {1.0f, 2.0f, 2 * ez});
    }

private:
    GameObject& root_;
    Palette p_;
};

// ---- worlds ------------------------------------------------------------------------------------------------------

constexpr float kHalfX = 240.0f, kHalfZ = 140.0f, kRoad = 16.0f;

/// What every pursuit world has at the same places: start, police, route, repairs, coins.
void commonPieces(PursuitKit& k) {
    k.loopRoads(kHalfX, kHalfZ, kRoad);
    k.startAndPolice({-120, 0.05f, -kHalfZ});
    // Counter-clockwise seen from above: east along the south side, north, west, south.
    const float in = 0.0f;
    k.route({{-kHalfX + in, 0, -kHalfZ}, {kHalfX, 0, -kHalfZ}, {kHalfX, 0, kHalfZ}, {-kHalfX, 0, kHalfZ}}, 30.0f);
    k.repairPoint({-60, 0, -kHalfZ});
    k.repairHolder({{kHalfX, 0, 0}, {0, 0, 0}, {-kHalfX, 0, 0}, {120, 0, kHalfZ}, {-120, 0, kHalfZ}});
    for (float x : {-40.0f, 40.0f, 160.0f})
        for (float z : {-kHalfZ, kHalfZ}) k.coin({x, 0, z});
}

void buildPursuitCity() {
    Palette p{{1, 1, 1, 1}, pavementTexture(), 16, {0.78f, 0.76f, 0.72f, 1}, {0.35f, 0.34f, 0.33f, 1},
              {0.95f, 0.42f, 0.08f, 1}, 13.5f, 650, {0.72f, 0.78f, 0.86f, 1}, {0.78f, 0.84f, 0.92f, 1}};
    PursuitKit k("PursuitCity_World", p);
    k.ground({2 * kHalfX + 260, 2 * kHalfZ + 260});
    commonPieces(k);
    // Blocks of buildings inside both halves of the loop and outside it, with alleys between.
    int seed = 1;
    for (float sx : {-1.0f, 1.0f})
        for (float bx : {60.0f, 150.0f})
            for (float bz : {-70.0f, 20.0f, 90.0f}) {
                float h = 14.0f + 30.0f * hash01(static_cast<int>(bx), static_cast<int>(bz), seed);
                k.building({sx * bx, 0, bz}, {44, h, 40}, 0, seed++);
            }
    for (float x = -kHalfX; x <= kHalfX; x += 80.0f) {
        k.building({x, 0, kHalfZ + 45}, {50, 22.0f + 20.0f * hash01(static_cast<int>(x), 3, 4), 34}, 0, seed++);
        k.building({x + 40, 0, -kHalfZ - 45}, {46, 16.0f + 14.0f * hash01(static_cast<int>(x), 5, 6), 30}, 0, seed++);
    }
    // Obstacles to shake the police off: road blocks by the junctions, containers on the way.
    Color container{0.18f, 0.42f, 0.72f, 1}, red{0.72f, 0.18f, 0.14f, 1};
    k.block("Container", {kHalfX - 40, 0, kHalfZ - 4}, {12, 2.6f, 2.5f}, 0, container);
    k.block("Container", {-kHalfX + 4, 0, 40}, {2.5f, 2.6f, 12}, 0, red);
    k.block("Road_Block", {0, 0, -30}, {5, 1.2f, 1.2f}, 0, {0.9f, 0.9f, 0.88f, 1});
    k.block("Road_Block", {6, 0, 40}, {5, 1.2f, 1.2f}, 0, {0.9f, 0.9f, 0.88f, 1});
    k.ramp({kHalfX, 0, -70}, {8, 1.6f, 9}, 0);
}

void buildPursuitDesert() {
    Palette p{{0.93f, 0.76f, 0.52f, 1}, sandTexture(), 4, {0.80f, 0.62f, 0.45f, 1}, {0.55f, 0.40f, 0.28f, 1},
              {0.85f, 0.25f, 0.12f, 1}, 16.5f, 900, {0.95f, 0.80f, 0.62f, 1}, {0.98f, 0.82f, 0.60f, 1}};
    PursuitKit k("PursuitDesert_World", p);
    k.ground({2 * kHalfX + 260, 2 * kHalfZ + 260});
    commonPieces(k);
    // Open ground with rocks to weave round, a few adobe huts and a gas station.
    for (int i = 0; i < 40; ++i) {
        float x = (hash01(i, 1, 9) - 0.5f) * 2 * (kHalfX + 90);
        float z = (hash01(i, 2, 9) - 0.5f) * 2 * (kHalfZ + 90);
        bool nearRoad = std::fabs(std::fabs(z) - kHalfZ) < 14 || std::fabs(std::fabs(x) - kHalfX) < 14 || std::fabs(x) < 14;
        bool nearStart = z < -kHalfZ + 20 && z > -kHalfZ - 20 && x < -40 && x > -200;
        if (nearRoad || nearStart) continue;
        k.rock({x, 0, z}, 3.0f + 5.0f * hash01(i, 3, 9), i);
    }
    k.building({-60, 0, 30}, {18, 6, 14}, 0, 3);
    k.building({80, 0, -60}, {22, 7, 16}, 0, 4);
    k.building({150, 0, 60}, {16, 5, 16}, 0, 5);
    k.block("Fuel_Station", {kHalfX + 30, 0, -20}, {14, 5, 8}, 0, {0.9f, 0.9f, 0.88f, 1});
    k.ramp({-kHalfX, 0, 60}, {9, 2.0f, 10}, 180);
    k.ramp({60, 0, kHalfZ}, {9, 2.0f, 10}, 270);
}

void buildPursuitMountain() {
    Palette p{{0.55f, 0.68f, 0.45f, 1}, grassTexture(), 14, {0.62f, 0.58f, 0.55f, 1}, {0.30f, 0.26f, 0.24f, 1},
              {0.95f, 0.85f, 0.15f, 1}, 17.8f, 700, {0.70f, 0.74f, 0.80f, 1}, {0.88f, 0.70f, 0.55f, 1}};
    PursuitKit k("PursuitMountain_World", p);
    k.ground({2 * kHalfX + 260, 2 * kHalfZ + 260});
    commonPieces(k);
    // A forest in the loop's halves, cliffs round the map, boulders by the roads.
    for (int i = 0; i < 70; ++i) {
        float x = (hash01(i, 4, 2) - 0.5f) * 2 * (kHalfX - 20);
        float z = (hash01(i, 5, 2) - 0.5f) * 2 * (kHalfZ - 20);
        if (std::fabs(x) < 16) continue;
        k.tree({x, 0, z}, 0.9f + 0.6f * hash01(i, 6, 2));
    }
    for (int i = 0; i < 16; ++i) {
        float a = static_cast<float>(i) / 16.0f * 6.2831853f;
        k.rock({std::cos(a) * (kHalfX + 70), 0, std::sin(a) * (kHalfZ + 70)}, 14.0f + 8.0f * hash01(i, 7, 2), i);
    }
    k.block("Log_Pile", {-kHalfX - 12, 0, -40}, {4, 1.6f, 10}, 0, {0.45f, 0.30f, 0.18f, 1});
    k.block("Log_Pile", {kHalfX + 12, 0, 50}, {4, 1.6f, 10}, 0, {0.45f, 0.30f, 0.18f, 1});
    k.block("Cabin", {-20, 0, 60}, {12, 5, 9}, 0, {0.50f, 0.34f, 0.22f, 1});
    k.ramp({kHalfX, 0, 20}, {9, 2.0f, 10}, 0);
}

}  // namespace

// ---- registration ---------------------------------------------------------------------------------------------------

void registerPursuitContent() {
    Resources::registerPrefab("Vehicles/Police", buildPoliceCar, /*active=*/true);
    Resources::registerPrefab(kRepairItemPath, buildRepairItem, /*active=*/true);
    // Every drivable car sounds its engine, tyres and hits, and takes damage from the police in
    // a pursuit (the damage script removes itself in other drives).
    for (const std::string& name : carAssetNames()) {
        auto original = Resources::load("Vehicles/" + name);
        if (!original) continue;
        Resources::registerPrefab(
            "Vehicles/" + name,
            [original](GameObject& root) {
                original->build(root);
                root.addComponent<DamageCollisionScript>();
                addCarSounds(root, 1.0f);
            },
            original->activeSelf());
    }
    // The worlds under the names the level table gives, in difficulty order; the built-in
    // names when the table is missing.
    auto table = Resources::loadAsset<PursuitLevelData>(PursuitLevelData::resourcePath);
    std::vector<std::string> names = table && table->scenes.size() >= 3
                                         ? table->scenes
                                         : std::vector<std::string>{"PursuitCity", "PursuitDesert", "PursuitMountain"};
    void (*builders[3])() = {buildPursuitCity, buildPursuitDesert, buildPursuitMountain};
    for (int i = 0; i < 3; ++i) {
        SceneDef def;
        def.build = builders[i];
        SceneManager::registerScene(names[static_cast<std::size_t>(i)], std::move(def));
    }
}

}  // namespace content::drive
