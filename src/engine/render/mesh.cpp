// Meshes and the procedural shapes.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/render.h"

namespace engine {

namespace {
// Builds triangle meshes in code and keeps their derived data in step. The shape functions clamp
// their counts, push vertices through a Builder, which turns triangles to face outside, and hand
// the result to finish() for a name and bounds. Edits made later to the public vertex and index
// lists need markChanged(), because bounds_ and version_ do not follow by themselves. The counter
// gives a newly built mesh its uid; being atomic, it yields distinct numbers even when meshes are
// built on several threads.
std::atomic<std::uint64_t> gNextMeshUid{1};

/// Collects vertices and triangles; every triangle is wound so its face normal points the
/// way the caller says is outside.
struct Builder {
    // Held by reference, so the mesh must outlive the builder; the shape functions ensure this
    // with their shared_ptr.
    Mesh& mesh;
    std::uint32_t vertex(Vec3 p, Vec3 n, Vec2 uv) {
        mesh.vertices.push_back({p, n, uv});
        return std::uint32_t(mesh.vertices.size() - 1);
    }
    void tri(std::uint32_t a, std::uint32_t b, std::uint32_t c, Vec3 outside) {
        Vec3 pa = mesh.vertices[a].position, pb = mesh.vertices[b].position, pc = mesh.vertices[c].position;
        // The length of this vector is twice the area and its direction depends on the corner
        // order, so it serves both tests below.
        Vec3 n = Vec3::cross(pb - pa, pc - pa);
        // The limit is on the squared length, so tiny faces go too: a right triangle with legs of
        // 0.0001 gives 1e-16 and is dropped, one with legs of 0.001 gives 1e-12 and stays.
        if (n.sqrLength() < 1e-14f) return;  // degenerate (sphere poles)
        if (Vec3::dot(n, outside) < 0) std::swap(b, c);
        mesh.indices.insert(mesh.indices.end(), {a, b, c});
    }
    /// A flat quad p0..p3 (in order around its edge) with one normal.
    void quad(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 n, Vec2 uvMax = {1, 1}) {
        // Side p0-p1 runs along v and side p0-p3 along u, so uvMax must be given as (length of
        // p0-p3, length of p0-p1) for an even texture scale.
        auto a = vertex(p0, n, {0, 0});
        auto b = vertex(p1, n, {0, uvMax.y});
        auto c = vertex(p2, n, {uvMax.x, uvMax.y});
        auto d = vertex(p3, n, {uvMax.x, 0});
        tri(a, b, c, n);
        tri(a, c, d, n);
    }
};

std::shared_ptr<Mesh> finish(std::shared_ptr<Mesh> m, const char* name) {
    m->name = name;
    m->recalculateBounds();
    return m;
}
}  // namespace

Mesh::Mesh() : uid_(gNextMeshUid++) {}

// Call this after writing to the vertices directly. It leaves the normals alone; use
// recalculateNormals() for those.
void Mesh::markChanged() {
    ++version_;
    recalculateBounds();
}

void Mesh::recalculateBounds() {
    if (vertices.empty()) {
        bounds_ = {};
        return;
    }
    // Starting from a real vertex rather than zero keeps the origin out of the box when the mesh
    // lies away from it.
    Vec3 lo = vertices[0].position, hi = lo;
    for (const Vertex& v : vertices) {
        lo = Vec3::min(lo, v.position);
        hi = Vec3::max(hi, v.position);
    }
    // Stored as centre and half size: corners at x = -1 and x = 3 give centre 1 and half size 2.
    bounds_ = {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

void Mesh::recalculateNormals() {
    for (Vertex& v : vertices) v.normal = {};
    // The form i + 2 < size() copes with an empty list, where size() - 2 would wrap round, and
    // skips one or two leftover indices. Indices must be below vertices.size().
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        Vertex& a = vertices[indices[i]];
        Vertex& b = vertices[indices[i + 1]];
        Vertex& c = vertices[indices[i + 2]];
        Vec3 n = Vec3::cross(b.position - a.position, c.position - a.position);  // length = 2 x area
        // Adding the unnormalised vector weights faces by area, so a face three times as large
        // pulls a shared normal three times as hard.
        a.normal += n;
        b.normal += n;
        c.normal += n;
    }
    for (Vertex& v : vertices) {
        v.normal = v.normal.normalized();
        // A unit normal has squared length 1. A vertex that belongs to no triangle, or whose faces
        // cancel out, has no direction of its own and gets up instead.
        if (v.normal.sqrLength() < 0.5f) v.normal = Vec3::up();
    }
    // Positions have not moved, so the bounds still hold and need no update.
    ++version_;
}

// Centred on the origin. A corner needs a different normal in each of its three faces, hence 6 x 4
// = 24 vertices instead of 8.
std::shared_ptr<Mesh> Mesh::box(Vec3 size) {
    auto m = std::make_shared<Mesh>();
    Builder b{*m};
    Vec3 h = size * 0.5f;
    // Texture coordinates in metres / 1 so a tiled texture keeps its scale on long boxes.
    b.quad({h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, {h.x, -h.y, h.z}, Vec3::right(), {size.z, size.y});
    b.quad({-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, h.y, -h.z}, {-h.x, -h.y, -h.z}, Vec3::left(), {size.z, size.y});
    b.quad({-h.x, h.y, -h.z}, {-h.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}, Vec3::up(), {size.x, size.z});
    b.quad({-h.x, -h.y, h.z}, {-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, Vec3::down(), {size.x, size.z});
    b.quad({h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, -h.y, h.z}, Vec3::forward(), {size.x, size.y});
    b.quad({-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, -h.y, -h.z}, Vec3::back(), {size.x, size.y});
    return finish(m, "Box");
}

std::shared_ptr<Mesh> Mesh::cylinder(float radius, float height, int segments) {
    // With two segments the side would fold flat and neighbouring normals would cancel, leaving no
    // outside direction for tri().
    segments = std::max(segments, 3);
    auto m = std::make_shared<Mesh>();
    Builder b{*m};
    float hy = height * 0.5f;
    std::vector<std::uint32_t> bottom, top;
    // Runs to segments inclusive: the last pair repeats the first position but has u = 1, so the
    // texture closes without running backwards over the final strip.
    for (int i = 0; i <= segments; ++i) {
        float a = float(i) / float(segments) * 2.0f * mathf::PI;
        Vec3 n{std::cos(a), 0, std::sin(a)};
        float u = float(i) / float(segments);
        bottom.push_back(b.vertex({n.x * radius, -hy, n.z * radius}, n, {u, 0}));
        top.push_back(b.vertex({n.x * radius, hy, n.z * radius}, n, {u, 1}));
    }
    for (int i = 0; i < segments; ++i) {
        // The sum of the two edge normals points out through the middle of the strip; its length
        // does not matter, as tri() looks at the sign alone.
        Vec3 out = m->vertices[bottom[size_t(i)]].normal + m->vertices[bottom[size_t(i + 1)]].normal;
        b.tri(bottom[size_t(i)], top[size_t(i)], top[size_t(i + 1)], out);
        b.tri(bottom[size_t(i)], top[size_t(i + 1)], bottom[size_t(i + 1)], out);
    }
    for (int cap = 0; cap < 2; ++cap) {
        float y = cap ? hy : -hy;
        Vec3 n = cap ? Vec3::up() : Vec3::down();
        // The caps get their own vertices because their normals differ from the side's. With 4
        // segments that makes 10 side and 2 x 6 cap vertices.
        auto c = b.vertex({0, y, 0}, n, {0.5f, 0.5f});
        std::vector<std::uint32_t> ring;
        for (int i = 0; i <= segments; ++i) {
            float a = float(i) / float(segments) * 2.0f * mathf::PI;
            ring.push_back(b.vertex({std::cos(a) * radius, y, std::sin(a) * radius}, n,
                                    {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}));
        }
        for (int i = 0; i < segments; ++i) b.tri(c, ring[size_t(i)], ring[size_t(i + 1)], n);
    }
    return finish(m, "Cylinder");
}

// A flat grid centred on the origin, facing up. Two subdivisions give 3 x 3 vertices and 8
// triangles; uvRepeat is the number of texture repeats across the full width and depth.
std::shared_ptr<Mesh> Mesh::plane(float width, float depth, int subdivisions, float uvRepeat) {
    subdivisions = std::max(subdivisions, 1);
    auto m = std::make_shared<Mesh>();
    Builder b{*m};
    int n = subdivisions;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            float u = float(i) / float(n), v = float(j) / float(n);
            b.vertex({(u - 0.5f) * width, 0, (v - 0.5f) * depth}, Vec3::up(), {u * uvRepeat, v * uvRepeat});
        }
    // Must match the push order above, where i runs fastest: for n = 2, at(1, 2) is 2 x 3 + 1 = 7.
    auto at = [n](int i, int j) { return std::uint32_t(j * (n + 1) + i); };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            b.tri(at(i, j), at(i, j + 1), at(i + 1, j + 1), Vec3::up());
            b.tri(at(i, j), at(i + 1, j + 1), at(i + 1, j), Vec3::up());
        }
    return finish(m, "Plane");
}

std::shared_ptr<Mesh> Mesh::sphere(float radius, int segments, int rings) {
    segments = std::max(segments, 3);
    // One ring would leave just the two poles and no surface between them.
    rings = std::max(rings, 2);
    auto m = std::make_shared<Mesh>();
    Builder b{*m};
    for (int r = 0; r <= rings; ++r) {
        float phi = float(r) / float(rings) * mathf::PI;  // 0 at the top
        // A pole is a whole row of vertices in one place, differing in u. One triangle of each
        // quad touching a pole therefore collapses, which is the case tri() filters out.
        for (int s = 0; s <= segments; ++s) {
            float th = float(s) / float(segments) * 2.0f * mathf::PI;
            Vec3 n{std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)};
            b.vertex(n * radius, n, {float(s) / float(segments), 1.0f - float(r) / float(rings)});
        }
    }
    auto at = [segments](int r, int s) { return std::uint32_t(r * (segments + 1) + s); };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            Vec3 out = m->vertices[at(r, s)].normal + m->vertices[at(r + 1, s + 1)].normal;
            b.tri(at(r, s), at(r + 1, s), at(r + 1, s + 1), out);
            b.tri(at(r, s), at(r + 1, s + 1), at(r, s + 1), out);
        }
    return finish(m, "Sphere");
}

// The base lies at y = 0, not centred like the box; x and z are centred. The ramp climbs from -z
// to the full height at +z.
std::shared_ptr<Mesh> Mesh::wedge(Vec3 size) {
    auto m = std::make_shared<Mesh>();
    Builder b{*m};
    float hx = size.x * 0.5f, hz = size.z * 0.5f, h = size.y;
    // Bottom, back, slope.
    b.quad({-hx, 0, -hz}, {-hx, 0, hz}, {hx, 0, hz}, {hx, 0, -hz}, Vec3::down(), {size.x, size.z});
    b.quad({-hx, 0, hz}, {-hx, h, hz}, {hx, h, hz}, {hx, 0, hz}, Vec3::forward(), {size.x, size.y});
    // The ramp runs along (0, h, size.z); its dot product with (0, size.z, -h) is zero, so this is
    // perpendicular to it and points up and towards -z.
    Vec3 slopeN = Vec3{0, size.z, -h}.normalized();
    // The texture follows the length of the ramp, not its footprint: depth 4 and height 3 give 5.
    float slopeLen = std::sqrt(size.z * size.z + h * h);
    b.quad({-hx, 0, -hz}, {-hx, h, hz}, {hx, h, hz}, {hx, 0, -hz}, slopeN, {size.x, slopeLen});
    // Two triangular sides.
    for (int side = 0; side < 2; ++side) {
        float x = side ? hx : -hx;
        Vec3 n = side ? Vec3::right() : Vec3::left();
        auto a = b.vertex({x, 0, -hz}, n, {0, 0});
        auto c = b.vertex({x, 0, hz}, n, {size.z, 0});
        auto d = b.vertex({x, h, hz}, n, {size.z, h});
        b.tri(a, c, d, n);
    }
    return finish(m, "Wedge");
}

}  // namespace engine
