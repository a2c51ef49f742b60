// What the renderer's files share: GL helpers, offscreen targets, the GPU caches, uniform
// locations, the lighting of a frame, and the renderer's state (Renderer::Impl) with one
// member per pass. Private to vantori_engine_gl.
//
// Files: gl_helpers.cpp (shaders, frustum, targets, the puff atlas) | gl_resources.cpp
// (programs, caches, init and shutdown) | gl_scene.cpp (the frame: lighting, shadow map,
// cameras) | gl_meshes.cpp (opaque and transparent meshes, sky, blob shadows) |
// gl_particles.cpp | gl_composite.cpp (bloom, tone mapping, grading) | gl_ui.cpp (UI,
// present, frame read)
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <epoxy/gl.h>

#include "engine/render/gl/gl_renderer.h"

namespace engine::gl {

// ---- GL helpers -----------------------------------------------------------------------------------------

GLuint program(const char* vs, const char* fs, const char* name);

Vec3 toLinear(Color c);

inline void uniform(GLint loc, Vec3 v) { glUniform3f(loc, v.x, v.y, v.z); }
inline void uniform(GLint loc, const Mat4& m) { glUniformMatrix4fv(loc, 1, GL_FALSE, m.m.data()); }

struct Plane {
    Vec3 n;
    float d;
};

/// Frustum planes of a view-projection matrix (normals point inwards).
std::array<Plane, 6> frustumPlanes(const Mat4& vp);

bool sphereVisible(const std::array<Plane, 6>& planes, Vec3 c, float r);

struct Target {
    GLuint fbo = 0, color = 0, depth = 0;  ///< depth: a texture (GL_DEPTH_COMPONENT24)
    int w = 0, h = 0;
    void release();
    /// (Re)creates a target: a colour texture unless `format` is 0, a depth texture when
    /// asked.
    void ensure(int width, int height, GLenum internal, GLenum format, GLenum type, bool withDepth);
};

/// Whether `cam` draws objects of `g`'s layer.
inline bool onLayer(const Camera& cam, const GameObject& g) { return (cam.cullingMask >> (g.layer() & 31)) & 1u; }

/// Soft puffs for particles: four variations in a 2x2 atlas, white with alpha.
std::vector<unsigned char> makePuffAtlas(int size);

// ---- caches and locations -------------------------------------------------------------------------------

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei count = 0;
    std::uint64_t version = 0;
    std::int64_t lastUsed = 0;
};

struct GpuTexture {
    GLuint tex = 0;
    std::uint64_t version = 0;
    std::int64_t lastUsed = 0;
};

/// The uniforms of the lighting block, shared by the lit and particle programs.
struct LightingLocations {
    GLint camPos, sunDir, sunColor, ambSky, ambEq, ambGround, shadowMap, shadowTexel, shadowDistance;
    GLint lightCount, lightPos, lightColor, lightDir, fogColor, fogParams;
    void find(GLuint p);
};

struct LitLocations {
    GLint model, viewProj, normalMat, shadowMat, uvST, shadowNormalOffset;
    LightingLocations lighting;
    GLint color, emission, smooth, metal, shininess, specK, tex;
    void find(GLuint p);
};

/// One variant of the lit program: the frame's shadow and fog modes and the material's kind
/// are compiled in. Made when first drawn with.
struct LitProgram {
    GLuint prog = 0;
    bool failed = false;
    LitLocations L{};
    std::int64_t cameraPass = -1;  ///< the camera pass whose uniforms it holds
};

/// The lit variants: shadow mode (0 none, 1 hard, 2 soft) x fog mode (0..3) x unlit x textured.
struct LitVariant {
    int shadow = 0, fog = 0;
    bool unlit = false, textured = false;
    int index() const { return ((shadow * 4 + fog) * 2 + (unlit ? 1 : 0)) * 2 + (textured ? 1 : 0); }
    static constexpr int count = 3 * 4 * 2 * 2;
};

struct ParticleProgram {
    GLuint prog = 0;
    bool failed = false;
    LightingLocations lighting{};
};

/// What every camera's lighting shares in a frame.
struct FrameLighting {
    Vec3 sunDir{0, -1, 0};
    Vec3 sunColor;          ///< linear, times intensity
    Vec3 ambSky, ambEq, ambGround;
    int shadowMode = 0;
    Mat4 shadowMat;
    float shadowTexel = 1.0f / 1024.0f;
    float shadowNormalOffset = 0.05f;
    float shadowDistance = 0;
    int fogMode = 0;
    Vec3 fogColorLinear;
    Vec3 fogParams;
};

struct CameraLights {
    int count = 0;
    float pos[32], color[32], dir[32];
};

struct ParticleVertex {
    float cx, cy, cz, ox, oy, r, g, b, a, u, v;
};

struct DrawItem {
    MeshRenderer* r;
    const Material* m;
    float depth;
    int variant;  ///< LitVariant::index()
};

/// One camera's pass: where it draws in the scene target and how it sees.
struct CameraView {
    Camera* cam = nullptr;
    GLint vx = 0, vy = 0;
    GLsizei vw = 1, vh = 1;
    Mat4 vp;
    std::array<Plane, 6> planes{};
    Vec3 camPos, camFwd;
    CameraLights lamps;
};

/// What the frame's passes read: the quality level, the environment and the sun.
struct FrameInputs {
    const QualitySettings::Level& q;
    const RenderSettings::Environment& env;
    Light* sun;
    int sceneWidth, sceneHeight;  ///< the scene target, pixels
};

/// GL state the mesh draws of one camera carry from draw to draw.
struct MeshDrawState {
    const CameraView* view = nullptr;
    LitProgram* prog = nullptr;
    GLuint boundVao = 0, boundTex = 0;
    bool culling = true;
};

// ---- the renderer's state --------------------------------------------------------------------------------

struct Renderer::Impl {
    GLuint depth = 0, blob = 0, bright = 0, blur = 0;
    /// The sky: by stars (bit 0) and fog (bit 1).
    std::array<GLuint, 4> skies{};
    /// The final pass: without post-processing, post-processing without bloom, with bloom.
    std::array<GLuint, 3> composites{};
    std::array<LitProgram, LitVariant::count> litPrograms{};
    std::array<ParticleProgram, 4> particlePrograms{};  ///< by fog mode
    std::int64_t cameraPass = 0;
    GLuint emptyVao = 0;
    Target scene, depthCopy, frame, bloomA, bloomB;
    Target graded;  ///< the composite at the scene's size when that is smaller than the frame
    GLuint shadowFbo = 0, shadowTex = 0;
    int shadowRes = 0;
    GLuint blobVao = 0, blobVbo = 0;
    GLuint partVao = 0, partVbo = 0, partEbo = 0;
    size_t partIndexCap = 0;
    GLuint puffTex = 0, whiteTex = 0;
    std::unordered_map<std::uint64_t, GpuMesh> meshes;
    std::unordered_map<std::uint64_t, GpuTexture> textures;
    std::int64_t frameNo = 0;
    bool ready = false;
    FrameLighting light;
    std::vector<DrawItem> opaque, transparent;
    std::vector<ParticleVertex> pverts;
    bool passTiming = false;
    std::chrono::steady_clock::time_point passMark;
    /// With pass timing on, waits for the GPU and adds the time since the last mark to `ms`.
    void lap(float& ms);

    // gl_resources.cpp
    GpuMesh& meshOf(const Mesh& m);
    GLuint texOf(const Texture2D& t);
    void evictUnused();
    void ensureShadowMap(int res);
    void setLighting(const LightingLocations& l, const Camera& cam, const CameraLights& lamps) const;
    /// The lit program of a variant (compiled when first asked for); nullptr when it does not
    /// compile.
    LitProgram* litProgram(int variant);
    ParticleProgram* particleProgram(int fogMode);
    /// The variant a mesh is drawn with in this frame.
    int litVariant(const MeshRenderer& r, const Material& m) const;

    // gl_scene.cpp
    void prepareLighting(const FrameInputs& in);
    void renderShadowMap(const FrameInputs& in, Camera* primary, FrameStats& stats);
    /// Draws one camera into the scene target; true when it asks for post-processing.
    bool renderCamera(Camera& cam, const FrameInputs& in, float kx, float ky, FrameStats& stats);

    // gl_meshes.cpp
    void collectVisible(const CameraView& view);
    void drawItem(const DrawItem& it, MeshDrawState& st, FrameStats& stats);
    /// Lays down the depth of the opaque meshes first, so that the lit pass shades each
    /// pixel once.
    void drawDepthPrepass(const CameraView& view);
    void drawOpaque(const CameraView& view, MeshDrawState& st, FrameStats& stats);
    void drawSky(const CameraView& view, const FrameInputs& in);
    void drawBlobShadows(const CameraView& view, FrameStats& stats);
    void drawTransparent(MeshDrawState& st, FrameStats& stats);

    // gl_particles.cpp
    void drawParticles(const CameraView& view, const FrameInputs& in, FrameStats& stats);

    // gl_composite.cpp
    /// Bloom (when the quality level has it), then tone mapping and grading into the frame;
    /// a scene smaller than the frame is graded at its own size and scaled up after.
    void compositeFrame(bool post, bool withBloom, int width, int height, FrameStats& stats);
};

}  // namespace engine::gl
