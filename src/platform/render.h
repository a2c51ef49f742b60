// What the game sees of rendering: meshes, materials, pictures, renderers, cameras, lights,
// the scene's lighting, particles, post-processing, quality levels and animator parameters.
//
// Sections:
//   Mat4, Ray, Rect       matrix and screen maths (column-major, left-handed like math.h)
//   Texture2D, Sprite     pictures with pixel access and addressing modes
//   Mesh                  procedural shapes (box, cylinder, plane, sphere, wedge)
//   Material              colour, transparency, emission; per-renderer instances
//   MeshRenderer          draws a mesh with a material; BlobShadow darkens the ground below
//   Camera                projection, the main camera (tag "MainCamera"), screen <-> world
//   Light, RenderSettings sun and lamps, ambient, fog, sky, day and night
//   ParticleSystem        billboard particles with presets (smoke, fire, explosion, wheel smoke)
//   PostProcessLayer/Volume  the post-processing switch
//   QualitySettings       levels 0..5 that change what a player sees
//   Animator              named float/bool parameters that content reads
//
// Everything here is plain data and simulation and works headless; the window's renderer
// (OpenGL 3.3) draws it. Screen coordinates are pixels with the origin at the bottom left, as
// in input.h. World units are metres.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/math.h"
#include "platform/object.h"

namespace engine {

// ---- Mat4, Ray, Rect ---------------------------------------------------------------------------

/// A 4x4 matrix, column-major (m[column * 4 + row]), acting on column vectors.
struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& at(int row, int col) { return m[size_t(col * 4 + row)]; }
    float at(int row, int col) const { return m[size_t(col * 4 + row)]; }
    static Mat4 identity() { return {}; }
    Mat4 operator*(const Mat4& o) const;
    /// Transforms a point (w = 1) with the perspective divide.
    Vec3 multiplyPoint(Vec3 p) const;
    /// Transforms a point (w = 1) without the divide (affine matrices).
    Vec3 multiplyPoint3x4(Vec3 p) const;
    Vec3 multiplyVector(Vec3 v) const;
    /// General inverse; the identity for a singular matrix.
    Mat4 inverse() const;
    Mat4 transposed() const;

    static Mat4 translate(Vec3 t);
    static Mat4 rotate(Quat q);
    static Mat4 scale(Vec3 s);
    static Mat4 trs(Vec3 t, Quat r, Vec3 s);
    /// Left-handed perspective: view space x right, y up, z forward, into GL clip space.
    static Mat4 perspective(float fovYDegrees, float aspect, float zNear, float zFar);
    /// Left-handed orthographic projection of the box [l,r] x [b,t] x [n,f] in view space.
    static Mat4 ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    /// View matrix of an eye at `eye` looking along `forward` (world to view).
    static Mat4 lookTo(Vec3 eye, Vec3 forward, Vec3 up = Vec3::up());
};

/// A half-line: origin and unit direction.
struct Ray {
    Vec3 origin;
    Vec3 direction{0, 0, 1};
    Vec3 getPoint(float distance) const { return origin + direction * distance; }
};

/// An axis-aligned rectangle: x, y is the minimum corner.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vec2 size() const { return {width, height}; }
    /// Inclusive of the minimum edges, exclusive of the maximum ones.
    bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    /// How far this and `o` reach into each other along x and y (zero or less where they do not).
    Vec2 overlap(const Rect& o) const {
        return {std::min(x + width, o.x + o.width) - std::max(x, o.x), std::min(y + height, o.y + o.height) - std::max(y, o.y)};
    }
    bool operator==(const Rect& o) const { return min() == o.min() && size() == o.size(); }
};

// ---- Texture2D, Sprite ---------------------------------------------------------------------------

enum class TextureWrapMode { Repeat, Clamp, Mirror };
enum class FilterMode { Point, Bilinear };

/// An RGBA picture kept in memory; the renderer uploads it when its version changes.
/// Pixel (0, 0) is the bottom-left one.
class Texture2D {
public:
    Texture2D(int width, int height, Color32 fill = {255, 255, 255, 255});

    /// Loads <asset dir>/<path> (PNG or JPEG; ".png" appended when there is no extension),
    /// shared per path; nullptr (with one error line) when missing or unreadable.
    static std::shared_ptr<Texture2D> load(const std::string& path);
    /// Reads a PNG or JPEG file at an absolute path (save data, not assets); nullptr when it is
    /// missing or unreadable. Not shared.
    static std::shared_ptr<Texture2D> loadFile(const std::string& file);
    /// Writes the picture as a PNG file (creating its directory); false when it cannot.
    bool savePng(const std::string& file) const;
    /// A 1x1 white picture, shared.
    static std::shared_ptr<Texture2D> white();

    std::string name;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;
    FilterMode filterMode = FilterMode::Bilinear;

    int width() const { return width_; }
    int height() const { return height_; }
    /// The pixel at integer coordinates; coordinates outside the picture follow wrapMode.
    Color getPixel(int x, int y) const;
    /// Bilinear sample at normalised coordinates (0..1 across the picture), by wrapMode.
    Color getPixelBilinear(float u, float v) const;
    /// Writes a pixel; out-of-range coordinates are ignored. Call apply() when done.
    void setPixel(int x, int y, Color c);
    void setPixels32(const std::vector<Color32>& pixels);
    const std::vector<Color32>& pixels32() const { return pixels_; }
    /// Marks the pixels changed so the renderer uploads them again.
    void apply() { ++version_; }
    std::uint64_t version() const { return version_; }
    /// Process-unique, never reused; the renderer's cache key.
    std::uint64_t uid() const { return uid_; }

private:
    int width_, height_;
    std::vector<Color32> pixels_;
    std::uint64_t version_ = 1;
    std::uint64_t uid_;
    int wrap(int v, int n) const;
};

/// A region of a picture shown by UI images.
struct Sprite {
    std::shared_ptr<Texture2D> texture;
    Rect rect;            ///< pixels of the texture
    std::string name;
    /// The whole of `texture`.
    static std::shared_ptr<Sprite> create(std::shared_ptr<Texture2D> texture);
    static std::shared_ptr<Sprite> create(std::shared_ptr<Texture2D> texture, Rect pixels);
    /// Texture2D::load of `path`, whole; nullptr when missing.
    static std::shared_ptr<Sprite> load(const std::string& path);
};

// ---- Mesh ---------------------------------------------------------------------------------------------

/// Triangles with normals and texture coordinates. Front faces are those whose corners
/// a, b, c give cross(b - a, c - a) along the outward normal (clockwise seen from outside in
/// this left-handed frame).
class Mesh {
public:
    struct Vertex {
        Vec3 position;
        Vec3 normal;
        Vec2 uv;
    };
    /// An axis-aligned box in the mesh's own space.
    struct Bounds {
        Vec3 center;
        Vec3 extents;  ///< half sizes
        Vec3 min() const { return center - extents; }
        Vec3 max() const { return center + extents; }
    };

    Mesh();
    std::string name;
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;  ///< three per triangle

    Bounds bounds() const { return bounds_; }
    void recalculateBounds();
    /// Smooth normals from the triangles (area weighted).
    void recalculateNormals();
    /// Call after editing vertices or indices so the renderer uploads them again.
    void markChanged();
    std::uint64_t version() const { return version_; }
    std::uint64_t uid() const { return uid_; }
    int triangleCount() const { return int(indices.size() / 3); }

    // Procedural shapes, centred on the origin unless said otherwise; sizes in metres.
    /// A box of `size`, with flat faces; texture coordinates run in metres along each face, so
    /// a tiled texture keeps its scale on long boxes.
    static std::shared_ptr<Mesh> box(Vec3 size = {1, 1, 1});
    /// A capped cylinder along y, `segments` sides (at least 3).
    static std::shared_ptr<Mesh> cylinder(float radius = 0.5f, float height = 1.0f, int segments = 24);
    /// A flat grid on y = 0 facing up; texture coordinates run 0..uvRepeat over it.
    static std::shared_ptr<Mesh> plane(float width = 10.0f, float depth = 10.0f, int subdivisions = 1,
                                       float uvRepeat = 1.0f);
    /// A UV sphere.
    static std::shared_ptr<Mesh> sphere(float radius = 0.5f, int segments = 24, int rings = 16);
    /// A ramp: the bottom face spans `size` x and z on y = 0; the slope rises from height 0 at
    /// z = -size.z/2 to size.y at z = +size.z/2, where a vertical back face closes it.
    static std::shared_ptr<Mesh> wedge(Vec3 size = {2, 1, 4});

private:
    Bounds bounds_;
    std::uint64_t version_ = 1;
    std::uint64_t uid_;
};

// ---- Material -------------------------------------------------------------------------------------------

enum class RenderMode {
    Opaque,       ///< alpha ignored
    Transparent,  ///< blended by colour alpha, drawn after the opaque objects, far to near
    Additive,     ///< added to what is behind (glows)
};

/// How a surface looks. Renderers share a material until one asks for its own instance
/// (MeshRenderer::material()).
class Material {
public:
    std::string name = "Material";
    Color color = Color::white();       ///< multiplies the texture; alpha used when not Opaque
    Color emission = Color::black();    ///< light the surface gives off itself (0..1, more glows)
    float smoothness = 0.3f;            ///< 0 matte .. 1 sharp, bright highlights
    float metallic = 0.0f;              ///< 0 plastic .. 1 metal (tints highlights, darkens diffuse)
    std::shared_ptr<Texture2D> mainTexture;  ///< none: plain colour
    Vec2 textureScale{1, 1};
    Vec2 textureOffset{0, 0};
    RenderMode renderMode = RenderMode::Opaque;
    bool doubleSided = false;
    bool unlit = false;                 ///< colour as is, no light, no shadow

    /// Convenience constructors.
    static std::shared_ptr<Material> create(Color color, const std::string& name = "Material");
    std::shared_ptr<Material> clone() const { return std::make_shared<Material>(*this); }
};

// ---- MeshRenderer, BlobShadow -------------------------------------------------------------------------

class MeshRenderer : public Component {
public:
    std::shared_ptr<Mesh> mesh;
    bool castShadows = true;
    bool receiveShadows = true;

    /// The material shared with other renderers.
    const std::shared_ptr<Material>& sharedMaterial() const { return shared_; }
    /// Sets the shared material; this renderer's own instance (if taken) is dropped.
    void setSharedMaterial(std::shared_ptr<Material> m);
    /// This renderer's own material instance, copied from the shared one on first use (a white
    /// default when there is none). Writing to it changes this renderer only.
    Material& material();
    /// What the renderer draws with: its instance if taken, else the shared material.
    const Material* activeMaterial() const { return instance_ ? instance_.get() : shared_.get(); }
    bool hasOwnMaterial() const { return instance_ != nullptr; }

    /// World-space bounds (an axis-aligned box around the transformed mesh bounds).
    Mesh::Bounds worldBounds() const;

    void onEnable() override;
    void onDisable() override;
    /// Enabled renderers on active objects, in the order they were enabled.
    static const std::vector<MeshRenderer*>& all();

private:
    std::shared_ptr<Material> shared_;
    std::shared_ptr<Material> instance_;
};

/// A soft dark patch on the ground under its object (cars): shown at every quality level,
/// beside the shadow maps of the higher ones.
class BlobShadow : public Component {
public:
    Vec2 size{2.0f, 4.2f};     ///< metres across (x) and along (z) the object
    float opacity = 0.6f;      ///< 0..1 at ground contact
    /// Height of the object's origin above the ground at rest, metres; without a ground probe
    /// the patch lies this far below the origin.
    float groundOffset = 0.0f;
    /// Above this height over the ground (metres) the patch has faded out.
    float fadeHeight = 6.0f;

    /// Finds the ground under a point: returns true and writes the ground height and normal.
    /// Content sets it to a physics ray cast; without it the patch uses groundOffset.
    using GroundProbe = std::function<bool(Vec3 from, float& groundY, Vec3& normal)>;
    static void setGroundProbe(GroundProbe probe);
    static const GroundProbe& groundProbe();

    /// Where the patch lies this frame: centre, normal, and opacity after fading (0 = hidden).
    void placement(Vec3& center, Vec3& normal, float& alpha) const;

    void onEnable() override;
    void onDisable() override;
    static const std::vector<BlobShadow*>& all();
};

// ---- Camera -------------------------------------------------------------------------------------------------

enum class CameraClearFlags { Skybox, SolidColor, DepthOnly };

class Camera : public Component {
public:
    float fieldOfView = 60.0f;   ///< vertical, degrees
    float nearClipPlane = 0.3f;  ///< metres
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;  ///< half the view height, metres
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    /// Render order: lower depth draws first (later cameras draw over earlier ones).
    float depth = 0.0f;
    /// Viewport as fractions of the screen (origin bottom left).
    Rect rect{0, 0, 1, 1};
    /// Layers this camera draws (bit n = layer n).
    std::uint32_t cullingMask = 0xFFFFFFFFu;

    /// The first enabled camera whose object is tagged "MainCamera", or nullptr.
    static Camera* main();
    /// Enabled cameras on active objects, in order of depth (then of enabling).
    static std::vector<Camera*> allCameras();

    /// The viewport in screen pixels (Input::screenSize()).
    Rect pixelRect() const;
    float aspect() const;
    Mat4 worldToCameraMatrix() const;
    Mat4 projectionMatrix() const;
    /// Projection times view.
    Mat4 viewProjectionMatrix() const;

    /// A ray from the camera through a screen point (pixels, origin bottom left).
    Ray screenPointToRay(Vec2 screen) const;
    /// x, y screen pixels; z = distance in front of the camera along its forward (negative
    /// behind it).
    Vec3 worldToScreenPoint(Vec3 world) const;
    /// The world point at screen (x, y) and z metres in front of the camera.
    Vec3 screenToWorldPoint(Vec3 screen) const;
    /// Where the ray through `screen` meets the plane through `planePoint` with `planeNormal`;
    /// false when it runs parallel to the plane or the plane is behind the camera.
    bool screenPointToPlane(Vec2 screen, Vec3 planePoint, Vec3 planeNormal, Vec3& out) const;

    void onEnable() override;
    void onDisable() override;
};

// ---- Light, RenderSettings ---------------------------------------------------------------------------------

enum class LightType { Directional, Point, Spot };
enum class LightShadows { None, Hard, Soft };

/// A directional light shines along its transform's forward; point and spot lights sit at
/// the transform (spots shine along forward).
class Light : public Component {
public:
    LightType type = LightType::Directional;
    Color color = Color::white();
    float intensity = 1.0f;
    float range = 10.0f;       ///< metres, point and spot
    float spotAngle = 30.0f;   ///< full cone angle, degrees
    LightShadows shadows = LightShadows::Soft;  ///< directional only; quality may lower it

    void onEnable() override;
    void onDisable() override;
    static const std::vector<Light*>& all();
};

enum class FogMode { Linear, Exponential, ExponentialSquared };

/// The scene's lighting environment (process-wide; Engine::reset restores the defaults).
class RenderSettings {
public:
    struct Environment {
        Color ambientSky{0.60f, 0.66f, 0.76f, 1};
        Color ambientEquator{0.50f, 0.50f, 0.49f, 1};
        Color ambientGround{0.30f, 0.27f, 0.23f, 1};
        float ambientIntensity = 1.0f;
        bool fog = true;
        FogMode fogMode = FogMode::Linear;
        Color fogColor{0.72f, 0.80f, 0.88f, 1};
        float fogDensity = 0.004f;       ///< per metre, exponential modes
        float fogStartDistance = 80.0f;  ///< metres, linear mode
        float fogEndDistance = 700.0f;
        Color skyTop{0.22f, 0.45f, 0.80f, 1};
        Color skyHorizon{0.72f, 0.82f, 0.92f, 1};
        Color skyGround{0.36f, 0.36f, 0.34f, 1};
        float stars = 0.0f;              ///< 0..1 how many stars the sky shows
    };
    static Environment& environment();
    /// The light the sky's sun disc and the shadows follow: the brightest enabled directional
    /// light, or nullptr.
    static Light* sun();
    /// Sets sun direction, colour and intensity (of sun(): a light that is enabled now, so not
    /// one still being built in a scene), ambient, fog and sky for a time of day in hours
    /// (0..24; 12 is noon, 0 midnight, dawn at 6, dusk at 18).
    static void setTimeOfDay(float hours);
    static float timeOfDay();
    static void resetToDefaults();
};

// ---- ParticleSystem -------------------------------------------------------------------------------------------

/// The settings of a particle system (what an effect preset writes).
struct ParticleSettings {
    enum class Shape { Point, Sphere, Cone };
    enum class Blend { Alpha, Additive };
    struct Range {
        float min = 1, max = 1;
    };
    // Emission
    float duration = 5.0f;        ///< seconds of one cycle
    bool looping = true;
    bool playOnAwake = true;
    float rateOverTime = 10.0f;   ///< particles per second while playing
    int burstCount = 0;           ///< particles at the start of each cycle
    int maxParticles = 500;
    // Each particle
    Range startLifetime{1.5f, 2.5f};  ///< seconds
    Range startSpeed{0.5f, 1.5f};     ///< metres per second
    Range startSize{0.4f, 0.8f};      ///< metres
    Range startRotation{0, 360};      ///< degrees
    Range rotationSpeed{-30, 30};     ///< degrees per second
    float endSizeFactor = 2.0f;       ///< size at death over size at birth
    Color startColor{1, 1, 1, 0.8f};
    Color midColor{1, 1, 1, 0.5f};    ///< at half life
    Color endColor{1, 1, 1, 0};
    float gravityModifier = 0.0f;     ///< times 9.81 m/s^2 downwards (negative rises)
    float drag = 0.5f;                ///< fraction of speed lost per second
    Vec3 constantVelocity{0, 0, 0};   ///< added to each particle (wind, buoyancy), m/s
    // Shape: emits along the transform's up (local +y)
    Shape shape = Shape::Cone;
    float shapeAngle = 15.0f;         ///< cone half angle, degrees
    float shapeRadius = 0.1f;         ///< metres
    Blend blend = Blend::Alpha;
    /// How much the scene's light colours Alpha particles (0 = self-coloured, 1 = lit like a
    /// surface). Additive particles are always self-coloured.
    float lighting = 0.7f;
    std::shared_ptr<Texture2D> texture;  ///< none: the built-in soft puff
};

/// Billboard particles, simulated in game time (they stop while the game is paused). Each
/// system has its own random generator, so particles never change the game's random numbers.
/// Emission and capacity are scaled by the quality level's particle budget.
class ParticleSystem : public Component, public ParticleSettings {
public:
    enum class Preset { Smoke, Fire, Explosion, WheelSmoke, Sparks };
    struct Particle {
        Vec3 position;   ///< world metres
        Vec3 velocity;   ///< metres per second
        float size;      ///< metres across
        float rotation;  ///< degrees
        float spin;      ///< degrees per second
        float age;       ///< seconds
        float lifetime;  ///< seconds
        float seed;      ///< 0..1, picks a sprite variation
    };

    /// Replaces every setting with the preset's (the living particles stay).
    void applyPreset(Preset p);
    void play();
    /// Stops emitting; with clear, removes the living particles too.
    void stop(bool clear = false);
    void clear();
    /// Emits `count` particles now (capped by capacity).
    void emit(int count);
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && !stopped_; }
    int particleCount() const { return int(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    /// Colour and size of a particle at its age.
    Color colorOf(const Particle& p) const;
    float sizeOf(const Particle& p) const;
    void setRandomSeed(std::uint32_t seed);
    /// Advances the simulation by `dt` seconds (update() does this with the frame time).
    void simulate(float dt);

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;
    static const std::vector<ParticleSystem*>& all();

private:
    std::vector<Particle> particles_;
    std::uint32_t rng_ = 0x9E3779B9u;
    bool playing_ = false;
    bool stopped_ = false;
    float cycleTime_ = 0;
    float emitDebt_ = 0;
    bool burstDone_ = false;
    float rand01();
    float range(Range r) { return r.min + (r.max - r.min) * rand01(); }
    void spawnOne();
};

// ---- post-processing -----------------------------------------------------------------------------------------------

/// Put on a camera's object: that camera's picture goes through post-processing while this
/// component is enabled and an enabled PostProcessVolume exists.
class PostProcessLayer : public Component {
public:
    void onEnable() override;
    void onDisable() override;
    static const std::vector<PostProcessLayer*>& all();
};

/// The look of post-processing. The enabled volume with the highest priority applies.
class PostProcessVolume : public Component {
public:
    int priority = 0;
    float bloomIntensity = 0.6f;    ///< 0 none .. 2 strong glow around bright parts
    float bloomThreshold = 0.75f;   ///< brightness (0..1) where glow starts
    float exposure = 1.0f;          ///< brightness factor
    float contrast = 1.08f;         ///< 1 unchanged
    float saturation = 1.12f;       ///< 1 unchanged, 0 grey
    float vignette = 0.35f;         ///< 0 none .. 1 dark corners
    Color colorFilter = Color::white();

    void onEnable() override;
    void onDisable() override;
    static const std::vector<PostProcessVolume*>& all();
    /// The volume that applies now, or nullptr.
    static PostProcessVolume* active();
};

// ---- QualitySettings ---------------------------------------------------------------------------------------------

/// Graphics quality levels 0..5: "Very Low", "Low", "Medium", "High", "Very High", "Ultra".
/// The game uses 0, 2 and 3 for its low, medium and high settings.
class QualitySettings {
public:
    struct Level {
        std::string name;
        float resolutionScale;   ///< 3D picture size over window size (the UI stays sharp)
        LightShadows shadows;    ///< shadow maps (blob shadows show at every level)
        int shadowResolution;    ///< texels per side of the shadow map
        float shadowDistance;    ///< metres from the camera that shadows reach
        float particleBudget;    ///< 0..1 factor on particle emission and capacity
        float drawDistance;      ///< metres: cameras see no farther (and fog ends there)
        bool softParticles;      ///< particles fade where they meet surfaces instead of cutting them
        bool bloom;              ///< post-processing's glow around bright parts
    };
    static constexpr int levelCount = 6;
    static int qualityLevel();
    /// Clamps to 0..levelCount-1; raises levelChanged when the level changes.
    static void setQualityLevel(int level);
    static const Level& current();
    static const Level& level(int index);
    static std::vector<std::string> names();
    static Event<int>& levelChanged();
    /// Whether the pictures are drawn by a software renderer (no graphics card at work), as
    /// the window found when it opened; a game may pick a lighter level then.
    static bool softwareRendered();
    static void setSoftwareRendered(bool software);
};

// ---- Animator --------------------------------------------------------------------------------------------------------

/// Named parameters of an object's animation ("Vertical", "Horizontal"); content components
/// read them to move limbs or wheels. Unknown names read as 0 / false.
class Animator : public Component {
public:
    float speed = 1.0f;
    void setFloat(const std::string& name, float value);
    float getFloat(const std::string& name) const;
    void setBool(const std::string& name, bool value);
    bool getBool(const std::string& name) const;
    /// A trigger stays set until consumed by consumeTrigger.
    void setTrigger(const std::string& name);
    bool consumeTrigger(const std::string& name);

private:
    std::vector<std::pair<std::string, float>> floats_;
    std::vector<std::pair<std::string, bool>> bools_;
    std::vector<std::string> triggers_;
};

}  // namespace engine
