// The traffic worlds: each a scene of its own, loaded single from the traffic world choice,
// with the drive's camera, HUD and drive controller built in (see TrafficSceneLoader), a loop
// of one-way highway with its traffic, the world's gameplay handler (day or night) and the
// one-way run with its score display and results card.
//
//   "CoastalHighway"   four lanes along the sea, beaches and palms on one side, cliffs on the
//                      other, a hazy horizon
//   "CityExpressway"   four lanes through a downtown of towers, sound walls, overpasses, the
//                      densest traffic
//
// Both are a loop of two long straights and two wide curves, walled in on both sides, so the
// road never ends. Street lamps and every car's lamps come on at night.
//
// Sections: pictures | world kit | the two worlds | HUD | scene | registration
#include <cmath>
#include <string>
#include <vector>

#include "content/drive_content.h"
#include "content/drive_parts.h"
#include "content/menu_look.h"
#include "content/traffic_content.h"
#include "hud/GameMenuManager.h"
#include "controls/Controls.h"
#include "controls/KeyShortcuts.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/traffic.h"
#include "platform/ui.h"
#include "traffic/OneWayMode.h"
#include "traffic/TrafficCarPosition.h"
#include "traffic/TrafficSceneLoader.h"

namespace content::traffic {

using namespace engine;
using drive::kGroundLayer;
using drive::material;
using drive::part;
using drive::unitBox;
using drive::unitCylinder;
using drive::unitSphere;
namespace look = content::look;

namespace {

// ---- pictures --------------------------------------------------------------------------------------------

constexpr float kLaneWidth = 3.6f;
constexpr float kShoulder = 1.6f;
// Comes to 2 * 3.6 + 1.6 = 8.8 m. Barriers, lamps, beach, sound walls and the nearer towers are
// placed from this value, so changing a lane or the shoulder moves them too. The lane positions in
// the two world plans are plain numbers (1.8 and 5.4 are half and one and a half lanes) and must
// be changed by hand to match.
constexpr float kHalfRoad = 2 * kLaneWidth + kShoulder;  ///< metres from the centre line to the road's edge

/// Four lanes across u: solid edge lines, dashed lane lines; v runs along the road, one picture
/// every 12 m (a 4.5 m dash and its gap).
std::shared_ptr<Texture2D> highwayTexture() {
    // Painted on the first call and kept in a static, so later calls and later scene loads get the
    // same texture object. The other two pictures here work the same way; a caller that alters one
    // alters it for everybody.
    static std::shared_ptr<Texture2D> t = [] {
        const int w = 256, h = 128;
        auto tex = std::make_shared<Texture2D>(w, h);
        tex->name = "highway";
        const float width = 2 * kHalfRoad;
        // Turns u into metres from the centre line and tests the distance to a line at `at`. With
        // a width of 17.6 m, u = 0 is -8.8 and u = 0.5 is 0. One pixel is about 0.07 m across, so
        // a half width much below that could miss every pixel centre and leave the line out.
        auto line = [&](float u, float at, float halfWidth) { return std::fabs(u * width - width * 0.5f - at) < halfWidth; };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float u = (static_cast<float>(x) + 0.5f) / w, v = (static_cast<float>(y) + 0.5f) / h;
                float n = fbm(u * 2, v, 23), grit = hash01(x, y, 7);
                float g = 0.27f + 0.07f * n + 0.05f * (grit - 0.5f);
                Color c{g, g * 0.99f, g * 1.03f, 1};
                bool edge = line(u, -2 * kLaneWidth, 0.1f) || line(u, 2 * kLaneWidth, 0.1f);
                // 0.375 of the 12 m picture is the 4.5 m dash, which fills rows 0 to 47 of the
                // 128. The 12 m itself is set by the v coordinate in highway(), so the two must
                // change together.
                bool dash = v < 0.375f && (line(u, -kLaneWidth, 0.08f) || line(u, 0, 0.08f) || line(u, kLaneWidth, 0.08f));
                if (edge || dash) c = Color{0.88f, 0.88f, 0.84f, 1};
                tex->setPixel(x, y, c);
            }
        tex->apply();
        return tex;
    }();
    return t;
}

std::shared_ptr<Texture2D> sandTexture() {
    static std::shared_ptr<Texture2D> t = [] {
        auto tex = std::make_shared<Texture2D>(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                float n = fbm(x / 64.0f, y / 64.0f, 31);
                // One factor scales red, green and blue alike, so the grains differ in brightness
                // and keep the same sand hue. The fbm term gives broad patches, the hash term a
                // small change from pixel to pixel.
                float k = 0.88f + 0.12f * n + 0.05f * (hash01(x, y, 9) - 0.5f);
                tex->setPixel(x, y, {0.86f * k, 0.78f * k, 0.60f * k, 1});
            }
        tex->apply();
        return tex;
    }();
    return t;
}

/// A soft round pool of lamp light, brightest in the middle.
std::shared_ptr<Texture2D> poolTexture() {
    static std::shared_ptr<Texture2D> t = [] {
        const int n = 64;
        auto tex = std::make_shared<Texture2D>(n, n);
        // Clamped so that filtering at the border doesn't blend in the opposite edge.
        tex->wrapMode = TextureWrapMode::Clamp;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float u = (static_cast<float>(x) + 0.5f) / n * 2 - 1, v = (static_cast<float>(y) + 0.5f) / n * 2 - 1;
                float r = std::sqrt(u * u + v * v);
                // The max() matters twice: in the corners r reaches about 1.41, and a negative
                // base with a fractional exponent would give NaN. There k is 0, and since the pool
                // is drawn additively, black adds nothing and the square plane looks round.
                // Halfway out, 0.5 to the power 1.8 leaves about 0.29 of the light.
                float k = std::pow(std::max(0.0f, 1 - r), 1.8f);
                tex->setPixel(x, y, {k, k, k, 1});
            }
        tex->apply();
        return tex;
    }();
    return t;
}

// ---- world kit ---------------------------------------------------------------------------------------------

/// Puts the sky and the light back when the world goes.
class TrafficWorldLighting : public Component {
public:
    // RenderSettings is global and outlives the scene, so the fog and time of day set by sky()
    // would otherwise carry over into the next one. The component sits on the world's root and
    // therefore goes down with it.
    void onDestroy() override { RenderSettings::resetToDefaults(); }
};

// Both plans fill this struct by position, so the order of the fields is part of its contract:
// swapping two floats, such as straight and radius, would still compile and build a wrong world.
struct WorldPlan {
    std::string scene, title;
    // Length of one straight and radius of the bends, in metres along the centre line. The
    // straights run along z at x = -radius and x = +radius, which the scenery code relies on. The
    // loop is 2 * straight + 2 * pi * radius long: about 7270 m on the coast, about 6285 m in the
    // city.
    float straight, radius;
    // Daytime distance at which the fog is complete. The traffic's view, spawn and removal
    // distances are derived from it too, so clearer air also moves the cars' appearance further
    // out.
    float fogEnd;
    int maxCars;
    std::vector<TrafficLane> lanes;
    std::vector<TrafficCarKind> kinds;
    bool city;
};

// Builds the parts both worlds share, placing them by distance along the road and metres to the
// side. The kit is only a short-lived helper: the objects it creates belong to the scene and stay
// after it is gone. The constructor lays the road first because the other methods measure against
// it.
class HighwayKit {
public:
    explicit HighwayKit(const WorldPlan& plan) : plan_(plan), root_(GameObject::create(plan.scene + "_World")) {
        drive::nameLayers();
        root_.addComponent<TrafficWorldLighting>();
        points_ = TrafficRoad::stadiumLoop({0, 0, 0}, plan.straight, plan.radius, 10);
        GameObject& roadObj = GameObject::create("TrafficRoad", root());
        road_ = &roadObj.addComponent<TrafficRoad>();
        road_->points = points_;
        road_->lanes = plan.lanes;
        road_->laneWidth = kLaneWidth;
        // Comes after the points, lanes and lane width are set and before anything asks for
        // length(), pointAt() or frameAt().
        road_->rebuild();
    }

    Transform& root() { return root_.transform(); }
    TrafficRoad& road() { return *road_; }

    void sky() {
        GameObject& sunObj = GameObject::create("Sun", root());
        Light& l = sunObj.addComponent<Light>();
        l.type = LightType::Directional;
        l.shadows = LightShadows::Soft;
        // A fresh environment first, so nothing set by an earlier scene remains. It has to precede
        // the fog lines, which it would otherwise wipe out.
        RenderSettings::environment() = RenderSettings::Environment{};
        RenderSettings::environment().fogEndDistance = plan_.fogEnd;
        // Fog begins at 22% of its end distance: 123 m for the coast's 560 m, 114 m for the city's
        // 520 m.
        RenderSettings::environment().fogStartDistance = plan_.fogEnd * 0.22f;
        RenderSettings::setTimeOfDay(14.5f);
    }

    /// The flat ground the whole world stands on (layer 12), drawn with `mat`.
    void ground(const std::shared_ptr<Material>& mat, float tile) {
        // The loop's full extent plus 900 m, which leaves 450 m of ground beyond the road's centre
        // line on each side. On the coast that makes 1560 by 4160 m.
        const float sx = 2 * plan_.radius + 900, sz = plan_.straight + 2 * plan_.radius + 900;
        GameObject& g = GameObject::create("Ground", root());
        g.setLayer(kGroundLayer);
        // The collider is 1 m thick and centred half a metre down, so its top lies at y = 0. The
        // visible plane is raised by the same 0.5 m to meet it.
        g.transform().setLocalPosition({0, -0.5f, 0});
        g.addComponent<BoxCollider>().setSize({sx, 1, sz});
        // Cloned because the texture scale depends on this ground's size; the caller's material
        // keeps its own. One repeat covers `tile` metres, so 1560 m at 14 m per tile gives about
        // 111 repeats.
        auto m = mat->clone();
        m->textureScale = {sx / tile, sz / tile};
        part(&g.transform(), "Ground_Surface", Mesh::plane(sx, sz, 8), m, {0, 0.5f, 0}).castShadows = false;
    }

    /// The road surface along the loop, one mesh, and its walls on both sides.
    void highway() {
        auto mesh = std::make_shared<Mesh>();
        mesh->name = "Highway";
        const float len = road_->length();
        // Rounded up, so a step is at most 10 m and the steps divide the loop evenly with no short
        // piece at the end.
        const int n = static_cast<int>(std::ceil(len / 10.0f));
        // Runs to n inclusive: the last pair of vertices lies where the first one does but carries
        // v = len / 12 instead of 0. Reusing the first pair would squeeze the whole texture run
        // backwards into the closing quad. As v goes far beyond 1, the texture has to repeat.
        for (int i = 0; i <= n; ++i) {
            float s = len * static_cast<float>(i) / static_cast<float>(n);
            Vec3 l = road_->pointAt(s, -kHalfRoad - 0.3f), r = road_->pointAt(s, kHalfRoad + 0.3f);
            // Two centimetres above the ground's top at y = 0, so the two surfaces don't flicker
            // through each other. The beach at 0.03, the sea and the lamp pools at 0.06 follow the
            // same layering.
            l.y = r.y = 0.02f;
            float v = s / 12.0f;
            mesh->vertices.push_back({l, Vec3::up(), {0, v}});
            mesh->vertices.push_back({r, Vec3::up(), {1, v}});
            if (i > 0) {
                // Index of this row's left vertex; b + 1 is its right one, b - 2 and b - 1 are the
                // row before. For i = 1 the triangles are 0, 2, 1 and 1, 2, 3.
                auto b = static_cast<std::uint32_t>(2 * i);
                // (left, next left, right) and (right, next left, next right) face up.
                mesh->indices.insert(mesh->indices.end(), {b - 2, b, b - 1, b - 1, b, b + 1});
            }
        }
        mesh->recalculateBounds();
        auto mat = material({1, 1, 1, 1}, 0.35f);
        mat->mainTexture = highwayTexture();
        GameObject& g = GameObject::create("Highway", root());
        auto& r = g.addComponent<MeshRenderer>();
        r.mesh = mesh;
        r.setSharedMaterial(mat);
        r.castShadows = false;

        // Concrete barriers on both edges with an amber band: solid every 20 m, drawn as one mesh.
        drive::MeshBuilder concrete, band;
        for (float side : {-1.0f, 1.0f}) {
            // 9.5 m from the centre line. The wall is 0.6 m thick, so its inner face is at 9.2 m,
            // just outside the road mesh that ends at 9.1 m.
            const float off = side * (kHalfRoad + 0.7f);
            for (float s = 0; s < len; s += 20) {
                // The last piece reaches past the loop's length and overlaps the first, which
                // closes the ring. It needs pointAt to accept an s greater than the length.
                Vec3 a = road_->pointAt(s, off), b = road_->pointAt(s + 20, off);
                Vec3 mid = (a + b) * 0.5f, d = b - a;
                float yaw = std::atan2(d.x, d.z) * mathf::Rad2Deg;
                // Measured, not taken as 20: in a bend the outer wall covers more ground than the
                // centre line and the inner wall less, for example about 20.6 m at radius 339.5
                // against 330. The extra 0.3 m lets neighbours overlap, so no gap opens at the
                // angled joints.
                float segment = d.length() + 0.3f;
                GameObject& wall = GameObject::create("Barrier", root());
                wall.setTag("barrier");
                // The collider stands from 0 to 1.1 m, a little higher than the 0.9 m of concrete
                // drawn. These objects only collide and carry the tag; what is seen goes into the
                // two shared meshes below.
                wall.transform().setLocalPosition(mid + Vec3{0, 0.55f, 0});
                wall.transform().setLocalEulerAngles({0, yaw, 0});
                wall.addComponent<BoxCollider>().setSize({0.6f, 1.1f, segment});
                concrete.box(mid + Vec3{0, 0.45f, 0}, {0.6f, 0.9f, segment}, {0, yaw, 0});
                // 2 cm wider than the concrete, so the band stands out 1 cm on each side instead
                // of being buried in it.
                band.box(mid + Vec3{0, 0.72f, 0}, {0.62f, 0.12f, segment}, {0, yaw, 0});
            }
        }
        part(&root(), "Barriers", concrete.take("Barriers"), material({0.70f, 0.70f, 0.68f, 1}, 0.15f), {});
        part(&root(), "Barrier_Band", band.take("Barrier_Band"),
             material({0.95f, 0.55f, 0.10f, 1}, 0.3f, 0, {0.22f, 0.10f, 0.02f, 1}), {})
            .castShadows = false;
    }

    /// Street lamps every `spacing` metres at lateral `off` (negative: the left side), leaning
    /// over the road; their glow, light and the pool of light on the road come on at night.
    void lamps(float off, float spacing, float phase) {
        // Poles and heads gather into one mesh each, as they look the same day and night. Only the
        // glow objects have to be separate, so that they can be switched.
        drive::MeshBuilder poles, heads;
        auto glowMat = material({1.0f, 0.82f, 0.5f, 1}, 0.5f, 0, {1.6f, 1.2f, 0.6f, 1});
        glowMat->unlit = true;
        auto pool = Material::create({0.36f, 0.26f, 0.12f, 1}, "Lamp_Pool");
        pool->renderMode = RenderMode::Additive;
        pool->unlit = true;
        pool->mainTexture = poolTexture();
        GameObject& holder = GameObject::create(off < 0 ? "StreetLamps_Left" : "StreetLamps_Right", root());
        auto& night = holder.addComponent<NightLights>();
        const float len = road_->length();
        const float side = off < 0 ? 1.0f : -1.0f;  // the arm reaches towards the road
        // `spacing` must be above zero or the loop never ends. `phase` shifts the whole row; the
        // gap where the loop closes is whatever distance is left over.
        for (float s = phase; s < len; s += spacing) {
            Vec3 base = road_->pointAt(s, off);
            Vec3 pos, fwd;
            road_->frameAt(s, pos, fwd);
            // Up crossed with forward gives the right-hand side: driving along +z, right is +x.
            // Multiplied by `side`, it points from the lamp to the road on either edge.
            Vec3 right = Vec3::cross(Vec3::up(), fwd).normalized();
            // A lamp at -10.4 m gets its head at -7.8 m, just over the left edge of the road. The
            // arm is centred at half that reach.
            Vec3 head = base + right * (side * 2.6f) + Vec3{0, 9.2f, 0};
            float yaw = std::atan2(fwd.x, fwd.z) * mathf::Rad2Deg;
            poles.cylinder(base + Vec3{0, 4.7f, 0}, {0.22f, 9.4f, 0.22f});
            poles.box(base + right * (side * 1.3f) + Vec3{0, 9.35f, 0}, {2.7f, 0.14f, 0.14f}, {0, yaw, 0});
            heads.box(head, {0.9f, 0.16f, 0.42f}, {0, yaw, 0});
            GameObject& glow = GameObject::create("Lamp_Glow", holder.transform());
            glow.transform().setLocalPosition(head - Vec3{0, 0.1f, 0});
            glow.transform().setLocalEulerAngles({0, yaw, 0});
            part(&glow.transform(), "Lamp_Bulb", unitBox(), glowMat, {}, {0.8f, 0.06f, 0.36f}).castShadows = false;
            // Just over the road surface (at 0.02 m), under the lamp's head.
            auto& pr = part(&glow.transform(), "Lamp_Pool", Mesh::plane(1, 1, 1), pool, {0, -9.04f, 0}, {16, 1, 16});
            pr.castShadows = false;
            pr.receiveShadows = false;
            Light& light = glow.addComponent<Light>();
            light.type = LightType::Point;
            light.color = {1.0f, 0.78f, 0.48f, 1};
            light.intensity = 3.0f;
            light.range = 26;
            light.shadows = LightShadows::None;
            // Bulb, pool and point light all hang on this one object, so switching it covers the
            // three together. Anything new that should show only at night belongs under it as
            // well.
            night.objects.push_back(Ref<GameObject>(glow));
        }
        part(&root(), "Lamp_Poles", poles.take("Lamp_Poles"), material({0.32f, 0.34f, 0.37f, 1}, 0.5f, 0.6f), {});
        part(&root(), "Lamp_Heads", heads.take("Lamp_Heads"), material({0.55f, 0.55f, 0.52f, 1}, 0.6f), {}).castShadows = false;
    }

    /// The start (tagged "StartPosition") in the lane at `lateral`, `s` metres along the road,
    /// and the police positions a drive controller looks for (unused on a highway).
    void start(float s, float lateral) {
        Vec3 pos, fwd;
        road_->frameAt(s, pos, fwd);
        GameObject& g = GameObject::create("StartPosition", root());
        g.setTag("StartPosition");
        // Lifted 5 cm, so the start lies above the road surface at 0.02 m.
        g.transform().setLocalPosition(road_->pointAt(s, lateral) + Vec3{0, 0.05f, 0});
        g.transform().setLocalRotation(Quat::lookRotation(fwd));
        GameObject& p = GameObject::create("PolicePositions", root());
        p.setTag("PolicePositions");
        // 30 m behind the start in the same lane. With the start at 60 m that is s = 30; a start
        // nearer than 30 m would pass a negative distance to pointAt.
        p.transform().setLocalPosition(road_->pointAt(s - 30, lateral));
    }

    /// A point `lateral` metres off the centre line at s, on the ground.
    Vec3 at(float s, float lateral) { return road_->pointAt(s, lateral); }

    const WorldPlan& plan() const { return plan_; }

private:
    // A reference, not a copy: the plan must outlive the kit. Both plans are function statics, so
    // they do.
    const WorldPlan& plan_;
    GameObject& root_;
    TrafficRoad* road_ = nullptr;
    std::vector<Vec3> points_;
};

// ---- the two worlds ----------------------------------------------------------------------------------------

const WorldPlan& coastalPlan() {
    static const WorldPlan plan{
        "CoastalHighway", "Coastal Highway", 2600, 330, 560, 22,
        // Lanes left to right: the fast lane on the left.
        {{-5.4f, 118}, {-1.8f, 104}, {1.8f, 92}, {5.4f, 80}},
        {TrafficCarKind::Sedan, TrafficCarKind::Sedan, TrafficCarKind::Hatchback, TrafficCarKind::Suv,
         TrafficCarKind::Suv, TrafficCarKind::Pickup, TrafficCarKind::Van, TrafficCarKind::BoxTruck},
        false};
    return plan;
}

// Each lane's speed is 6 lower than its counterpart on the coast, and more cars are allowed on a
// shorter loop. Sedan and Hatchback are listed twice among the nine kinds, so an even pick over
// the list meets them twice as often. The final `true` selects buildCity.
const WorldPlan& cityPlan() {
    static const WorldPlan plan{
        "CityExpressway", "City Expressway", 2200, 300, 520, 28,
        {{-5.4f, 112}, {-1.8f, 98}, {1.8f, 86}, {5.4f, 74}},
        {TrafficCarKind::Sedan, TrafficCarKind::Sedan, TrafficCarKind::Hatchback, TrafficCarKind::Hatchback,
         TrafficCarKind::Suv, TrafficCarKind::Van, TrafficCarKind::BoxTruck, TrafficCarKind::Bus, TrafficCarKind::Pickup},
        true};
    return plan;
}

// Lean, within 7 degrees either way, and turn come from `seed` alone, so a palm looks the same on
// every load. The materials are static and shared by all palms.
void palm(Transform& root, Vec3 base, float scale, int seed) {
    static auto trunk = material({0.45f, 0.34f, 0.22f, 1}, 0.1f);
    static auto leaf = material({0.16f, 0.45f, 0.18f, 1}, 0.15f);
    GameObject& g = GameObject::create("Palm", root);
    g.transform().setLocalPosition(base);
    float lean = (hash01(seed, 3, 5) - 0.5f) * 14;
    g.transform().setLocalEulerAngles({lean, hash01(seed, 1, 2) * 360, 0});
    float h = 7.5f * scale;
    part(&g.transform(), "Palm_Trunk", unitCylinder(), trunk, {0, h * 0.5f, 0}, {0.35f * scale, h, 0.35f * scale});
    // Six boxes 60 degrees apart, each centred on the trunk's top and reaching out on both sides.
    // Pitched by 22 degrees, opposite ones cross in a flat X. Every second one casts a shadow,
    // which halves that work.
    for (int k = 0; k < 6; ++k) {
        float a = static_cast<float>(k) * 60.0f;
        part(&g.transform(), "Palm_Leaf", unitBox(), leaf, {0, h, 0}, {0.5f * scale, 0.08f * scale, 4.2f * scale},
             {22, a, 0})
            .castShadows = k % 2 == 0;
    }
}

void buildCoastal(HighwayKit& w) {
    const WorldPlan& plan = w.plan();
    auto grass = material({1, 1, 1, 1}, 0.05f);
    grass->mainTexture = drive::grassTexture();
    w.ground(grass, 14);
    w.highway();

    // The sea beyond the right-hand straight and round the far curve: a beach, then water.
    const float beachX = plan.radius + kHalfRoad + 6;
    auto sand = material({1, 1, 1, 1}, 0.1f);
    sand->mainTexture = sandTexture();
    // The same length as the ground along z, so the beach ends where the land does.
    const float seaLength = plan.straight + 2 * plan.radius + 900;
    // From beachX to beachX + 70, which is 344.8 to 414.8 m on this plan. The sea's centre, beachX
    // + 70 + 700, puts its near edge exactly on the beach's far edge; change the beach's width and
    // that sum must follow.
    auto& beach = part(&w.root(), "Beach", Mesh::plane(70, seaLength, 4), sand, {beachX + 35, 0.03f, 0});
    beach.castShadows = false;
    beach.material().textureScale = {70 / 8.0f, seaLength / 8.0f};
    auto water = material({0.16f, 0.42f, 0.58f, 1}, 0.92f, 0.1f);
    water->mainTexture = drive::waterTexture();
    auto& sea = part(&w.root(), "Sea", Mesh::plane(1400, seaLength + 800, 8), water, {beachX + 70 + 700, 0.06f, 0});
    sea.castShadows = false;
    sea.material().textureScale = {1400 / 30.0f, (seaLength + 800) / 30.0f};
    // Palms along the beach, a few rocks in the surf.
    for (int i = 0; i < 80; ++i) {
        // One palm every 32.5 m, moved by up to 6 m. The shift is far smaller than the step, so
        // two palms never trade places or meet.
        float z = -plan.straight * 0.5f + plan.straight * static_cast<float>(i) / 80.0f + 6 * hash01(i, 1, 4);
        palm(w.root(), {beachX + 8 + 20 * hash01(i, 2, 4), 0, z}, 0.9f + 0.4f * hash01(i, 3, 4), i);
    }
    static auto rock = material({0.42f, 0.40f, 0.38f, 1}, 0.15f);
    for (int i = 0; i < 24; ++i) {
        float z = -plan.straight * 0.5f + plan.straight * hash01(i, 9, 1);
        float s = 3 + 6 * hash01(i, 8, 1);
        // Starts 80 m from beachX, 10 m past the waterline, and centred at y = 0 so that only the
        // upper half rises from the sea.
        part(&w.root(), "Rock", unitSphere(), rock, {beachX + 80 + 120 * hash01(i, 7, 1), 0, z}, {s * 1.6f, s, s * 1.3f});
    }

    // Cliffs and green hills on the other side and inside the loop.
    static auto cliff = material({0.55f, 0.48f, 0.40f, 1}, 0.1f);
    static auto hill = material({0.30f, 0.46f, 0.22f, 1}, 0.05f);
    for (int i = 0; i < 30; ++i) {
        // Steps of 100 m with boxes 110 m long: the overlap keeps the cliff unbroken although each
        // box is turned by up to 5 degrees. The row starts 200 m before the straight does.
        float z = -plan.straight * 0.5f - 200 + (plan.straight + 400) * static_cast<float>(i) / 30.0f;
        float h = 30 + 50 * hash01(i, 4, 2);
        part(&w.root(), "Cliff", unitBox(), cliff, {-plan.radius - kHalfRoad - 60 - 40 * hash01(i, 5, 2), h * 0.5f - 4, z},
             {60 + 40 * hash01(i, 6, 2), h, 110}, {0, 10 * (hash01(i, 7, 2) - 0.5f), 0});
    }
    for (int i = 0; i < 14; ++i) {
        float z = -plan.straight * 0.5f + plan.straight * (static_cast<float>(i) + 0.5f) / 14.0f;
        float r = 70 + 60 * hash01(i, 1, 6);
        part(&w.root(), "Hill", unitSphere(), hill, {-60 + 120 * hash01(i, 2, 6), -r * 0.55f, z}, {r * 2.6f, r, r * 2.2f})
            .castShadows = false;
    }
    // Bushes along the inside of the road.
    static auto bush = material({0.20f, 0.38f, 0.15f, 1}, 0.1f);
    for (int i = 0; i < 160; ++i) {
        // Placed by distance along the road, not by x and z, so the bushes follow the bends. They
        // stand about 45 m apart, 14.8 to 24.8 m left of the centre line, behind the lamp posts.
        float s = w.road().length() * static_cast<float>(i) / 160.0f + 7 * hash01(i, 4, 8);
        float sz = 1.6f + 2.0f * hash01(i, 5, 8);
        part(&w.root(), "Bush", unitSphere(), bush, w.at(s, -kHalfRoad - 6 - 10 * hash01(i, 6, 8)), {sz * 1.4f, sz, sz * 1.4f});
    }

    w.lamps(-kHalfRoad - 1.6f, 50, 10);
    // Lateral 1.8 is the middle of the third lane from the left, just right of the centre line.
    w.start(60, 1.8f);
}

void buildCity(HighwayKit& w) {
    const WorldPlan& plan = w.plan();
    auto pavement = material({1, 1, 1, 1}, 0.2f);
    pavement->mainTexture = drive::pavementTexture();
    w.ground(pavement, 16);
    w.highway();

    // Sound walls behind the barriers on the straights.
    static auto wallMat = material({0.42f, 0.50f, 0.55f, 1}, 0.3f, 0.2f);
    static auto glass = material({0.40f, 0.62f, 0.72f, 0.55f}, 0.8f);
    for (float side : {-1.0f, 1.0f})
        for (float z = -plan.straight * 0.5f + 20; z < plan.straight * 0.5f - 20; z += 40) {
            // On the outer side of both straights, 3 m beyond the road's edge: 311.8 m from the
            // middle. Each piece is 39.6 m long in a 40 m step, leaving narrow joints, and the
            // glass stands on the wall's top at 3.2 m.
            float x = side * (plan.radius + kHalfRoad + 3);
            part(&w.root(), "SoundWall", unitBox(), wallMat, {x, 1.6f, z + 20}, {0.4f, 3.2f, 39.6f});
            part(&w.root(), "SoundWall_Glass", unitBox(), glass, {x, 4.0f, z + 20}, {0.2f, 1.6f, 39.6f}).castShadows = false;
        }

    // Towers along both sides and inside the loop, taller towards the middle of the straights.
    int seed = 0;
    // Uses and then advances `seed`, so tint and facade depend on the order of the calls. An extra
    // tower added early on changes the look of the ones built after it.
    auto tower = [&](Vec3 base, float width, float depth, float height) {
        static const Color tints[] = {{0.86f, 0.87f, 0.90f, 1}, {0.62f, 0.70f, 0.80f, 1}, {0.80f, 0.74f, 0.66f, 1},
                                      {0.70f, 0.72f, 0.74f, 1}, {0.55f, 0.62f, 0.70f, 1}};
        // Times 4.99 rather than 5, so a hash of exactly 1 still gives index 4, the last of the
        // five tints.
        Color tint = tints[static_cast<std::size_t>(hash01(seed, 2, 3) * 4.99f)];
        auto m = material(tint, 0.35f);
        m->mainTexture = drive::facadeTexture(seed);
        m->textureScale = {1.0f / 12.0f, 1.0f / 12.0f};
        GameObject& g = GameObject::create("Tower", w.root());
        g.transform().setLocalPosition(base + Vec3{0, height * 0.5f, 0});
        auto& r = g.addComponent<MeshRenderer>();
        r.mesh = Mesh::box({width, height, depth});
        r.setSharedMaterial(m);
        Color dark{tint.r * 0.4f, tint.g * 0.4f, tint.b * 0.4f, 1};
        // Half the height plus half the slab's 0.8 m sets the roof right on top, with 0.3 m
        // overhanging on each side.
        part(&g.transform(), "Tower_Roof", unitBox(), material(dark, 0.2f), {0, height * 0.5f + 0.4f, 0},
             {width + 0.6f, 0.8f, depth + 0.6f});
        ++seed;
    };
    for (float side : {-1.0f, 1.0f})
        for (float z = -plan.straight * 0.5f - 150; z < plan.straight * 0.5f + 150; z += 55) {
            // 1 at the middle of the straight, falling to 0 at its ends. The min() holds it at 0
            // for towers up to 150 m beyond, where the height would otherwise be pulled down. At z
            // = 550 on the 2200 m straight it is 0.5.
            float mid = 1.0f - std::min(1.0f, std::fabs(z) / (plan.straight * 0.5f));
            // Between 25 and 45 m at the ends and at most 135 m in the middle. The hashes take z
            // as their input, so changing the step or the start gives a different skyline.
            float h = 25 + 90 * mid * hash01(static_cast<int>(z), side > 0 ? 1 : 2, 7) + 20 * hash01(static_cast<int>(z), 3, 7);
            float x = side * (plan.radius + kHalfRoad + 28 + 14 * hash01(static_cast<int>(z), 4, 7));
            tower({x + side * 15, 0, z}, 32, 40, h);
            // A second, taller row behind the first, left out wherever the hash is 0.4 or less so
            // that gaps remain.
            if (hash01(static_cast<int>(z), 5, 7) > 0.4f)
                tower({x + side * 70, 0, z + 10}, 36, 44, h * 1.4f + 30);
            // Inside the loop, behind the inner side of each straight.
            tower({side * (plan.radius - kHalfRoad - 45), 0, z + 20}, 34, 38, h * 0.8f + 10);
        }
    for (int i = 0; i < 18; ++i)
        tower({-120 + 240 * hash01(i, 1, 9), 0, -plan.straight * 0.4f + plan.straight * 0.8f * hash01(i, 2, 9)}, 40, 40,
              60 + 140 * hash01(i, 3, 9));

    // Overpasses across the road now and then: a deck on pillars outside the barriers.
    static auto deck = material({0.62f, 0.62f, 0.60f, 1}, 0.2f);
    static auto sign = material({0.05f, 0.35f, 0.18f, 1}, 0.3f, 0, {0.02f, 0.10f, 0.05f, 1});
    // Distances along the loop, chosen for this plan: each has to stay below its length of about
    // 6285 m.
    for (float s : {500.0f, 1400.0f, 3200.0f, 4300.0f, 5500.0f}) {
        Vec3 pos, fwd;
        w.road().frameAt(s, pos, fwd);
        float yaw = std::atan2(fwd.x, fwd.z) * mathf::Rad2Deg;
        Vec3 c = w.at(s, 0);
        // 31.6 m across the road and 12 m along it. The underside is at 7.5 m, and the pillars
        // reach 7.6 m so that they end inside the deck.
        part(&w.root(), "Overpass", unitBox(), deck, c + Vec3{0, 8.2f, 0}, {2 * kHalfRoad + 14, 1.4f, 12}, {0, yaw, 0});
        for (float side : {-1.0f, 1.0f})
            part(&w.root(), "Overpass_Pillar", unitBox(), deck, w.at(s, side * (kHalfRoad + 4)) + Vec3{0, 3.8f, 0},
                 {2.4f, 7.6f, 3}, {0, yaw, 0});
        // 6.2 m back along the road puts the sign 0.2 m in front of the deck's near face, towards
        // oncoming drivers. Its lower edge hangs at 5.75 m.
        part(&w.root(), "Overpass_Sign", unitBox(), sign, w.at(s - 6.2f, 2.5f) + Vec3{0, 6.7f, 0}, {6, 1.9f, 0.15f},
             {0, yaw, 0})
            .castShadows = false;
    }

    w.lamps(-kHalfRoad - 1.6f, 40, 0);
    // Offset by half the spacing from the left row, so lamps alternate between the sides every 20
    // m.
    w.lamps(kHalfRoad + 1.6f, 40, 20);
    w.start(60, 1.8f);
}

// ---- HUD ---------------------------------------------------------------------------------------------------

/// The score display, the near-miss bonus, the crash banner and the results card, on a canvas
/// over the drive's HUD; wired into the run.
void buildTrafficHud(OneWayMode& mode, GameMenuManager* menu) {
    // Only builds the widgets and hands them to `mode`; texts created empty here are left for the
    // run to fill in.
    Canvas& canvas = look::canvas("Traffic_UI", 12);
    Transform& root = canvas.transform();

    Image& panel = look::panel(root, "Score_Panel", look::card, {0.5f, 1}, {0, -18}, {300, 78}, 16);
    panel.outlineWidth = 1.5f;
    panel.outlineColor = {look::amber.r, look::amber.g, look::amber.b, 0.5f};
    Transform& p = panel.transform();
    look::text(p, "Score_Label", "SCORE", 13, {0, 1}, {16, -8}, {100, 18}, TextAnchor::MiddleLeft, true, look::amber);
    mode.scoreText = look::text(p, "Score_Text", "0", 34, {0.5f, 1}, {0, -22}, {280, 40}, TextAnchor::MiddleCenter, true);
    mode.multiplierText =
        look::text(p, "Score_Multiplier", "", 15, {1, 1}, {-14, -8}, {170, 18}, TextAnchor::MiddleRight, true, look::teal);
    mode.distanceText =
        look::text(p, "Score_Distance", "", 13, {1, 0}, {-14, 6}, {120, 16}, TextAnchor::MiddleRight, false, look::mutedText);

    Text& bonus = look::text(root, "NearMiss_Text", "", 40, {0.5f, 0.5f}, {0, 170}, {700, 60}, TextAnchor::MiddleCenter,
                             true, look::amber);
    bonus.outlineWidth = 3;
    bonus.outlineColor = {0.02f, 0.04f, 0.08f, 0.9f};
    // The text box is 700 units wide and would otherwise catch clicks meant for what lies beneath
    // it.
    bonus.raycastTarget = false;
    mode.bonusText = bonus;

    Text& crash = look::text(root, "Crash_Banner", "CRASH!", 96, {0.5f, 0.5f}, {0, 120}, {800, 130},
                             TextAnchor::MiddleCenter, true, {1.0f, 0.25f, 0.2f, 1});
    crash.outlineWidth = 4;
    crash.outlineColor = {0.05f, 0.0f, 0.0f, 0.95f};
    crash.raycastTarget = false;
    mode.crashBanner = crash.gameObject();

    // The results card.
    Image& dim = look::panel(root, "Results", {0.0f, 0.02f, 0.05f, 0.66f}, {0.5f, 0.5f}, {}, {1280, 720}, 0, true);
    // Replaces the 1280 by 720 size given above, so the dimming fills the canvas whatever its
    // shape.
    dim.rectTransform()->stretch(0);
    Image& card = look::panel(dim.transform(), "Results_Card", look::card, {0.5f, 0.5f}, {}, {560, 520}, 24);
    card.outlineWidth = 1.5f;
    card.outlineColor = {look::amber.r, look::amber.g, look::amber.b, 0.5f};
    Transform& c = card.transform();
    look::text(c, "Results_Title", "RUN OVER", 40, {0.5f, 1}, {0, -26}, {500, 52}, TextAnchor::MiddleCenter, true);
    look::text(c, "Results_ScoreLabel", "SCORE", 16, {0.5f, 1}, {0, -92}, {300, 22}, TextAnchor::MiddleCenter, true,
               look::teal);
    mode.resultScore =
        look::text(c, "Results_Score", "", 64, {0.5f, 1}, {0, -120}, {500, 76}, TextAnchor::MiddleCenter, true, look::amber);
    mode.resultBest = look::text(c, "Results_Best", "", 24, {0.5f, 1}, {0, -200}, {500, 32}, TextAnchor::MiddleCenter, true);
    mode.resultMoney =
        look::text(c, "Results_Money", "", 28, {0.5f, 1}, {0, -240}, {500, 36}, TextAnchor::MiddleCenter, true, look::teal);
    mode.resultDetail = look::text(c, "Results_Detail", "", 18, {0.5f, 1}, {0, -282}, {500, 26}, TextAnchor::MiddleCenter,
                                   false, look::mutedText);
    Button& restart = look::button(c, Controls::RestartButton, "DRIVE AGAIN", look::ButtonStyle::Primary, {0.5f, 0}, {0, 132},
                                   {380, 72}, 28);
    Button& garage = look::button(c, Controls::BackToGarage, "GARAGE", look::ButtonStyle::Secondary, {0.5f, 0}, {0, 50},
                                  {380, 68}, 24);
    // The two escapes are the UTF-8 bytes of a middle dot. A space must follow them, since a hex
    // digit there would be read as part of the escape. The wording repeats the key bindings below
    // and has to change with them.
    look::text(c, "Results_Keys", "Enter  drive again  \xC2\xB7  Backspace  garage", 14, {0.5f, 0}, {0, 18}, {500, 20},
               TextAnchor::MiddleCenter, false, look::mutedText);
    // Keys and gamepad are routed to the same two buttons the pointer uses, so each action has a
    // single path.
    dim.gameObject()
        .addComponent<KeyShortcuts>()
        .press({Key::Enter, Key::Space}, {GamepadButton::A}, restart.gameObject())
        .press({Key::Backspace, Key::Escape}, {GamepadButton::B}, garage.gameObject());
    // The dimmed backdrop, not the card: the card is its child, so showing or hiding this object
    // handles both.
    mode.resultsCard = dim.gameObject();
    mode.scorePanel = panel.gameObject();
    // Without a menu, drivingPanel is left as it was.
    if (menu) mode.drivingPanel = menu->uiPanel;
}

// ---- scene -----------------------------------------------------------------------------------------------------

void buildTrafficScene(const WorldPlan& plan) {
    // The kit comes first because everything else stands on its road, and the start position
    // exists before the drive rig is built. The HUD comes last, as it needs both the run and the
    // rig's menu.
    HighwayKit w(plan);
    w.sky();
    if (plan.city) buildCity(w);
    else buildCoastal(w);

    GameObject& gameplay = GameObject::create("TrafficGameplay", w.root());
    auto& handler = gameplay.addComponent<TrafficGameplayHandler>();
    // Nearer than the daytime 560 or 520 m.
    handler.nightFogEnd = 330;
    auto& traffic = gameplay.addComponent<TrafficManager>();
    traffic.road = Ref<TrafficRoad>(w.road());
    traffic.maxCars = plan.maxCars;
    traffic.kinds = plan.kinds;
    traffic.viewDistance = plan.fogEnd;
    // Cars are added beyond the end of the fog, where their sudden appearance can't be seen. The
    // three distances must keep their order: on the coast they are 580, 820 and 980 m, so a car
    // added at the far limit isn't already past the one for removal.
    traffic.spawnAheadMin = plan.fogEnd + 20;
    traffic.spawnAheadMax = plan.fogEnd + 260;
    traffic.removeAhead = plan.fogEnd + 420;
    traffic.prefillSpacing = 110;
    traffic.carLayer = drive::kCarLayer;
    // Subscribed while the scene is being built, so the cars made later get their position
    // component and shadow here. The shadow follows the car's box with a small margin; a car
    // without a box keeps the default size.
    traffic.carCreated.subscribe([](GameObject& car) {
        car.addComponent<TrafficCarPosition>();
        auto& shadow = car.addComponent<BlobShadow>();
        if (auto* box = car.getComponent<BoxCollider>()) shadow.size = {box->size().x * 1.2f, box->size().z * 1.08f};
        shadow.groundOffset = TrafficCarPosition::height;
        shadow.opacity = 0.65f;
    });

    drive::DriveRig rig = drive::buildDriveRig(plan.title);
    GameObject& loaderObj = GameObject::create("TrafficSceneLoader");
    auto& loader = loaderObj.addComponent<TrafficSceneLoader>();
    loader.loaderSlider = Ref<Slider>(rig.loaderBar);
    loader.loaderMessage = Ref<Text>(rig.loaderMessage);

    GameObject& modeObj = GameObject::create("OneWayMode");
    auto& mode = modeObj.addComponent<OneWayMode>();
    mode.traffic = Ref<TrafficManager>(traffic);
    mode.handler = Ref<TrafficGameplayHandler>(handler);
    buildTrafficHud(mode, rig.menu);
}

}  // namespace

// ---- registration -------------------------------------------------------------------------------------------------

const std::vector<TrafficWorld>& trafficWorlds() {
    // The first string of each entry must match a scene name given to registerScene below; a new
    // world needs an entry here, a plan and a registration.
    static const std::vector<TrafficWorld> worlds = {
        {"CoastalHighway", "Coastal Highway", "Sea, sun and long sweeping bends"},
        {"CityExpressway", "City Expressway", "Towers, overpasses, heavy traffic"},
    };
    return worlds;
}

void registerTrafficWorlds() {
    SceneDef coastal;
    // Registering only stores this function; the world is built when it runs.
    coastal.build = [] { buildTrafficScene(coastalPlan()); };
    coastal.minimumFrames = 20;
    SceneManager::registerScene("CoastalHighway", std::move(coastal));
    SceneDef city;
    city.build = [] { buildTrafficScene(cityPlan()); };
    city.minimumFrames = 20;
    SceneManager::registerScene("CityExpressway", std::move(city));
}

}  // namespace content::traffic
