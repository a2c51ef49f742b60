#include "content/drive_parts.h"

#include <algorithm>
#include <cmath>

namespace content::drive {

using namespace engine;

void nameLayers() {
    Layers::setName(GameLayers::Car, GameLayers::CarName);
    Layers::setName(GameLayers::Ground, GameLayers::GroundName);
    Layers::setName(GameLayers::Terrain, GameLayers::TerrainName);
    Layers::setName(GameLayers::Tree, GameLayers::TreeName);
}

std::shared_ptr<Material> material(Color c, float smoothness, float metallic, Color emission) {
    auto m = Material::create(c);
    m->smoothness = smoothness;
    m->metallic = metallic;
    m->emission = emission;
    return m;
}

MeshRenderer& part(Transform* parent, const std::string& name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat,
                   Vec3 localPosition, Vec3 localScale, Vec3 localEuler) {
    GameObject& g = parent ? GameObject::create(name, *parent) : GameObject::create(name);
    g.transform().setLocalPosition(localPosition);
    g.transform().setLocalScale(localScale);
    g.transform().setLocalEulerAngles(localEuler);
    auto& r = g.addComponent<MeshRenderer>();
    r.mesh = std::move(mesh);
    r.setSharedMaterial(std::move(mat));
    return r;
}

std::shared_ptr<Mesh> unitBox() {
    static auto m = Mesh::box({1, 1, 1});
    return m;
}
std::shared_ptr<Mesh> unitCylinder() {
    static auto m = Mesh::cylinder(0.5f, 1.0f, 24);
    return m;
}
std::shared_ptr<Mesh> unitSphere() {
    static auto m = Mesh::sphere(0.5f, 16, 10);
    return m;
}
std::shared_ptr<Mesh> unitWedge() {
    static auto m = Mesh::wedge({1, 1, 1});
    return m;
}

// ---- pictures ------------------------------------------------------------------------------------------

namespace {

template <class Shade>
std::shared_ptr<Texture2D> makeTexture(int w, int h, const char* name, Shade shade) {
    auto t = std::make_shared<Texture2D>(w, h);
    t->name = name;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t->setPixel(x, y, shade((static_cast<float>(x) + 0.5f) / static_cast<float>(w),
                                    (static_cast<float>(y) + 0.5f) / static_cast<float>(h)));
    t->apply();
    return t;
}

Color asphaltAt(float u, float v) {
    float n = fbm(u, v, 23), grit = hash01(static_cast<int>(u * 256), static_cast<int>(v * 256), 7);
    float g = 0.30f + 0.08f * n + 0.06f * (grit - 0.5f);
    return {g, g * 0.99f, g * 1.02f, 1};
}

}  // namespace

std::shared_ptr<Texture2D> asphaltTexture() {
    static auto t = makeTexture(128, 128, "asphalt", asphaltAt);
    return t;
}

std::shared_ptr<Texture2D> roadTexture() {
    // Across u: edge line, lane, dashed centre line, lane, edge line. v runs along the road;
    // one picture covers 16 m of road, so one dash and one gap.
    static auto t = makeTexture(128, 256, "road", [](float u, float v) {
        Color c = asphaltAt(u, v * 2.0f);
        bool edge = (u > 0.04f && u < 0.07f) || (u > 0.93f && u < 0.96f);
        bool centre = std::fabs(u - 0.5f) < 0.018f && v < 0.55f;
        if (edge) return Color{0.86f, 0.86f, 0.82f, 1};
        if (centre) return Color{0.95f, 0.76f, 0.16f, 1};
        return c;
    });
    return t;
}

std::shared_ptr<Texture2D> grassTexture() {
    static auto t = makeTexture(128, 128, "grass", [](float u, float v) {
        float n = fbm(u, v, 11), blades = hash01(static_cast<int>(u * 256), static_cast<int>(v * 256), 3);
        Color c = Color::lerp({0.22f, 0.40f, 0.15f, 1}, {0.36f, 0.54f, 0.21f, 1}, n);
        float k = 0.9f + 0.2f * blades;
        return Color{c.r * k, c.g * k, c.b * k, 1};
    });
    return t;
}

std::shared_ptr<Texture2D> pavementTexture() {
    // Square slabs with dark joints, 8 x 8 per picture.
    static auto t = makeTexture(128, 128, "pavement", [](float u, float v) {
        float fx = std::fmod(u * 8.0f, 1.0f), fy = std::fmod(v * 8.0f, 1.0f);
        bool joint = fx < 0.05f || fy < 0.05f;
        float n = 0.92f + 0.08f * fbm(u, v, 41);
        float tone = 0.58f + 0.06f * hash01(static_cast<int>(u * 8), static_cast<int>(v * 8), 5);
        float g = joint ? 0.40f : tone * n;
        return Color{g, g * 0.98f, g * 0.95f, 1};
    });
    return t;
}

std::shared_ptr<Texture2D> facadeTexture(int seed) {
    static std::shared_ptr<Texture2D> cache[4];
    auto& slot = cache[((seed % 4) + 4) % 4];
    if (slot) return slot;
    slot = makeTexture(128, 128, "facade", [seed](float u, float v) {
        float wx = std::fmod(u * 4.0f, 1.0f), wy = std::fmod(v * 4.0f, 1.0f);
        bool window = wx > 0.18f && wx < 0.82f && wy > 0.28f && wy < 0.82f;
        float n = 0.9f + 0.1f * fbm(u, v, 5 + seed);
        if (window) {
            float lit = hash01(static_cast<int>(u * 4), static_cast<int>(v * 4), 17 + seed);
            if (lit > 0.72f) return Color{0.95f * n, 0.84f * n, 0.58f * n, 1};
            float sky = 0.6f + 0.4f * wy;
            return Color{0.20f * sky, 0.30f * sky, 0.40f * sky, 1};
        }
        return Color{0.92f * n, 0.92f * n, 0.92f * n, 1};
    });
    return slot;
}

std::shared_ptr<Texture2D> stripeTexture() {
    static auto t = makeTexture(64, 64, "stripes", [](float u, float v) {
        bool orange = std::fmod(u + v, 0.5f) < 0.25f;
        return orange ? Color{0.98f, 0.45f, 0.08f, 1} : Color{0.95f, 0.95f, 0.92f, 1};
    });
    return t;
}

std::shared_ptr<Texture2D> waterTexture() {
    static auto t = makeTexture(128, 128, "water", [](float u, float v) {
        float n = fbm(u, v, 61);
        float ripple = 0.5f + 0.5f * std::sin((u * 6.0f + n * 3.0f) * 6.2831853f);
        Color deep{0.05f, 0.22f, 0.34f, 1}, light{0.20f, 0.46f, 0.58f, 1};
        return Color::lerp(deep, light, 0.35f * n + 0.25f * ripple);
    });
    return t;
}

// ---- MeshBuilder ------------------------------------------------------------------------------------------

void MeshBuilder::add(const Mesh& shape, Vec3 position, Vec3 scale, Quat rotation) {
    auto base = static_cast<std::uint32_t>(mesh_->vertices.size());
    for (const Mesh::Vertex& v : shape.vertices) {
        Mesh::Vertex o = v;
        o.position = position + rotation * Vec3::scale(v.position, scale);
        Vec3 n{v.normal.x / (scale.x != 0 ? scale.x : 1), v.normal.y / (scale.y != 0 ? scale.y : 1),
               v.normal.z / (scale.z != 0 ? scale.z : 1)};
        o.normal = (rotation * n).normalized();
        mesh_->vertices.push_back(o);
    }
    // A mirroring scale turns the faces inside out; swap the winding back.
    bool mirrored = scale.x * scale.y * scale.z < 0;
    for (std::size_t i = 0; i + 2 < shape.indices.size(); i += 3) {
        std::uint32_t a = shape.indices[i], b = shape.indices[i + 1], c = shape.indices[i + 2];
        if (mirrored) std::swap(b, c);
        mesh_->indices.push_back(base + a);
        mesh_->indices.push_back(base + b);
        mesh_->indices.push_back(base + c);
    }
}

void MeshBuilder::box(Vec3 center, Vec3 size, Vec3 euler) { add(*unitBox(), center, size, Quat::euler(euler)); }

void MeshBuilder::wedge(Vec3 bottomCenter, Vec3 size, Vec3 euler) {
    add(*unitWedge(), bottomCenter, size, Quat::euler(euler));
}

void MeshBuilder::cylinder(Vec3 center, Vec3 size, Vec3 euler) {
    add(*unitCylinder(), center, size, Quat::euler(euler));
}

std::shared_ptr<Mesh> MeshBuilder::take(const std::string& name) {
    auto m = std::move(mesh_);
    mesh_ = std::make_shared<Mesh>();
    m->name = name;
    m->recalculateBounds();
    m->markChanged();
    return m;
}

}  // namespace content::drive
