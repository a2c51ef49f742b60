// The free-drive worlds, loaded additively into the drive scene.
//
// Every world has: the ground (and roads and ramps) on the ground layer, buildings, ramps for stunts,
// contract positions (from the data asset ContractsDataScript), a "StartPosition" holder (tagged, with a StartPosition component listing two networked start
// points), a "PolicePositions" holder with four ordered children, "RepairPoint"s spread over
// the map, walls at its edges, and its own light and sky (set back to the defaults when it goes).
//
// Sections: world kit | ModernCity | SanFrancisco | registration
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "content/contracts_content.h"
#include "content/drive_content.h"
#include "content/drive_parts.h"
#include "drive/StartPosition.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace content::drive {

using namespace engine;

namespace {

// ---- world kit ---------------------------------------------------------------------------------------

/// Puts the sky and the light back when the world goes, so the next scene starts from the
/// defaults.
class WorldLighting : public Component {
public:
    void onDestroy() override { RenderSettings::resetToDefaults(); }
};

/// Builds the pieces of a world under one root object.
class WorldKit {
public:
    explicit WorldKit(const std::string& name) : root_(GameObject::create(name)) {
        nameLayers();
        root_.addComponent<WorldLighting>();
    }

    Transform& root() { return root_.transform(); }

    void sun(float hourOfDay, float fogEnd) {
        GameObject& sunObj = GameObject::create("Sun", root());
        Light& l = sunObj.addComponent<Light>();
        l.type = LightType::Directional;
        l.shadows = LightShadows::Soft;
        RenderSettings::environment() = RenderSettings::Environment{};
        RenderSettings::environment().fogEndDistance = fogEnd;
        RenderSettings::environment().fogStartDistance = fogEnd * 0.25f;
        RenderSettings::setTimeOfDay(hourOfDay);
    }

    /// A flat, solid slab of ground whose top is at `topY`, rendered with `mat`.
    GameObject& groundSlab(const std::string& name, Vec3 center, Vec2 size, float topY,
                           const std::shared_ptr<Material>& mat, float tile) {
        GameObject& g = GameObject::create(name, root());
        g.setLayer(kGroundLayer);
        g.transform().setLocalPosition({center.x, topY - 0.5f, center.z});
        g.addComponent<BoxCollider>().setSize({size.x, 1.0f, size.y});
        auto m = mat->clone();
        m->textureScale = {size.x / tile, size.y / tile};
        auto& r = part(&g.transform(), name + "_Surface", Mesh::plane(size.x, size.y, 4), m, {0, 0.5f, 0});
        r.castShadows = false;
        return g;
    }

    /// A road surface (drawn only; the ground under it carries the car), `length` along its
    /// heading `yaw` (0: along +z), its centre at `center` (y: the surface height).
    void road(Vec3 center, float width, float length, float yaw) {
        static auto mat = [] {
            auto m = material({1, 1, 1, 1}, 0.3f);
            m->mainTexture = roadTexture();
            return m;
        }();
        auto m = mat->clone();
        m->textureScale = {1, length / 16.0f};
        auto& r = part(&root(), "Road", Mesh::plane(width, length, 1), m, center + Vec3{0, 0.02f, 0}, {1, 1, 1}, {0, yaw, 0});
        r.castShadows = false;
    }

    /// A plain asphalt square where roads cross.
    void crossing(Vec3 center, float size) { asphaltCrossing(root(), center, size); }

    /// A building: a solid block standing on `base` (y: its foot).
    GameObject& building(Vec3 base, Vec3 size, float yaw, Color tint, int seed) {
        GameObject& g = GameObject::create("Building", root());
        g.transform().setLocalPosition(base + Vec3{0, size.y * 0.5f, 0});
        g.transform().setLocalEulerAngles({0, yaw, 0});
        g.addComponent<BoxCollider>().setSize(size);
        auto m = material(tint, 0.25f);
        m->mainTexture = facadeTexture(seed);
        m->textureScale = {1.0f / 12.0f, 1.0f / 12.0f};
        auto& r = g.addComponent<MeshRenderer>();
        r.mesh = Mesh::box(size);
        r.setSharedMaterial(m);
        // A roof edge and a roof box in a darker tone.
        Color dark{tint.r * 0.45f, tint.g * 0.45f, tint.b * 0.45f, 1};
        part(&g.transform(), "Roof", unitBox(), material(dark, 0.2f), {0, size.y * 0.5f + 0.3f, 0},
             {size.x + 0.4f, 0.6f, size.z + 0.4f});
        if (size.y > 20)
            part(&g.transform(), "Roof_Box", unitBox(), material({0.55f, 0.56f, 0.58f, 1}, 0.4f, 0.3f),
                 {size.x * 0.15f, size.y * 0.5f + 1.6f, -size.z * 0.1f}, {size.x * 0.3f, 2.0f, size.z * 0.3f});
        return g;
    }

    /// A ramp of `size` (width, height, length) rising along its heading `yaw`, its low end's
    /// centre at `foot`; on the ground layer, striped.
    void ramp(Vec3 foot, Vec3 size, float yaw, const std::string& name = "Ramp") {
        GameObject& g = stripedRamp(root(), foot, size, yaw, name);
        const float hz = size.z * 0.5f;
        // Chevrons on the approach so the ramp reads from afar.
        static auto arrow = material({1.0f, 0.85f, 0.1f, 1}, 0.3f, 0, {0.35f, 0.28f, 0.02f, 1});
        for (int i = 1; i <= 2; ++i) {
            Vec3 p{0, 0.03f, -hz - 3.0f * static_cast<float>(i)};
            part(&g.transform(), "Ramp_Arrow", unitBox(), arrow, p, {size.x * 0.5f, 0.02f, 0.5f}).castShadows = false;
        }
    }

    /// A solid wall (barrier) of `size` centred at `center`, drawn as concrete with a stripe.
    void wall(Vec3 center, Vec3 size, float yaw = 0) {
        GameObject& g = GameObject::create("Wall", root());
        g.setTag("barrier");
        g.transform().setLocalPosition(center);
        g.transform().setLocalEulerAngles({0, yaw, 0});
        g.addComponent<BoxCollider>().setSize(size);
        static auto concrete = material({0.72f, 0.71f, 0.68f, 1}, 0.15f);
        static auto band = material({0.95f, 0.42f, 0.08f, 1}, 0.3f, 0, {0.25f, 0.1f, 0.02f, 1});
        auto& r = g.addComponent<MeshRenderer>();
        r.mesh = Mesh::box(size);
        r.setSharedMaterial(concrete);
        part(&g.transform(), "Wall_Band", unitBox(), band, {0, size.y * 0.2f, 0},
             {size.x + 0.02f, size.y * 0.18f, size.z + 0.02f});
    }

    void tree(Vec3 base, float scale, int seed) {
        static auto leaves = material({0.20f, 0.42f, 0.17f, 1}, 0.1f);
        static auto leaves2 = material({0.30f, 0.50f, 0.20f, 1}, 0.1f);
        colliderTree(root(), base, scale, seed % 2 ? leaves : leaves2, {0, 4.0f, 0}, {3.6f, 3.4f, 3.6f});
    }

    void lamp(Vec3 base, float yaw) {
        static auto pole = material({0.30f, 0.32f, 0.35f, 1}, 0.5f, 0.6f);
        static auto glass = material({1.0f, 0.93f, 0.75f, 1}, 0.6f, 0, {0.5f, 0.45f, 0.3f, 1});
        GameObject& g = GameObject::create("Lamp", root());
        g.transform().setLocalPosition(base);
        g.transform().setLocalEulerAngles({0, yaw, 0});
        part(&g.transform(), "Lamp_Pole", unitCylinder(), pole, {0, 3.5f, 0}, {0.16f, 7.0f, 0.16f});
        part(&g.transform(), "Lamp_Arm", unitBox(), pole, {0, 7.0f, 0.7f}, {0.12f, 0.1f, 1.5f});
        part(&g.transform(), "Lamp_Head", unitBox(), glass, {0, 6.9f, 1.3f}, {0.35f, 0.1f, 0.6f}).castShadows = false;
    }

    void cone(Vec3 base) {
        static auto orange = material({1.0f, 0.38f, 0.05f, 1}, 0.4f);
        static auto white = material({0.95f, 0.95f, 0.95f, 1}, 0.4f);
        GameObject& g = GameObject::create("Cone", root());
        g.transform().setLocalPosition(base);
        part(&g.transform(), "Cone_Body", unitCylinder(), orange, {0, 0.35f, 0}, {0.3f, 0.7f, 0.3f});
        part(&g.transform(), "Cone_Band", unitCylinder(), white, {0, 0.45f, 0}, {0.32f, 0.1f, 0.32f});
        part(&g.transform(), "Cone_Base", unitBox(), orange, {0, 0.03f, 0}, {0.5f, 0.06f, 0.5f});
    }

    /// The free-drive start (this object's pose) and the two networked start points beside it.
    void startPosition(Vec3 at, float yaw) {
        GameObject& g = GameObject::create("StartPosition", root());
        g.setTag("StartPosition");
        g.transform().setLocalPosition(at);
        g.transform().setLocalEulerAngles({0, yaw, 0});
        auto& holder = g.addComponent<StartPosition>();
        for (float x : {-3.5f, 3.5f}) {
            GameObject& p = GameObject::create("Start_Point", g.transform());
            p.transform().setLocalPosition({x, 0, 0});
            holder.startPositions.push_back(Ref<GameObject>(p));
        }
        cameraStartPosition(g.transform());
        // A painted start line.
        static auto paint = material({0.95f, 0.95f, 0.95f, 1}, 0.3f);
        part(&g.transform(), "Start_Line", unitBox(), paint, {0, 0.0f, 3.2f}, {12, 0.02f, 0.5f}).castShadows = false;
    }

    /// The fly-in of networked starts: from high behind the start, down through three
    /// waypoints (the children) to the start.
    void cameraStartPosition(const Transform& start) {
        auto at = [&start](Vec3 local) { return start.position() + start.rotation() * local; };
        GameObject& fly = GameObject::create("CameraStartPosition", root());
        fly.setTag("CameraStartPosition");
        fly.transform().setPosition(at({60, 45, -110}));
        for (Vec3 local : {Vec3{35, 28, -70}, Vec3{12, 14, -38}, Vec3{0, 6, -16}}) {
            GameObject& p = GameObject::create("Camera_Waypoint", fly.transform());
            p.transform().setPosition(at(local));
        }
    }

    /// Police spawn points: four, in order, behind `at` along its heading.
    void policePositions(Vec3 at, float yaw) {
        GameObject& g = GameObject::create("PolicePositions", root());
        g.setTag("PolicePositions");
        g.transform().setLocalPosition(at);
        g.transform().setLocalEulerAngles({0, yaw, 0});
        const Vec3 spots[4] = {{-3, 0, 0}, {3, 0, 0}, {-3, 0, -9}, {3, 0, -9}};
        for (int i = 0; i < 4; ++i) {
            GameObject& p = GameObject::create("Police_Point_" + std::to_string(i), g.transform());
            p.transform().setLocalPosition(spots[i]);
        }
    }

    /// A recovery point: a glowing green pad with a sign; the refresh button's second press
    /// brings the car to the nearest one.
    void repairPoint(Vec3 at) {
        static auto pad = material({0.10f, 0.75f, 0.35f, 1}, 0.4f, 0, {0.05f, 0.45f, 0.18f, 1});
        static auto post = material({0.85f, 0.88f, 0.9f, 1}, 0.5f, 0.3f);
        GameObject& g = GameObject::create("RepairPoint", root());
        g.setTag("RepairPoint");
        g.transform().setLocalPosition(at);
        part(&g.transform(), "Repair_Pad", unitCylinder(), pad, {0, 0.03f, 0}, {5.0f, 0.04f, 5.0f}).castShadows = false;
        part(&g.transform(), "Repair_Post", unitCylinder(), post, {3.2f, 1.5f, 0}, {0.14f, 3.0f, 0.14f});
        part(&g.transform(), "Repair_Sign", unitBox(), pad, {3.2f, 3.2f, 0}, {0.1f, 0.9f, 0.9f});
    }

private:
    GameObject& root_;
};

// ---- ModernCity ------------------------------------------------------------------------------------

constexpr float kBlock = 80.0f;      ///< road spacing, metres
constexpr float kRoadWidth = 14.0f;
constexpr int kGrid = 2;             ///< roads at -2..2 blocks from the centre
constexpr float kCityEdge = 190.0f;  ///< walls, metres from the centre

Color facadeTint(int i, int j) {
    static const Color tints[] = {{0.85f, 0.86f, 0.90f, 1}, {0.78f, 0.72f, 0.64f, 1}, {0.62f, 0.70f, 0.78f, 1},
                                  {0.90f, 0.84f, 0.74f, 1}, {0.70f, 0.74f, 0.72f, 1}, {0.82f, 0.66f, 0.58f, 1}};
    return tints[static_cast<std::size_t>(hash01(i, j, 77) * 5.99f)];
}

/// The paved ground and the grid of avenues and streets with their crossings.
void buildCityStreets(WorldKit& w) {
    auto pavement = material({1, 1, 1, 1}, 0.2f);
    pavement->mainTexture = pavementTexture();
    w.groundSlab("Ground", {0, 0, 0}, {2 * kCityEdge + 40, 2 * kCityEdge + 40}, 0.0f, pavement, 16.0f);

    const float span = 2 * kGrid * kBlock + kRoadWidth;
    for (int i = -kGrid; i <= kGrid; ++i) {
        float c = static_cast<float>(i) * kBlock;
        w.road({c, 0, 0}, kRoadWidth, span, 0);
        w.road({0, 0, c}, kRoadWidth, span, 90);
    }
    for (int i = -kGrid; i <= kGrid; ++i)
        for (int j = -kGrid; j <= kGrid; ++j) w.crossing({static_cast<float>(i) * kBlock, 0.001f, static_cast<float>(j) * kBlock}, kRoadWidth);
}

/// The blocks between the roads: buildings, taller towards the centre, and a park; one block
/// is left open for the stunt plaza.
void buildCityBlocks(WorldKit& w) {
    // Block (bi, bj) lies between roads bi and bi+1 (x) and bj and bj+1 (z).
    auto grass = material({1, 1, 1, 1}, 0.05f);
    grass->mainTexture = grassTexture();
    const float inner = kBlock - kRoadWidth;
    for (int bi = -kGrid; bi < kGrid; ++bi)
        for (int bj = -kGrid; bj < kGrid; ++bj) {
            Vec3 c{(static_cast<float>(bi) + 0.5f) * kBlock, 0, (static_cast<float>(bj) + 0.5f) * kBlock};
            bool plaza = bi == 0 && bj == -2;  // east of the start avenue, by the start
            bool park = bi == -1 && bj == 0;
            if (plaza) continue;
            if (park) {
                auto& lawn = part(&w.root(), "Park_Lawn", Mesh::plane(inner - 4, inner - 4, 1), grass, c + Vec3{0, 0.02f, 0});
                auto m = grass->clone();
                m->textureScale = {8, 8};
                lawn.setSharedMaterial(m);
                lawn.castShadows = false;
                for (int k = 0; k < 10; ++k) {
                    float a = static_cast<float>(k) / 10.0f * 6.2831853f;
                    w.tree(c + Vec3{std::cos(a) * 20.0f, 0, std::sin(a) * 20.0f}, 0.9f + 0.4f * hash01(k, bi, 3), k);
                }
                // A kicker across the park's path.
                w.ramp(c + Vec3{-6, 0, -12}, {6, 1.2f, 6}, 0);
                continue;
            }
            // Two to four buildings per block, taller towards the centre.
            float centre = 1.0f - std::min(1.0f, c.length() / 200.0f);
            int n = 2 + static_cast<int>(hash01(bi, bj, 5) * 2.99f);
            for (int k = 0; k < n; ++k) {
                float half = inner * 0.5f - 3.0f;
                float fx = n > 2 ? (k % 2 ? 0.5f : -0.5f) : (k ? 0.5f : -0.5f);
                float fz = n > 2 ? (k < 2 ? -0.5f : 0.5f) : 0.0f;
                float width = (n > 2 ? half : half) * 0.9f;
                float depth = n > 2 ? half * 0.9f : inner - 8.0f;
                float height = 12.0f + 55.0f * centre * hash01(bi * 7 + k, bj, 9) + 10.0f * hash01(k, bj, 4);
                Vec3 base = c + Vec3{fx * half, 0, fz * half};
                w.building(base, {width, height, depth}, 0, facadeTint(bi * 3 + k, bj), bi + bj + k);
            }
        }
}

/// The stunt plaza: a kicker line, the big launch ramp with its landing, cones.
void buildStuntPlaza(WorldKit& w) {
    Vec3 c{0.5f * kBlock, 0, -1.5f * kBlock};
    w.ramp(c + Vec3{-18, 0, -25}, {7, 1.6f, 8}, 0, "Plaza_Kicker");
    w.ramp(c + Vec3{0, 0, -28}, {9, 4.0f, 16}, 0, "Launch_Ramp");
    w.ramp(c + Vec3{0, 0, 28}, {9, 3.0f, 14}, 180, "Landing_Ramp");
    w.ramp(c + Vec3{18, 0, 10}, {7, 1.6f, 8}, 180, "Plaza_Kicker");
    for (int k = 0; k < 12; ++k) {
        float a = static_cast<float>(k) / 12.0f * 6.2831853f;
        w.cone(c + Vec3{std::cos(a) * 9.0f + 20.0f, 0, std::sin(a) * 9.0f + 18.0f});
    }
}

/// Kickers along the avenues and streets, facing the way the traffic would go, and the gap
/// jump on the east avenue.
void buildCityKickers(WorldKit& w) {
    w.ramp({0, 0, -100}, {7, 1.8f, 8}, 0, "Start_Kicker");  // 50 m ahead of the start
    w.ramp({-kBlock, 0, -30}, {7, 1.6f, 8}, 0);
    w.ramp({kBlock, 0, 40}, {7, 1.6f, 8}, 180);
    w.ramp({-30, 0, kBlock}, {7, 1.6f, 8}, 90);
    w.ramp({40, 0, -kBlock}, {7, 1.6f, 8}, 270);
    // The gap jump on the east avenue: up, over 18 m, down.
    w.ramp({2 * kBlock, 0, -40}, {9, 3.0f, 12}, 0, "Gap_Ramp");
    w.ramp({2 * kBlock, 0, 6}, {9, 3.0f, 12}, 180, "Gap_Landing");
}

/// Lamps along the start avenue.
void buildAvenueLamps(WorldKit& w) {
    for (int k = -4; k <= 4; ++k) {
        float z = static_cast<float>(k) * 40.0f + 20.0f;
        w.lamp({-kRoadWidth * 0.5f - 1.0f, 0, z}, 90);
        w.lamp({kRoadWidth * 0.5f + 1.0f, 0, z}, -90);
    }
}

/// The city's edge: walls, and towers beyond them for a skyline.
void buildCityEdge(WorldKit& w) {
    const float e = kCityEdge;
    w.wall({0, 0.9f, e}, {2 * e, 1.8f, 1.0f});
    w.wall({0, 0.9f, -e}, {2 * e, 1.8f, 1.0f});
    w.wall({e, 0.9f, 0}, {1.0f, 1.8f, 2 * e});
    w.wall({-e, 0.9f, 0}, {1.0f, 1.8f, 2 * e});
    for (int k = 0; k < 28; ++k) {
        float a = static_cast<float>(k) / 28.0f * 6.2831853f;
        float r = 250.0f + 60.0f * hash01(k, 1, 2);
        float h = 30.0f + 70.0f * hash01(k, 2, 3);
        float s = 24.0f + 16.0f * hash01(k, 3, 4);
        w.building({std::cos(a) * r, 0, std::sin(a) * r}, {s, h, s}, -a * mathf::Rad2Deg, facadeTint(k, 9), k);
    }
}

/// Where the drive starts, where the police start, and the repair points.
void placeCityPoints(WorldKit& w) {
    w.startPosition({0, 0.05f, -150}, 0);
    w.policePositions({0, 0.05f, -170}, 0);
    for (Vec3 p : {Vec3{0, 0, -120}, Vec3{kBlock, 0, 0}, Vec3{-kBlock, 0, kBlock}, Vec3{2 * kBlock, 0, -2 * kBlock},
                   Vec3{-2 * kBlock, 0, 2 * kBlock}, Vec3{0, 0, 2 * kBlock}, Vec3{-2 * kBlock, 0, -kBlock},
                   Vec3{2 * kBlock, 0, kBlock}, Vec3{0.5f * kBlock, 0, -1.5f * kBlock + 40}})
        w.repairPoint(p);
}

void buildModernCity() {
    WorldKit w("ModernCity_World");
    w.sun(14.6f, 600.0f);
    buildCityStreets(w);
    buildCityBlocks(w);
    buildStuntPlaza(w);
    buildCityKickers(w);
    buildAvenueLamps(w);
    buildCityEdge(w);
    placeCityPoints(w);
    // Merge the scenery first: the contract zones show and hide, so they stay out of the batches.
    combineStaticMeshes(w.root());
    placeContractPositions(w.root(), "ModernCity");
}

// ---- SanFrancisco -------------------------------------------------------------------------------------

/// The height profile north of the bay: terraces (flat blocks with crossing streets) joined
/// by steep climbs, so a car going up or down fast leaves the ground at each crest.
struct Profile {
    std::vector<float> z, y;  ///< breakpoints, metres
    float at(float q) const {
        if (q <= z.front()) return y.front();
        for (std::size_t i = 1; i < z.size(); ++i)
            if (q <= z[i]) return y[i - 1] + (y[i] - y[i - 1]) * (q - z[i - 1]) / (z[i] - z[i - 1]);
        return y.back();
    }
};

Profile sanFranciscoProfile() {
    Profile p;
    // Waterfront flat, then climb 30 m / flat 40 m blocks, each climb steeper than the last.
    p.z = {-45, 20, 50, 90, 120, 160, 190, 230, 258, 330};
    p.y = {0, 0, 6, 6, 13, 13, 21, 21, 28, 28};
    return p;
}

constexpr float kSfHalfWidth = 200.0f;
constexpr float kSfNorth = 330.0f;
constexpr float kSfSeawall = -45.0f;

/// The hills as one surface: a ribbon across x following the profile, on the ground layer.
void sanFranciscoTerrain(WorldKit& w, const Profile& p) {
    std::vector<Vec3> verts;
    std::vector<int> tris;
    auto mesh = std::make_shared<Mesh>();
    for (std::size_t i = 0; i < p.z.size(); ++i)
        for (float x : {-kSfHalfWidth - 20, kSfHalfWidth + 20}) {
            verts.push_back({x, p.y[i], p.z[i]});
            mesh->vertices.push_back({{x, p.y[i], p.z[i]}, {0, 1, 0}, {x / 8.0f, p.z[i] / 8.0f}});
        }
    for (int i = 0; i + 1 < static_cast<int>(p.z.size()); ++i) {
        int a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
        // Front faces wind clockwise seen from above (this frame is left-handed).
        for (int v : {a, c, d, a, d, b}) {
            tris.push_back(v);
            mesh->indices.push_back(static_cast<std::uint32_t>(v));
        }
    }
    mesh->recalculateNormals();
    mesh->recalculateBounds();
    mesh->markChanged();
    GameObject& g = GameObject::create("Hills", w.root());
    g.setLayer(kGroundLayer);
    auto& col = g.addComponent<MeshCollider>();
    col.setMesh(verts, tris);
    auto m = material({0.92f, 0.92f, 0.9f, 1}, 0.15f);
    m->mainTexture = pavementTexture();
    m->textureScale = {0.5f, 0.5f};
    auto& r = g.addComponent<MeshRenderer>();
    r.mesh = mesh;
    r.setSharedMaterial(m);
    r.castShadows = false;
}

/// A road running north over the hills at `x`, as a strip that follows the profile.
void sanFranciscoHillRoad(WorldKit& w, const Profile& p, float x) {
    auto mesh = std::make_shared<Mesh>();
    float along = 0;
    for (std::size_t i = 0; i < p.z.size(); ++i) {
        if (i > 0) along += std::hypot(p.z[i] - p.z[i - 1], p.y[i] - p.y[i - 1]);
        float zz = std::max(p.z[i], kSfSeawall + 5.0f);
        for (float side : {-0.5f, 0.5f})
            mesh->vertices.push_back({{x + side * kRoadWidth, p.at(zz) + 0.04f, zz}, {0, 1, 0}, {side + 0.5f, along / 16.0f}});
    }
    for (std::uint32_t i = 0; i + 1 < static_cast<std::uint32_t>(p.z.size()); ++i) {
        std::uint32_t a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
        for (std::uint32_t v : {a, c, d, a, d, b}) mesh->indices.push_back(v);
    }
    mesh->recalculateNormals();
    mesh->recalculateBounds();
    mesh->markChanged();
    auto m = material({1, 1, 1, 1}, 0.3f);
    m->mainTexture = roadTexture();
    auto& r = part(&w.root(), "Hill_Road", mesh, m, {});
    r.castShadows = false;
}

/// A painted wooden house: a box with a gable roof and a bay window.
void victorian(WorldKit& w, Vec3 base, Vec3 size, float yaw, int seed) {
    static const Color paints[] = {{0.93f, 0.78f, 0.55f, 1}, {0.62f, 0.78f, 0.80f, 1}, {0.90f, 0.62f, 0.60f, 1},
                                   {0.70f, 0.82f, 0.62f, 1}, {0.95f, 0.90f, 0.80f, 1}, {0.72f, 0.66f, 0.86f, 1}};
    Color paint = paints[static_cast<std::size_t>(hash01(seed, 3, 11) * 5.99f)];
    GameObject* house = &w.building(base, size, yaw, paint, seed);
    static auto roofMat = material({0.30f, 0.22f, 0.20f, 1}, 0.15f);
    // The gable: two slopes meeting along the house's depth.
    for (int side = 0; side < 2; ++side) {
        float s = side ? 1.0f : -1.0f;
        part(&house->transform(), "Gable", unitWedge(), roofMat, {s * size.x * 0.25f, size.y * 0.5f, 0},
             {size.z + 0.6f, size.x * 0.3f, size.x * 0.5f + 0.3f}, {0, -s * 90.0f, 0});
    }
    static auto trim = material({0.78f, 0.76f, 0.72f, 1}, 0.1f);
    part(&house->transform(), "Bay_Window", unitBox(), trim, {0, 0, -size.z * 0.5f - 0.5f}, {size.x * 0.45f, size.y * 0.6f, 1.0f});
}

/// The bay: water below the seawall, the far shore and a red bridge on the horizon.
void buildSanFranciscoBay(WorldKit& w) {
    auto water = material({1, 1, 1, 1}, 0.9f, 0.1f);
    water->mainTexture = waterTexture();
    water->textureScale = {40, 20};
    part(&w.root(), "Bay", Mesh::plane(1600, 800, 4), water, {0, -1.5f, kSfSeawall - 400}).castShadows = false;
    auto bridgeRed = material({0.78f, 0.22f, 0.12f, 1}, 0.4f);
    for (float x : {-160.0f, 160.0f}) {
        part(&w.root(), "Bridge_Tower", unitBox(), bridgeRed, {x, 45, -420}, {10, 90, 8});
        part(&w.root(), "Bridge_Tower_Beam", unitBox(), bridgeRed, {x, 70, -420}, {16, 4, 8});
    }
    part(&w.root(), "Bridge_Deck", unitBox(), bridgeRed, {0, 22, -420}, {700, 3, 16});
    for (int k = -8; k <= 8; ++k) {
        float x = static_cast<float>(k) * 20.0f;
        float y = 30.0f + std::fabs(x) * std::fabs(x) / 600.0f;
        part(&w.root(), "Bridge_Cable", unitBox(), bridgeRed, {x, (22 + y) * 0.5f + 10, -420}, {0.6f, y - 12, 0.6f});
    }
    auto shore = material({0.36f, 0.40f, 0.30f, 1}, 0.05f);
    part(&w.root(), "Far_Shore", unitSphere(), shore, {-260, -20, -700}, {520, 90, 160});
    part(&w.root(), "Far_Shore", unitSphere(), shore, {300, -30, -740}, {600, 110, 180});
}

/// Roads: the waterfront avenue, three streets over the hills, the terrace streets.
void buildSanFranciscoRoads(WorldKit& w, const Profile& p) {
    w.road({0, 0, 0}, kRoadWidth + 4, 2 * kSfHalfWidth, 90);
    for (float x : {-120.0f, 0.0f, 120.0f}) sanFranciscoHillRoad(w, p, x);
    for (float z : {70.0f, 140.0f, 210.0f, 300.0f}) {
        float y = p.at(z);
        w.road({0, y, z}, kRoadWidth, 2 * kSfHalfWidth, 90);
        for (float x : {-120.0f, 0.0f, 120.0f}) w.crossing({x, y + 0.01f, z}, kRoadWidth);
    }
    for (float x : {-120.0f, 0.0f, 120.0f}) w.crossing({x, 0.01f, 0}, kRoadWidth + 4);
}

/// Painted houses line both sides of the hill streets, facing them; apartment blocks stand on
/// the terraces between the streets; palm-like trees along the waterfront.
void buildSanFranciscoHouses(WorldKit& w, const Profile& p) {
    int seed = 0;
    auto nearTerraceStreet = [](float z) {
        for (float sz : {70.0f, 140.0f, 210.0f, 300.0f})
            if (std::fabs(z - sz) < kRoadWidth * 0.5f + 6.0f) return true;
        return false;
    };
    for (float street : {-120.0f, 0.0f, 120.0f})
        for (float side : {-1.0f, 1.0f})
            for (float z = 30.0f; z < 322.0f; z += 12.5f) {
                if (nearTerraceStreet(z)) continue;
                float foot = std::min(p.at(z - 5.0f), p.at(z + 5.0f)) - 0.5f;
                float height = 8.0f + 5.0f * hash01(seed, 1, 2);
                victorian(w, {street + side * 15.0f, foot, z}, {10.0f, height, 11.0f}, side < 0 ? -90.0f : 90.0f, seed++);
            }
    for (float x : {-60.0f, 60.0f, -170.0f, 170.0f})
        for (float z : {105.0f, 175.0f, 244.0f}) {
            float foot = std::min(p.at(z - 15.0f), p.at(z + 15.0f)) - 0.5f;
            w.building({x, foot, z}, {36, 10.0f + 10.0f * hash01(static_cast<int>(x), static_cast<int>(z), 8), 18}, 0,
                       facadeTint(static_cast<int>(x), static_cast<int>(z)), seed++);
        }
    // Palm-like trees along the waterfront.
    for (int k = -9; k <= 9; ++k)
        if (k != 0) w.tree({static_cast<float>(k) * 21.0f, 0, -20}, 1.0f, k);
}

/// Ramps on the waterfront: a kicker pair and a big launch at the west end.
void buildWaterfrontRamps(WorldKit& w) {
    w.ramp({-60, 0, 0}, {8, 1.8f, 8}, 90, "Waterfront_Kicker");
    w.ramp({60, 0, 0}, {8, 1.8f, 8}, 270, "Waterfront_Kicker");
    w.ramp({-175, 0, -4}, {10, 3.5f, 14}, 270, "Waterfront_Launch");
}

/// Edges: the seawall over the bay, walls round the rest (the side walls follow the hills).
void buildSanFranciscoEdges(WorldKit& w, const Profile& p) {
    w.wall({0, 0.7f, kSfSeawall + 0.5f}, {2 * kSfHalfWidth, 1.4f, 1.0f});
    w.wall({0, p.at(kSfNorth) + 0.9f, kSfNorth - 0.5f}, {2 * kSfHalfWidth, 1.8f, 1.0f});
    for (float x : {-kSfHalfWidth, kSfHalfWidth}) {
        for (std::size_t i = 1; i < p.z.size(); ++i) {
            float z0 = p.z[i - 1], z1 = p.z[i];
            float y0 = p.y[i - 1], y1 = p.y[i];
            float len = std::hypot(z1 - z0, y1 - y0);
            float pitch = -std::atan2(y1 - y0, z1 - z0) * mathf::Rad2Deg;
            GameObject& g = GameObject::create("Wall", w.root());
            g.setTag("barrier");
            g.transform().setLocalPosition({x, (y0 + y1) * 0.5f + 0.9f, (z0 + z1) * 0.5f});
            g.transform().setLocalEulerAngles({pitch, 0, 0});
            g.addComponent<BoxCollider>().setSize({1.0f, 1.8f, len + 0.5f});
            auto& r = g.addComponent<MeshRenderer>();
            r.mesh = Mesh::box({1.0f, 1.8f, len + 0.5f});
            r.setSharedMaterial(material({0.72f, 0.71f, 0.68f, 1}, 0.15f));
        }
    }
}

/// Where the drive starts, where the police start, and the repair points.
void placeSanFranciscoPoints(WorldKit& w, const Profile& p) {
    w.startPosition({0, 0.05f, -32}, 0);
    w.policePositions({-20, 0.05f, -34}, 90);
    for (Vec3 q : {Vec3{0, 0, -12}, Vec3{-120, 0, 0}, Vec3{120, 0, 0}, Vec3{-160, 0, 0}, Vec3{160, 0, 0}})
        w.repairPoint(q);
    for (float z : {70.0f, 140.0f, 210.0f, 300.0f})
        for (float x : {-60.0f, 60.0f}) w.repairPoint({x, p.at(z), z});
}

void buildSanFrancisco() {
    WorldKit w("SanFrancisco_World");
    w.sun(17.0f, 700.0f);
    RenderSettings::Environment& env = RenderSettings::environment();
    env.fogColor = {0.95f, 0.72f, 0.55f, 1};
    env.skyHorizon = {0.98f, 0.66f, 0.42f, 1};

    Profile p = sanFranciscoProfile();
    sanFranciscoTerrain(w, p);
    buildSanFranciscoBay(w);
    buildSanFranciscoRoads(w, p);
    buildSanFranciscoHouses(w, p);
    buildWaterfrontRamps(w);
    buildSanFranciscoEdges(w, p);
    placeSanFranciscoPoints(w, p);
    // Merge the scenery first: the contract zones show and hide, so they stay out of the batches.
    combineStaticMeshes(w.root());
    placeContractPositions(w.root(), "SanFrancisco");
}

}  // namespace

// ---- registration ------------------------------------------------------------------------------------------

const std::vector<std::string>& worldNames() {
    static const std::vector<std::string> names = {"ModernCity", "SanFrancisco"};
    return names;
}

void registerWorlds() {
    SceneDef city;
    city.build = buildModernCity;
    SceneManager::registerScene("ModernCity", std::move(city));
    SceneDef hills;
    hills.build = buildSanFrancisco;
    SceneManager::registerScene("SanFrancisco", std::move(hills));
}

}  // namespace content::drive
