// Shared pieces of the drive content: layers, materials, procedural pictures, rendered parts
// and a mesh builder that merges shapes into one mesh (one renderer per car body).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "content/noise.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/render.h"
#include "state/GameLayers.h"

namespace content::drive {

// Layers of the drive (state/GameLayers.h).
inline constexpr int kCarLayer = GameLayers::Car;
inline constexpr int kGroundLayer = GameLayers::Ground;
inline constexpr int kTerrainLayer = GameLayers::Terrain;
inline constexpr int kTreeLayer = GameLayers::Tree;
inline constexpr int kDefaultLayer = 0;  ///< the engine's layer of every object not set otherwise
inline constexpr int kCarSensorLayer = GameLayers::CarSensor;
/// Names the drive's layers (idempotent).
void nameLayers();
/// Lets the car-sensor layer meet only the default layer in the collision matrix (idempotent;
/// the physics world's matrix starts afresh at every engine reset).
void separateCarSensors();

std::shared_ptr<engine::Material> material(engine::Color c, float smoothness = 0.25f, float metallic = 0.0f,
                                           engine::Color emission = engine::Color::black());

/// A rendered part under `parent` (the scene root when nullptr).
engine::MeshRenderer& part(engine::Transform* parent, const std::string& name, std::shared_ptr<engine::Mesh> mesh,
                           std::shared_ptr<engine::Material> mat, engine::Vec3 localPosition,
                           engine::Vec3 localScale = {1, 1, 1}, engine::Vec3 localEuler = {});

/// Shared unit shapes (made once).
std::shared_ptr<engine::Mesh> unitBox();
std::shared_ptr<engine::Mesh> unitCylinder();
std::shared_ptr<engine::Mesh> unitSphere();
std::shared_ptr<engine::Mesh> unitWedge();

/// Procedural pictures, made once each.
std::shared_ptr<engine::Texture2D> asphaltTexture();
/// Asphalt with white edge lines and a dashed yellow centre line, running along v.
std::shared_ptr<engine::Texture2D> roadTexture();
std::shared_ptr<engine::Texture2D> grassTexture();
std::shared_ptr<engine::Texture2D> pavementTexture();
/// Concrete with rows of windows, some lit; `seed` varies the lit ones.
std::shared_ptr<engine::Texture2D> facadeTexture(int seed);
/// Diagonal orange and white stripes.
std::shared_ptr<engine::Texture2D> stripeTexture();

/// A striped ramp of `size` (width, height, length, metres) rising along its heading `yaw`
/// (degrees), the centre of its low end at `foot`; a convex wedge on the ground layer under
/// `parent`, named `name`.
engine::GameObject& stripedRamp(engine::Transform& parent, engine::Vec3 foot, engine::Vec3 size, float yaw,
                                const std::string& name = "Ramp");
std::shared_ptr<engine::Texture2D> waterTexture();
/// A plain asphalt square of `size` metres where roads cross, just above the road surface,
/// casting no shadow.
engine::MeshRenderer& asphaltCrossing(engine::Transform& parent, engine::Vec3 center, float size);
/// A tree on the tree layer under `parent`, its foot at `base`: a capsule trunk collider, a
/// bark trunk and a `leaves` crown at `crownCentre` of `crownSize` (both in metres at scale 1).
engine::GameObject& colliderTree(engine::Transform& parent, engine::Vec3 base, float scale,
                                 std::shared_ptr<engine::Material> leaves, engine::Vec3 crownCentre,
                                 engine::Vec3 crownSize);

/// Appends shapes, each placed by position, rotation and scale, into one mesh.
class MeshBuilder {
public:
    void add(const engine::Mesh& shape, engine::Vec3 position, engine::Vec3 scale, engine::Quat rotation = {});
    void box(engine::Vec3 center, engine::Vec3 size, engine::Vec3 euler = {});
    /// A ramp shape (Mesh::wedge) of `size`, rising towards +z, its bottom centre at `bottomCenter`.
    void wedge(engine::Vec3 bottomCenter, engine::Vec3 size, engine::Vec3 euler = {});
    void cylinder(engine::Vec3 center, engine::Vec3 size, engine::Vec3 euler = {});
    /// A cross-section of a loft at `z`: from `bottom` to `top` (y), `bottomHalf` and
    /// `topHalf` metres either side of x = 0 at those heights.
    struct Section {
        float z, bottom, top, bottomHalf, topHalf;
    };
    /// A closed, flat-shaded hull through `sections` (in order of z), capped at both ends: a
    /// car's body or glass house drawn by a few sections along it.
    void loft(const std::vector<Section>& sections);
    bool empty() const { return mesh_->vertices.empty(); }
    /// The merged mesh (bounds computed); the builder starts empty again.
    std::shared_ptr<engine::Mesh> take(const std::string& name);

private:
    std::shared_ptr<engine::Mesh> mesh_ = std::make_shared<engine::Mesh>();
};

/// Merges the finished static scenery under `root` into a few big meshes, so a world costs
/// tens of draw calls instead of hundreds: the enabled renderers that nothing moves or
/// re-colours (their object and its parents below `root` hold only renderers, colliders and
/// lights, no rigid body; the renderer uses a shared material) are grouped by what their
/// material looks like, their layer, their shadow flags and the `cellSize` metre square of the
/// ground they stand on (so the merged meshes are still culled by the camera). Each group of two
/// or more becomes one renderer on a new "StaticBatch" object under `root`, and its members'
/// renderers are disabled (their colliders stay). Call once the world is built. Returns how
/// many renderers were merged.
int combineStaticMeshes(engine::Transform& root, float cellSize = 120.0f);

}  // namespace content::drive
