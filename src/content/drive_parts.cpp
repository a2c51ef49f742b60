/*
 * Supplies the drive's building blocks: materials and pictures computed in code, simple rendered
 * objects with colliders, a builder that gathers shapes into one mesh, and a pass that merges
 * finished scenery. Pictures and unit shapes sit in function statics and are shared by their
 * users, so changing one changes it wherever it is used. Larger pieces such as ramps and trees are
 * put together from these. The merging pass comes last: it sorts renderers into groups by a key,
 * copies their vertices into the root's space and switches the originals off, so scenery moved
 * afterwards would leave its picture behind.
 */
#include "content/drive_parts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "platform/physics.h"

namespace content::drive {

using namespace engine;

GameObject& stripedRamp(Transform& parent, Vec3 foot, Vec3 size, float yaw, const std::string& name) {
    GameObject& g = GameObject::create(name, parent);
    g.setLayer(kGroundLayer);
    Quat q = Quat::euler(0, yaw, 0);
    // The object's origin is the middle of the footprint, so half the length is added along the
    // turned heading. With foot at the origin, yaw 0 and length 10, the centre lies at z = 5 and
    // the low end stays at z = 0.
    g.transform().setLocalPosition(foot + q * Vec3{0, 0, size.z * 0.5f});
    g.transform().setLocalEulerAngles({0, yaw, 0});
    float hx = size.x * 0.5f, hz = size.z * 0.5f, h = size.y;
    auto& c = g.addComponent<MeshCollider>();
    // Four corners on the ground and two at the top of the +z edge; the triangle list is empty, so
    // the collider is described by its points and the convex flag.
    c.setMesh({{-hx, 0, -hz}, {hx, 0, -hz}, {-hx, 0, hz}, {hx, 0, hz}, {-hx, h, hz}, {hx, h, hz}}, {});
    c.setConvex(true);
    static auto mat = [] {
        auto m = material({1, 1, 1, 1}, 0.35f);
        m->mainTexture = stripeTexture();
        m->textureScale = {0.4f, 0.4f};
        return m;
    }();
    auto& r = g.addComponent<MeshRenderer>();
    r.mesh = Mesh::wedge(size);
    r.setSharedMaterial(mat);
    return g;
}

MeshRenderer& asphaltCrossing(Transform& parent, Vec3 center, float size) {
    static auto mat = [] {
        auto m = material({1, 1, 1, 1}, 0.3f);
        m->mainTexture = asphaltTexture();
        return m;
    }();
    // The tiling depends on this crossing's size, so it is set on a copy; writing it to the shared
    // material would re-tile earlier crossings too. A 16 m square repeats the picture 2 x 2 times,
    // one picture per 8 m.
    auto m = mat->clone();
    m->textureScale = {size / 8.0f, size / 8.0f};
    // Raised 3 cm so that it does not flicker against the road lying in the same plane.
    auto& r = part(&parent, "Crossing", Mesh::plane(size, size, 1), m, center + Vec3{0, 0.03f, 0});
    r.castShadows = false;
    return r;
}

GameObject& colliderTree(Transform& parent, Vec3 base, float scale, std::shared_ptr<Material> leaves, Vec3 crownCentre,
                         Vec3 crownSize) {
    static auto bark = material({0.36f, 0.25f, 0.16f, 1}, 0.1f);
    GameObject& g = GameObject::create("Tree", parent);
    g.setLayer(kTreeLayer);
    g.transform().setLocalPosition(base);
    // At scale 1 the capsule reaches from the ground to 4 m with a radius of 0.3 m, a little wider
    // and taller than the visible trunk (3 m high, 0.225 m radius). The crown gets no collider.
    auto& trunk = g.addComponent<CapsuleCollider>();
    trunk.setRadius(0.3f * scale);
    trunk.setHeight(4.0f * scale);
    trunk.setCenter({0, 2.0f * scale, 0});
    part(&g.transform(), "Trunk", unitCylinder(), bark, {0, 1.5f * scale, 0}, {0.45f * scale, 3.0f * scale, 0.45f * scale});
    part(&g.transform(), "Crown", unitSphere(), std::move(leaves), crownCentre * scale, crownSize * scale);
    return g;
}

void nameLayers() {
    Layers::setName(GameLayers::Car, GameLayers::CarName);
    Layers::setName(GameLayers::Ground, GameLayers::GroundName);
    Layers::setName(GameLayers::Terrain, GameLayers::TerrainName);
    Layers::setName(GameLayers::Tree, GameLayers::TreeName);
    Layers::setName(GameLayers::CarSensor, GameLayers::CarSensorName);
}

void separateCarSensors() {
    // Goes through all 32 layers, the sensor layer itself included, so sensors ignore one another
    // as well. Pairs already ignored are left alone.
    for (int layer = 0; layer < 32; ++layer)
        if (layer != kDefaultLayer && !Physics::getIgnoreLayerCollision(kCarSensorLayer, layer))
            Physics::ignoreLayerCollision(kCarSensorLayer, layer);
}

// Makes a new material on each call; callers that want to share one keep it in a static. Separate
// materials that look the same can still end up in one static batch, because the batch key
// compares their values.
std::shared_ptr<Material> material(Color c, float smoothness, float metallic, Color emission) {
    auto m = Material::create(c);
    m->smoothness = smoothness;
    m->metallic = metallic;
    m->emission = emission;
    return m;
}

// Sets the transform relative to the parent and hands back the renderer, so the caller can still
// adjust it, as asphaltCrossing does with its shadows.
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
    // Diameter 1 and height 1, so a scale applied to it reads directly as a size in metres; the
    // other unit shapes follow the same rule.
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

// Calls `shade` once per pixel with the pixel's centre in 0..1 coordinates, never exactly 0 or 1:
// in a picture 128 wide, x = 0 gives u = 0.5 / 128. The pixels are all set before the single
// apply().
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
    // The grit cells are half a pixel wide at 128 pixels, so each pixel draws its own value: pixel
    // 3 has u = 3.5 / 128 and lands in cell 7.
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
        // The picture is twice as tall as wide, so v is doubled to keep the grain as fine along
        // the road as across it.
        Color c = asphaltAt(u, v * 2.0f);
        bool edge = (u > 0.04f && u < 0.07f) || (u > 0.93f && u < 0.96f);
        // The dash fills 55% of the picture's length, which is 8.8 m of the 16 m covered, and
        // leaves a gap of 7.2 m.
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
        // A slab is 16 pixels wide, so the first pixel (0.5 / 16 = 0.031) falls under 0.05 and the
        // second (0.094) does not: joints are one pixel wide.
        bool joint = fx < 0.05f || fy < 0.05f;
        float n = 0.92f + 0.08f * fbm(u, v, 41);
        // The hash takes the slab's whole-number position, so a slab has one tone throughout.
        float tone = 0.58f + 0.06f * hash01(static_cast<int>(u * 8), static_cast<int>(v * 8), 5);
        float g = joint ? 0.40f : tone * n;
        return Color{g, g * 0.98f, g * 0.95f, 1};
    });
    return t;
}

std::shared_ptr<Texture2D> facadeTexture(int seed) {
    static std::shared_ptr<Texture2D> cache[4];
    // The second modulo keeps the index in 0..3 for negative seeds: -1 % 4 is -1, and adding 4
    // gives slot 3. Seeds a multiple of 4 apart share a slot, and the first one asked for decides
    // its picture.
    auto& slot = cache[((seed % 4) + 4) % 4];
    if (slot) return slot;
    slot = makeTexture(128, 128, "facade", [seed](float u, float v) {
        float wx = std::fmod(u * 4.0f, 1.0f), wy = std::fmod(v * 4.0f, 1.0f);
        bool window = wx > 0.18f && wx < 0.82f && wy > 0.28f && wy < 0.82f;
        float n = 0.9f + 0.1f * fbm(u, v, 5 + seed);
        if (window) {
            // Hashed by window rather than by pixel, so a window is lit or dark as a whole.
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
        // The stripes repeat every 0.5 of u + v. A step of 1 in u or v is two full periods, so the
        // diagonals meet across tile borders.
        bool orange = std::fmod(u + v, 0.5f) < 0.25f;
        return orange ? Color{0.98f, 0.45f, 0.08f, 1} : Color{0.95f, 0.95f, 0.92f, 1};
    });
    return t;
}

std::shared_ptr<Texture2D> waterTexture() {
    static auto t = makeTexture(128, 128, "water", [](float u, float v) {
        float n = fbm(u, v, 61);
        // Six waves across u, bent by the noise so the crests are not straight; the sine is moved
        // from -1..1 to 0..1 before it weighs the blend.
        float ripple = 0.5f + 0.5f * std::sin((u * 6.0f + n * 3.0f) * 6.2831853f);
        Color deep{0.05f, 0.22f, 0.34f, 1}, light{0.20f, 0.46f, 0.58f, 1};
        return Color::lerp(deep, light, 0.35f * n + 0.25f * ripple);
    });
    return t;
}

// ---- MeshBuilder ------------------------------------------------------------------------------------------

void MeshBuilder::add(const Mesh& shape, Vec3 position, Vec3 scale, Quat rotation) {
    // Indices in `shape` count from its own first vertex, so they are shifted by the number of
    // vertices already in the mesh.
    auto base = static_cast<std::uint32_t>(mesh_->vertices.size());
    for (const Mesh::Vertex& v : shape.vertices) {
        Mesh::Vertex o = v;
        o.position = position + rotation * Vec3::scale(v.position, scale);
        // Normals are divided by the scale so that they stay at right angles to a stretched
        // surface: with scale (2, 1, 1), a normal (0.71, 0.71, 0) becomes (0.45, 0.89, 0) once
        // normalised. A zero scale counts as 1 to avoid dividing by zero, and a negative one flips
        // its component.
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

// Joins neighbouring sections with four faces each and closes the two ends. Fewer than two
// sections add nothing.
void MeshBuilder::loft(const std::vector<Section>& sections) {
    if (sections.size() < 2) return;
    Mesh& m = *mesh_;
    // One flat face of four corners (or three when two meet), wound to face away from `inside`.
    auto face = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 inside) {
        Vec3 n = Vec3::cross(b - a, c - a);
        // When a and b coincide, the first triangle has no area and the normal is taken from the
        // second. If both are empty, the face is dropped, as happens between two sections whose
        // tops both narrow to zero width.
        if (n.sqrLength() < 1e-10f) n = Vec3::cross(c - a, d - a);
        if (n.sqrLength() < 1e-10f) return;
        Vec3 mid = (a + b + c + d) * 0.25f;
        bool flip = Vec3::dot(n, mid - inside) < 0;
        if (flip) {
            // Exchanging the second and fourth corners reverses the winding and keeps the same
            // outline; the normal is turned to match.
            std::swap(b, d);
            n = -n;
        }
        n = n.normalized();
        // The face gets four vertices of its own instead of sharing them with its neighbours,
        // which keeps the edges hard. Texture coordinates are taken from the position in metres.
        auto base = static_cast<std::uint32_t>(m.vertices.size());
        for (Vec3 p : {a, b, c, d}) m.vertices.push_back({p, n, {p.z + p.x, p.y}});
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
    };
    auto corners = [](const Section& s, Vec3 out[4]) {
        // The corners run round the section: bottom left, top left, top right, bottom right.
        // Stepping k with (k + 1) % 4 therefore yields left side, top, right side and, wrapping
        // from 3 to 0, the underside.
        out[0] = {-s.bottomHalf, s.bottom, s.z};
        out[1] = {-s.topHalf, s.top, s.z};
        out[2] = {s.topHalf, s.top, s.z};
        out[3] = {s.bottomHalf, s.bottom, s.z};
    };
    Vec3 centre{};
    for (const Section& s : sections) centre = centre + Vec3{0, (s.bottom + s.top) * 0.5f, s.z};
    centre = centre * (1.0f / static_cast<float>(sections.size()));
    for (std::size_t i = 0; i + 1 < sections.size(); ++i) {
        Vec3 p[4], q[4];
        corners(sections[i], p);
        corners(sections[i + 1], q);
        // A point on the centre line halfway between the two sections, used to tell which way is
        // outward for the faces between them.
        Vec3 inside{0, (sections[i].bottom + sections[i].top + sections[i + 1].bottom + sections[i + 1].top) * 0.25f,
                    (sections[i].z + sections[i + 1].z) * 0.5f};
        for (int k = 0; k < 4; ++k) face(p[k], p[(k + 1) % 4], q[(k + 1) % 4], q[k], inside);
    }
    for (const Section* s : {&sections.front(), &sections.back()}) {
        Vec3 c[4];
        corners(*s, c);
        Vec3 inside = centre;
        // If the hull's centre lies in the plane of the cap, it cannot show which side is inside.
        // The point is then moved along z, forward for the first section and back for the last,
        // which relies on the sections being in rising z.
        if (std::fabs(inside.z - s->z) < 1e-3f) inside.z += s == &sections.front() ? 1.0f : -1.0f;
        inside.y = (s->bottom + s->top) * 0.5f;
        face(c[0], c[1], c[2], c[3], inside);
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
    // The finished mesh is moved out and replaced at once, because add() and empty() use mesh_
    // without checking it. Bounds are computed here since adding shapes does not update them.
    auto m = std::move(mesh_);
    mesh_ = std::make_shared<Mesh>();
    m->name = name;
    m->recalculateBounds();
    m->markChanged();
    return m;
}

}  // namespace content::drive

// ---- static batches ----------------------------------------------------------------------------------

namespace content::drive {

namespace {

using namespace engine;

/// Whether nothing but renderers, colliders and lights sit on `t` and its parents below `root`.
bool staysPut(const Transform& t, const Transform& root) {
    // Walks from `t` up to, but not including, `root`. One script or rigid body on the way is
    // enough to refuse, as it could move everything beneath it; components on `root` itself do not
    // count.
    for (const Transform* p = &t; p && p != &root; p = p->parent())
        for (Component* c : p->gameObject().components())
            if (!dynamic_cast<MeshRenderer*>(c) && !dynamic_cast<Light*>(c) &&
                !(dynamic_cast<Collider*>(c) && !dynamic_cast<Rigidbody*>(c)))
                return false;
    return true;
}

/// What a group shares: the material's look (by value), the layer, shadows and the cell.
struct BatchKey {
    // Compared by address, so two textures with equal pixels still count as different.
    const Texture2D* texture;
    std::array<float, 14> look;
    int mode, flags, layer, cx, cz;
    bool operator<(const BatchKey& o) const {
        // Both ties must list the same fields in the same order. A field left out would let the
        // map treat differing renderers as equal and merge them.
        return std::tie(texture, look, mode, flags, layer, cx, cz) <
               std::tie(o.texture, o.look, o.mode, o.flags, o.layer, o.cx, o.cz);
    }
};

BatchKey keyOf(const MeshRenderer& r, const Material& m, Vec3 centre, float cell) {
    BatchKey k{};
    k.texture = m.mainTexture.get();
    k.look = {m.color.r, m.color.g, m.color.b, m.color.a, m.emission.r, m.emission.g, m.emission.b,
              m.smoothness, m.metallic, m.textureScale.x, m.textureScale.y, m.textureOffset.x, m.textureOffset.y, 0};
    k.mode = static_cast<int>(m.renderMode);
    // One bit per property: a single-sided, lit renderer that casts and receives shadows gives 4 +
    // 8 = 12. combineStaticMeshes reads bits 4 and 8 back for the merged renderer.
    k.flags = (m.doubleSided ? 1 : 0) | (m.unlit ? 2 : 0) | (r.castShadows ? 4 : 0) | (r.receiveShadows ? 8 : 0);
    k.layer = r.gameObject().layer();
    // Rounds down rather than towards zero: with 120 m cells, x = -30 gives cell -1 and x = 30
    // gives cell 0, where a plain cast would put both in cell 0.
    k.cx = static_cast<int>(std::floor(centre.x / cell));
    k.cz = static_cast<int>(std::floor(centre.z / cell));
    return k;
}

/// Appends `r`'s mesh to `out` in `root`'s space.
void appendInRootSpace(Mesh& out, const MeshRenderer& r, const Transform& root) {
    const Transform& t = r.transform();
    auto toRoot = [&](Vec3 local) { return root.inverseTransformPoint(t.transformPoint(local)); };
    // The linear part of object-to-root, for normals by its inverse transpose.
    Vec3 o = toRoot({}), ax = toRoot({1, 0, 0}) - o, ay = toRoot({0, 1, 0}) - o, az = toRoot({0, 0, 1}) - o;
    // These cross products are the inverse transpose multiplied by the determinant. No division is
    // needed, since normalising removes the size and the sign of `det` is corrected for each
    // normal.
    Vec3 cx = Vec3::cross(ay, az), cy = Vec3::cross(az, ax), cz = Vec3::cross(ax, ay);
    float det = Vec3::dot(ax, cx);
    const auto base = static_cast<std::uint32_t>(out.vertices.size());
    for (const Mesh::Vertex& v : r.mesh->vertices) {
        Mesh::Vertex w = v;
        // The mapping is affine, so the converted origin and three axes place the vertices without
        // a trip through world space for each one.
        w.position = o + ax * v.position.x + ay * v.position.y + az * v.position.z;
        Vec3 n = cx * v.normal.x + cy * v.normal.y + cz * v.normal.z;
        w.normal = (det < 0 ? -n : n).normalized();
        out.vertices.push_back(w);
    }
    const auto& idx = r.mesh->indices;
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
        // A mirroring transform turns the faces inside out: keep their winding outward.
        out.indices.push_back(base + idx[i]);
        out.indices.push_back(base + (det < 0 ? idx[i + 2] : idx[i + 1]));
        out.indices.push_back(base + (det < 0 ? idx[i + 1] : idx[i + 2]));
    }
}

}  // namespace

// Works in two passes: the first sorts suitable renderers into groups, the second builds a mesh
// for each group of two or more. Groups of 5, 3 and 1 give two batches and a return value of 8.
int combineStaticMeshes(Transform& root, float cellSize) {
    struct Group {
        std::shared_ptr<Material> material;
        std::vector<MeshRenderer*> members;
    };
    std::map<BatchKey, Group> groups;
    for (MeshRenderer* r : root.gameObject().getComponentsInChildren<MeshRenderer>()) {
        // Disabled renderers are passed over, so members merged by an earlier call are not merged
        // twice.
        if (!r->isActiveAndEnabled() || !r->mesh || r->mesh->indices.empty() || r->hasOwnMaterial()) continue;
        const std::shared_ptr<Material>& m = r->sharedMaterial();
        // See-through materials stay separate because their draw order depends on the distance of
        // each object.
        if (!m || m->renderMode != RenderMode::Opaque || !staysPut(r->transform(), root)) continue;
        // The cell comes from the centre of the world bounds, so a mesh that crosses a cell border
        // goes whole into one group.
        Group& g = groups[keyOf(*r, *m, r->worldBounds().center, cellSize)];
        // The first member's material is used for the whole batch. Later changes to that material
        // show on the batch; changes to another member's separate material do not.
        if (!g.material) g.material = m;
        g.members.push_back(r);
    }
    int merged = 0;
    for (auto& [key, g] : groups) {
        if (g.members.size() < 2) continue;
        auto mesh = std::make_shared<Mesh>();
        mesh->name = "StaticBatch";
        for (MeshRenderer* r : g.members) appendInRootSpace(*mesh, *r, root);
        mesh->recalculateBounds();
        mesh->markChanged();
        // The vertices are already in the root's space, so the new object keeps its default place
        // under `root`.
        GameObject& obj = GameObject::create("StaticBatch", root);
        obj.setLayer(key.layer);
        auto& batch = obj.addComponent<MeshRenderer>();
        batch.mesh = std::move(mesh);
        batch.setSharedMaterial(g.material);
        batch.castShadows = (key.flags & 4) != 0;
        batch.receiveShadows = (key.flags & 8) != 0;
        // The originals are hidden once their vertices are copied, otherwise the scenery would be
        // drawn twice. Only the renderer is switched off, so the object and its colliders stay
        // active.
        for (MeshRenderer* r : g.members) r->setEnabled(false);
        merged += static_cast<int>(g.members.size());
    }
    return merged;
}

}  // namespace content::drive
