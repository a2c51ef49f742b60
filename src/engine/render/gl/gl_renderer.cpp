// The OpenGL renderer.
//
// Sections: GL helpers | resources (programs, targets, caches) | shadow map | cameras
//           (opaque, sky, blob shadows, transparent, particles) | composite | UI | frame read
#include "engine/render/gl/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <epoxy/gl.h>
#include <imgui.h>

#include "engine/render/gl/shaders.h"
#include "imgui_impl_opengl3.h"
#include "platform/input.h"
#include "platform/log.h"

namespace engine::gl {

namespace {

// ---- GL helpers ----------------------------------------------------------------------------------------

GLuint compile(GLenum type, const char* src, const char* name) {
    // Returns 0 on failure, after logging the driver's message under the given name; otherwise the
    // caller owns the shader.
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::error(std::string("renderer: shader ") + name + " does not compile: " + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Links one vertex and one fragment shader. The result is 0 if a stage does not compile or the
// link fails, and init() tests for that; otherwise the caller owns the program.
GLuint program(const char* vs, const char* fs, const char* name) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, name), f = compile(GL_FRAGMENT_SHADER, fs, name);
    if (!v || !f) return 0;
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Once attached, a shader is only marked for deletion here and lives on until the program
    // itself is deleted, so no shader names need to be kept.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Log::error(std::string("renderer: program ") + name + " does not link: " + log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Approximates sRGB decoding with a 2.2 power: 0.5 becomes about 0.218. Negative channels are
// raised to 0 first, because a fractional power of a negative number is NaN. Alpha is dropped.
Vec3 toLinear(Color c) {
    return {std::pow(std::max(c.r, 0.0f), 2.2f), std::pow(std::max(c.g, 0.0f), 2.2f), std::pow(std::max(c.b, 0.0f), 2.2f)};
}

void uniform(GLint loc, Vec3 v) { glUniform3f(loc, v.x, v.y, v.z); }
// The matrix is sent without transposing, so m.m has to hold its columns one after another.
void uniform(GLint loc, const Mat4& m) { glUniformMatrix4fv(loc, 1, GL_FALSE, m.m.data()); }

// The points p with dot(n, p) + d >= 0 are on the inner side. With n at unit length, that sum is
// the distance in world units.
struct Plane {
    Vec3 n;
    float d;
};

/// Frustum planes of a view-projection matrix (normals point inwards).
std::array<Plane, 6> frustumPlanes(const Mat4& vp) {
    std::array<Plane, 6> p{};
    // Clip space keeps a point when -w <= x, y, z <= w. Each of these six tests is the last matrix
    // row plus or minus one of the other rows, which is what make() builds.
    auto row = [&](int r) { return std::array<float, 4>{vp.at(r, 0), vp.at(r, 1), vp.at(r, 2), vp.at(r, 3)}; };
    auto r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    auto make = [](std::array<float, 4> a, std::array<float, 4> b, float s) {
        Vec3 n{a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2]};
        float d = a[3] + s * b[3];
        // Dividing by the length turns d into a real distance, which sphereVisible() needs to
        // compare with a radius. A row sum of (0.1, 0, 0, 1) becomes normal (1, 0, 0) and d 10,
        // the plane x = -10.
        float l = n.length();
        return Plane{n / l, d / l};
    };
    p[0] = make(r3, r0, 1);
    p[1] = make(r3, r0, -1);
    p[2] = make(r3, r1, 1);
    p[3] = make(r3, r1, -1);
    p[4] = make(r3, r2, 1);
    p[5] = make(r3, r2, -1);
    return p;
}

// Rejects a sphere only when it lies wholly behind one plane. A sphere just outside a corner of
// the frustum can still pass, which costs a draw but never drops a visible object.
bool sphereVisible(const std::array<Plane, 6>& planes, Vec3 c, float r) {
    for (const Plane& p : planes)
        if (Vec3::dot(p.n, c) + p.d < -r) return false;
    return true;
}

// An offscreen framebuffer with its textures, which it owns through plain GL names. There is no
// destructor, so release() has to be called while the context is current, and a copy would share
// the same names.
struct Target {
    GLuint fbo = 0, color = 0, depth = 0;  ///< depth: a texture (GL_DEPTH_COMPONENT24)
    int w = 0, h = 0;
    void release() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (color) glDeleteTextures(1, &color);
        if (depth) glDeleteTextures(1, &depth);
        *this = Target{};
    }
    /// (Re)creates a target: a colour texture unless `format` is 0, a depth texture when
    /// asked.
    void ensure(int width, int height, GLenum internal, GLenum format, GLenum type, bool withDepth) {
        // Sizes of zero or less become 1, so a minimised window still gets a valid target. Use w
        // and h for the viewport rather than the size asked for.
        width = std::max(width, 1);
        height = std::max(height, 1);
        // Only the size is compared, not the formats, so each target has to be asked for with the
        // same formats every time. When it does rebuild, the new framebuffer and texture stay
        // bound, and callers must bind what they need afterwards.
        if (fbo && w == width && h == height) return;
        release();
        w = width;
        h = height;
        auto texture = [&](GLuint& t, GLint in, GLenum fmt, GLenum ty, GLint filter) {
            glGenTextures(1, &t);
            glBindTexture(GL_TEXTURE_2D, t);
            glTexImage2D(GL_TEXTURE_2D, 0, in, w, h, 0, fmt, ty, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        };
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        if (format) {
            texture(color, GLint(internal), format, type, GL_LINEAR);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        } else {
            // With no colour texture, the draw and read buffers are switched off, since a
            // framebuffer that still names a missing colour attachment can count as incomplete.
            glDrawBuffer(GL_NONE);
            glReadBuffer(GL_NONE);
        }
        if (withDepth) {
            // Depth is sampled with nearest filtering, as a blend of two depths across an edge
            // would describe no real surface. The fixed 24-bit format also lets one target's depth
            // be blitted to another's, which GL allows only between equal formats.
            texture(depth, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_FLOAT, GL_NEAREST);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
        }
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            Log::error("renderer: an offscreen target is incomplete (" + std::to_string(w) + "x" + std::to_string(h) + ")");
    }
};

// The GL copy of a Mesh. version is the mesh version last uploaded and lastUsed the frame it was
// last asked for; meshOf() and evictUnused() work from these two.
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

// init() fills this with a positional list, so the order of the members is part of the contract.
// All are GLint, and the compiler would not notice two that were swapped.
struct LitLocations {
    GLint model, viewProj, normalMat, shadowMat, uvST, shadowNormalOffset;
    GLint camPos, sunDir, sunColor, ambSky, ambEq, ambGround, shadowMode, shadowMap, shadowTexel, shadowDistance;
    GLint lightCount, lightPos, lightColor, lightDir, fogMode, fogColor, fogParams;
    GLint color, emission, smooth, metal, unlit, hasTex, receiveShadows, tex;
};

/// The uniforms of the lighting block, shared by the lit and particle programs.
struct LightingLocations {
    // The order matters here too: renderScene() builds one of these by position from the lit
    // program's locations.
    GLint camPos, sunDir, sunColor, ambSky, ambEq, ambGround, shadowMode, shadowMap, shadowTexel, shadowDistance;
    GLint lightCount, lightPos, lightColor, lightDir, fogMode, fogColor, fogParams;
    // A uniform the program does not use gets location -1, which the glUniform calls ignore, so
    // programs may leave out parts of the block.
    void find(GLuint p) {
        camPos = glGetUniformLocation(p, "uCamPos");
        sunDir = glGetUniformLocation(p, "uSunDir");
        sunColor = glGetUniformLocation(p, "uSunColor");
        ambSky = glGetUniformLocation(p, "uAmbSky");
        ambEq = glGetUniformLocation(p, "uAmbEq");
        ambGround = glGetUniformLocation(p, "uAmbGround");
        shadowMode = glGetUniformLocation(p, "uShadowMode");
        shadowMap = glGetUniformLocation(p, "uShadowMap");
        shadowTexel = glGetUniformLocation(p, "uShadowTexel");
        shadowDistance = glGetUniformLocation(p, "uShadowDistance");
        lightCount = glGetUniformLocation(p, "uLightCount");
        lightPos = glGetUniformLocation(p, "uLightPos");
        lightColor = glGetUniformLocation(p, "uLightColor");
        lightDir = glGetUniformLocation(p, "uLightDir");
        fogMode = glGetUniformLocation(p, "uFogMode");
        fogColor = glGetUniformLocation(p, "uFogColor");
        fogParams = glGetUniformLocation(p, "uFogParams");
    }
};

/// What every camera's lighting shares in a frame.
struct FrameLighting {
    // The direction the light travels, from the sun towards the scene; straight down when there is
    // no sun.
    Vec3 sunDir{0, -1, 0};
    Vec3 sunColor;          ///< linear, times intensity
    Vec3 ambSky, ambEq, ambGround;
    // 0 is no shadow map, 1 hard and 2 soft.
    int shadowMode = 0;
    Mat4 shadowMat;
    // One shadow map texel in texture coordinates, while shadowNormalOffset is a length in world
    // units.
    float shadowTexel = 1.0f / 1024.0f;
    float shadowNormalOffset = 0.05f;
    float shadowDistance = 0;
    // 0 is no fog, 1 linear, 2 exponential, and 3 the remaining mode.
    int fogMode = 0;
    Vec3 fogColorLinear;
    // Density, start distance and end distance, in that order.
    Vec3 fogParams;
};

// Room for eight lamps of four floats in each array, laid out for glUniform4fv. The fourth floats
// hold the range (pos), the spot flag (color) and the cosine of the half angle (dir).
struct CameraLights {
    int count = 0;
    float pos[32], color[32], dir[32];
};

/// Soft puffs for particles: four variations in a 2x2 atlas, white with alpha.
std::vector<unsigned char> makePuffAtlas(int size) {
    std::vector<unsigned char> px(size_t(size) * size_t(size) * 4, 255);
    // Gives a repeatable value from 0 to 1 for a grid point and a seed. The arithmetic is
    // unsigned, so overflow simply wraps and negative coordinates are fine.
    auto hash = [](int x, int y, int s) {
        std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + std::uint32_t(s) * 2147483647u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
    };
    auto noise = [&](float x, float y, int s) {
        // floor() is needed because the coordinates go below zero: a cast alone would turn -0.5
        // into 0 and mirror the noise about the axes.
        int xi = int(std::floor(x)), yi = int(std::floor(y));
        float fx = x - float(xi), fy = y - float(yi);
        // Smooths the blend weight so that its slope is 0 at both grid points, which hides the
        // grid lines. 0, 0.5 and 1 stay as they are, and 0.25 becomes about 0.156.
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        float a = hash(xi, yi, s), b = hash(xi + 1, yi, s), c = hash(xi, yi + 1, s), d = hash(xi + 1, yi + 1, s);
        return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
    };
    int half = size / 2;
    for (int v = 0; v < 4; ++v) {
        // Cell v sits at column v % 2 and row v / 2. With size 128, cell 3 starts at (64, 64). The
        // particle code picks its texture coordinates by the same rule.
        int ox = (v % 2) * half, oy = (v / 2) * half;
        for (int y = 0; y < half; ++y)
            for (int x = 0; x < half; ++x) {
                // Texel centres are mapped to -1..1 across the cell, so r is 0 in the middle and 1
                // at the cell's edge.
                float u = (float(x) + 0.5f) / float(half) * 2 - 1, w = (float(y) + 0.5f) / float(half) * 2 - 1;
                float r = std::sqrt(u * u + w * w);
                // Three octaves whose weights add up to 1, so n stays within 0 to 1. The offsets
                // and seeds depend on v, which makes the four puffs differ.
                float n = 0.55f * noise(u * 3 + 10 * float(v), w * 3, v) + 0.3f * noise(u * 6, w * 6 + 5, v + 9) +
                          0.15f * noise(u * 12, w * 12, v + 17);
                // Solid up to r 0.15, then falling to 0 at r 1; r 0.575 gives 0.5. Alpha is thus
                // zero in the outermost texels of a cell, and linear filtering at full size does
                // not pull in the neighbouring puff.
                float edge = 1.0f - std::clamp((r - 0.15f) / 0.85f, 0.0f, 1.0f);
                float a = std::pow(edge, 1.6f) * (0.45f + 0.75f * n);
                a = std::clamp(a, 0.0f, 1.0f);
                float shade = 0.82f + 0.18f * n;
                unsigned char* p = &px[(size_t(oy + y) * size_t(size) + size_t(ox + x)) * 4];
                p[0] = p[1] = p[2] = static_cast<unsigned char>(shade * 255);
                p[3] = static_cast<unsigned char>(a * 255);
            }
    }
    return px;
}

// Eleven floats, 44 bytes. The four corners of a quad repeat its centre (cx, cy, cz) and differ in
// the offset (ox, oy) and the texture coordinates. The attribute offsets in init() follow this
// order and must change with it.
struct ParticleVertex {
    float cx, cy, cz, ox, oy, r, g, b, a, u, v;
};

// Borrowed pointers for one camera's pass; the lists are cleared and refilled for the next camera.
struct DrawItem {
    MeshRenderer* r;
    const Material* m;
    float depth;
};

}  // namespace

// ---- resources ------------------------------------------------------------------------------------------

struct Renderer::Impl {
    // GL program names, where 0 means not built.
    GLuint lit = 0, depth = 0, sky = 0, blob = 0, particle = 0, bright = 0, blur = 0, composite = 0;
    LitLocations L{};
    LightingLocations particleLighting{};
    // The core profile refuses to draw without a vertex array bound, so the full-screen passes,
    // which read no attributes, bind this one.
    GLuint emptyVao = 0;
    // scene is the half-float target at scaled resolution and depthCopy a sampled copy of its
    // depth. frame holds the finished 8-bit picture at output size, and the last three serve the
    // bloom.
    Target scene, depthCopy, frame, bloomA, bloomB, brightT;
    GLuint shadowFbo = 0, shadowTex = 0;
    int shadowRes = 0;
    GLuint blobVao = 0, blobVbo = 0;
    GLuint partVao = 0, partVbo = 0, partEbo = 0;
    // How many quads the index buffer covers, not how many indices.
    size_t partIndexCap = 0;
    GLuint puffTex = 0, whiteTex = 0;
    // Both caches are keyed by uid(), not by address, so a new object that reuses freed memory is
    // not taken for the old one.
    std::unordered_map<std::uint64_t, GpuMesh> meshes;
    std::unordered_map<std::uint64_t, GpuTexture> textures;
    std::int64_t frameNo = 0;
    // Set at the very end of init(); until then the drawing and reading methods return early.
    bool ready = false;
    FrameLighting light;
    // Kept between cameras and frames so that their memory is reused; the contents have no meaning
    // outside a camera's pass.
    std::vector<DrawItem> opaque, transparent;
    std::vector<ParticleVertex> pverts;

    // Returns the GL copy of a mesh, uploading it when it is new or its version has changed. The
    // reference stays valid as the map grows, until the entry is erased. An upload changes the
    // bound vertex array, so callers bind theirs afterwards.
    GpuMesh& meshOf(const Mesh& m) {
        GpuMesh& g = meshes[m.uid()];
        g.lastUsed = frameNo;
        if (g.vao && g.version == m.version()) return g;
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ebo);
        }
        // The vertex array comes first because it records the index buffer binding and the
        // attribute pointers set below.
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        // The attribute offsets below assume 3 + 3 + 2 tightly packed floats; padding or a new
        // field in Vertex would stop the build here.
        static_assert(sizeof(Mesh::Vertex) == 8 * sizeof(float), "vertex layout");
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m.vertices.size() * sizeof(Mesh::Vertex)), m.vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.indices.size() * sizeof(std::uint32_t)), m.indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Mesh::Vertex), reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Mesh::Vertex), reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Mesh::Vertex), reinterpret_cast<void*>(6 * sizeof(float)));
        g.count = GLsizei(m.indices.size());
        g.version = m.version();
        return g;
    }

    // Works like meshOf(), for textures. An upload goes through whichever texture unit is active
    // and leaves the texture bound there, so unit 0 has to be active to spare the shadow map on
    // unit 1.
    GLuint texOf(const Texture2D& t) {
        GpuTexture& g = textures[t.uid()];
        g.lastUsed = frameNo;
        if (g.tex && g.version == t.version()) return g.tex;
        if (!g.tex) glGenTextures(1, &g.tex);
        glBindTexture(GL_TEXTURE_2D, g.tex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t.pixels32().data());
        GLint wrap = t.wrapMode == TextureWrapMode::Clamp ? GL_CLAMP_TO_EDGE
                   : t.wrapMode == TextureWrapMode::Mirror ? GL_MIRRORED_REPEAT : GL_REPEAT;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        // Point filtering reads level 0 only, so no mipmaps are built. The other branch has to
        // build them, since its minifying filter treats a texture without a full chain as
        // incomplete.
        if (t.filterMode == FilterMode::Point) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        } else {
            glGenerateMipmap(GL_TEXTURE_2D);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        }
        g.version = t.version();
        return g.tex;
    }

    void evictUnused() {
        // The sweep runs once in 600 frames and drops what has been idle for more than 600, so an
        // unused entry goes after 601 to 1200 frames. One last used in frame 599 goes at 1200; one
        // last used in frame 600 stays until 1800.
        if (frameNo % 600 != 0) return;
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (frameNo - it->second.lastUsed > 600) {
                glDeleteVertexArrays(1, &it->second.vao);
                glDeleteBuffers(1, &it->second.vbo);
                glDeleteBuffers(1, &it->second.ebo);
                // erase() returns the next entry; advancing the erased iterator would be
                // undefined.
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = textures.begin(); it != textures.end();) {
            if (frameNo - it->second.lastUsed > 600) {
                glDeleteTextures(1, &it->second.tex);
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
    }

    void ensureShadowMap(int res) {
        // Rebuilds the texture only when the resolution changes; the framebuffer object is kept
        // and given the new texture.
        if (shadowTex && shadowRes == res) return;
        if (shadowTex) glDeleteTextures(1, &shadowTex);
        if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
        glGenTextures(1, &shadowTex);
        glBindTexture(GL_TEXTURE_2D, shadowTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, res, res, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
        // Together with the compare mode below, linear filtering makes GL blend the results of
        // neighbouring depth tests instead of the depths, which softens shadow edges.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        shadowRes = res;
    }

    // Sends the shared lighting values to the program in use, so glUseProgram has to come first
    // and l has to hold that same program's locations.
    void setLighting(const LightingLocations& l, const Camera& cam, const CameraLights& lamps) const {
        uniform(l.camPos, cam.transform().position());
        uniform(l.sunDir, light.sunDir);
        uniform(l.sunColor, light.sunColor);
        uniform(l.ambSky, light.ambSky);
        uniform(l.ambEq, light.ambEq);
        uniform(l.ambGround, light.ambGround);
        glUniform1i(l.shadowMode, light.shadowMode);
        // The sampler reads unit 1, where renderScene() binds the shadow texture before the camera
        // loop.
        glUniform1i(l.shadowMap, 1);
        glUniform1f(l.shadowTexel, light.shadowTexel);
        glUniform1f(l.shadowDistance, light.shadowDistance);
        glUniform1i(l.lightCount, lamps.count);
        // With no lamps the arrays are left as they were, since the count of 0 already tells the
        // shader to use none.
        if (lamps.count) {
            glUniform4fv(l.lightPos, lamps.count, lamps.pos);
            glUniform4fv(l.lightColor, lamps.count, lamps.color);
            glUniform4fv(l.lightDir, lamps.count, lamps.dir);
        }
        glUniform1i(l.fogMode, light.fogMode);
        uniform(l.fogColor, light.fogColorLinear);
        uniform(l.fogParams, light.fogParams);
    }
};

// No GL call happens here, so a Renderer can be made before there is a context; init() needs one.
Renderer::Renderer() : d_(std::make_unique<Impl>()) {}
// Defaulted here because unique_ptr needs the full Impl to destroy it. It frees no GL objects:
// shutdown() does that and has to run while the context is still current.
Renderer::~Renderer() = default;

bool Renderer::init() {
    Impl& d = *d_;
    namespace s = shaders;
    // The version directive has to come before any other GLSL, so it is put in front of the joined
    // pieces here. The lit and particle shaders share the lighting source this way.
    const std::string litFs = std::string("#version 330 core\n") + s::kLightingGlsl + s::kLitFragment;
    const std::string partFs = std::string("#version 330 core\n") + s::kLightingGlsl + s::kParticleFragment;
    d.lit = program(s::kLitVertex, litFs.c_str(), "lit");
    d.depth = program(s::kDepthVertex, s::kDepthFragment, "depth");
    d.sky = program(s::kFullscreenVertex, s::kSkyFragment, "sky");
    d.blob = program(s::kBlobVertex, s::kBlobFragment, "blob shadow");
    d.particle = program(s::kParticleVertex, partFs.c_str(), "particle");
    d.bright = program(s::kFullscreenVertex, s::kBrightFragment, "bright pass");
    d.blur = program(s::kFullscreenVertex, s::kBlurFragment, "blur");
    d.composite = program(s::kFullscreenVertex, s::kCompositeFragment, "composite");
    // One missing program is enough to fail. ready then stays false, and renderScene(),
    // renderUi(), present() and readFrame() do nothing.
    if (!d.lit || !d.depth || !d.sky || !d.blob || !d.particle || !d.bright || !d.blur || !d.composite) return false;

    GLuint p = d.lit;
    auto loc = [&](const char* n) { return glGetUniformLocation(p, n); };
    // Positional: the names have to follow the order of the members in LitLocations exactly.
    d.L = {loc("uModel"), loc("uViewProj"), loc("uNormalMat"), loc("uShadowMat"), loc("uUvST"), loc("uShadowNormalOffset"),
           loc("uCamPos"), loc("uSunDir"), loc("uSunColor"), loc("uAmbSky"), loc("uAmbEq"), loc("uAmbGround"),
           loc("uShadowMode"), loc("uShadowMap"), loc("uShadowTexel"), loc("uShadowDistance"), loc("uLightCount"),
           loc("uLightPos"), loc("uLightColor"), loc("uLightDir"), loc("uFogMode"), loc("uFogColor"), loc("uFogParams"),
           loc("uColor"), loc("uEmission"), loc("uSmooth"), loc("uMetal"), loc("uUnlit"), loc("uHasTex"),
           loc("uReceiveShadows"), loc("uTex")};
    d.particleLighting.find(d.particle);

    glGenVertexArrays(1, &d.emptyVao);

    glGenVertexArrays(1, &d.blobVao);
    glGenBuffers(1, &d.blobVbo);
    glBindVertexArray(d.blobVao);
    glBindBuffer(GL_ARRAY_BUFFER, d.blobVbo);
    glEnableVertexAttribArray(0);
    // A blob vertex is six floats: position, then texture coordinates and alpha together as the
    // second attribute.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));

    glGenVertexArrays(1, &d.partVao);
    glGenBuffers(1, &d.partVbo);
    glGenBuffers(1, &d.partEbo);
    glBindVertexArray(d.partVao);
    glBindBuffer(GL_ARRAY_BUFFER, d.partVbo);
    // Bound while partVao is bound, so the vertex array remembers it and a later glDrawElements
    // finds the indices without binding them again.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.partEbo);
    const GLsizei stride = sizeof(ParticleVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    // Offsets count the floats of ParticleVertex: centre at 0, corner offset at 3, colour at 5,
    // texture coordinates at 9.
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(9 * sizeof(float)));
    glBindVertexArray(0);

    const int puff = 128;
    auto px = makePuffAtlas(puff);
    glGenTextures(1, &d.puffTex);
    glBindTexture(GL_TEXTURE_2D, d.puffTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, puff, puff, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A single white texel stands in wherever a sampler needs a texture but there is none:
    // untextured materials, and the composite without bloom.
    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &d.whiteTex);
    glBindTexture(GL_TEXTURE_2D, d.whiteTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    d.ready = true;
    return true;
}

void Renderer::shutdown() {
    Impl& d = *d_;
    // A second call, or one after a failed init(), returns here.
    if (!d.ready) return;
    for (auto& [id, m] : d.meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
    d.meshes.clear();
    for (auto& [id, t] : d.textures) glDeleteTextures(1, &t.tex);
    d.textures.clear();
    for (GLuint p : {d.lit, d.depth, d.sky, d.blob, d.particle, d.bright, d.blur, d.composite}) glDeleteProgram(p);
    d.scene.release();
    d.depthCopy.release();
    d.frame.release();
    d.bloomA.release();
    d.bloomB.release();
    d.brightT.release();
    if (d.shadowTex) glDeleteTextures(1, &d.shadowTex);
    if (d.shadowFbo) glDeleteFramebuffers(1, &d.shadowFbo);
    GLuint vaos[] = {d.emptyVao, d.blobVao, d.partVao};
    glDeleteVertexArrays(3, vaos);
    GLuint bufs[] = {d.blobVbo, d.partVbo, d.partEbo};
    glDeleteBuffers(3, bufs);
    GLuint texs[] = {d.puffTex, d.whiteTex};
    glDeleteTextures(2, texs);
    // Clears the names just deleted and resets ready, so nothing can delete or use them again.
    d = Impl{};
}

// May upload, and counts as a use in this frame. Ask for the name again whenever it is needed
// instead of storing it, because idle textures are evicted.
unsigned Renderer::textureOf(const Texture2D& t) { return d_->texOf(t); }

// ---- the scene --------------------------------------------------------------------------------------------

namespace {

// Rotation times the inverse scale, which keeps normals square to the surface under uneven
// scaling. With scale (2, 1, 1) the normal (1, 1, 0) turns into (0.5, 1, 0), the direction that
// fits the stretched slope. The length is not restored here.
Mat4 normalMatrixOf(const Transform& t) {
    Mat4 r = Mat4::rotate(t.rotation());
    Vec3 s = t.lossyScale();
    // A flattened axis has no inverse; 0 keeps infinities out of the matrix.
    auto inv = [](float v) { return std::fabs(v) < 1e-6f ? 0.0f : 1.0f / v; };
    for (int row = 0; row < 3; ++row) {
        r.at(row, 0) *= inv(s.x);
        r.at(row, 1) *= inv(s.y);
        r.at(row, 2) *= inv(s.z);
    }
    return r;
}

void setNormalMat(GLint loc, const Mat4& m) {
    // Listed column by column, the order GL reads when it is told not to transpose.
    float n[9] = {m.at(0, 0), m.at(1, 0), m.at(2, 0), m.at(0, 1), m.at(1, 1), m.at(2, 1), m.at(0, 2), m.at(1, 2), m.at(2, 2)};
    glUniformMatrix3fv(loc, 1, GL_FALSE, n);
}

/// The camera's projection with the quality level's draw distance as its far plane.
Mat4 projectionFor(const Camera& cam, float farLimit) {
    // The near plane stays above 0 and the far plane beyond it, so neither projection divides by
    // zero. Near 0.3 and far 1000 with a draw distance of 300 give 0.3 to 300. The particle pass
    // repeats these two lines for uClip; change them together.
    float n = std::max(cam.nearClipPlane, 0.001f);
    float f = std::max(std::min(cam.farClipPlane, farLimit), n + 0.01f);
    if (cam.orthographic) {
        // orthographicSize is half the view's height: size 5 at aspect 1.6 covers 16 by 10 units.
        float h = cam.orthographicSize, w = h * cam.aspect();
        return Mat4::ortho(-w, w, -h, h, n, f);
    }
    return Mat4::perspective(mathf::clamp(cam.fieldOfView, 1.0f, 179.0f), cam.aspect(), n, f);
}

// Layer n is bit n of the mask, so layer 5 is seen when bit 5 (value 32) is set. The & 31 keeps
// the shift within the width of the mask.
bool onLayer(const Camera& cam, const GameObject& g) { return (cam.cullingMask >> (g.layer() & 31)) & 1u; }

// One shared material for renderers that have none. Being static, it outlives the draw lists that
// point to it.
Material& defaultMaterial() {
    static Material m;
    return m;
}

}  // namespace

// Renders a whole frame into d.frame: the shared lighting first, then the shadow map, the cameras
// into the scaled scene target, and last the composite. renderUi() draws over that result, and
// present() or readFrame() take it from there.
void Renderer::renderScene(int width, int height) {
    Impl& d = *d_;
    stats_ = FrameStats{};
    if (!d.ready) return;
    // Counted before the sweep and the uploads, because lastUsed is compared with this number.
    ++d.frameNo;
    d.evictUnused();
    const QualitySettings::Level& q = QualitySettings::current();
    const RenderSettings::Environment& env = RenderSettings::environment();
    // The scene may be smaller or larger than the output: a width of 1920 at scale 0.75 renders
    // 1440 pixels, and the composite stretches them back.
    int sw = std::max(1, int(std::lround(float(width) * q.resolutionScale)));
    int sh = std::max(1, int(std::lround(float(height) * q.resolutionScale)));
    // Half floats keep values above 1, which the bloom and exposure steps need; an 8-bit target
    // would cut them off.
    d.scene.ensure(sw, sh, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, true);
    d.frame.ensure(width, height, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false);
    stats_.sceneWidth = sw;
    stats_.sceneHeight = sh;

    std::vector<Camera*> cams = Camera::allCameras();
    Camera* primary = Camera::main();
    // The shadow map is fitted around one camera, so without a main camera the first one takes
    // that part.
    if (!primary && !cams.empty()) primary = cams.front();

    // Lighting shared by all cameras.
    FrameLighting& fl = d.light;
    // Starts from the defaults, so a sun, fog or shadow map switched off since the last frame
    // leaves nothing behind.
    fl = FrameLighting{};
    Light* sun = RenderSettings::sun();
    if (sun) {
        fl.sunDir = sun->transform().forward().normalized();
        // The squared length is about 1 after normalizing, or near 0 for a degenerate direction;
        // 0.5 separates the two.
        if (fl.sunDir.sqrLength() < 0.5f) fl.sunDir = {0, -1, 0};
        fl.sunColor = toLinear(sun->color) * std::max(sun->intensity, 0.0f);
    }
    float amb = std::max(env.ambientIntensity, 0.0f);
    fl.ambSky = toLinear(env.ambientSky) * amb;
    fl.ambEq = toLinear(env.ambientEquator) * amb;
    fl.ambGround = toLinear(env.ambientGround) * amb;
    if (env.fog) {
        fl.fogMode = env.fogMode == FogMode::Linear ? 1 : env.fogMode == FogMode::Exponential ? 2 : 3;
        // Fog ends just before the draw distance, so geometry is hidden before the far plane cuts
        // it. With an end of 500 and a draw distance of 300, end becomes 294 and start at most
        // 176.4.
        float end = std::min(env.fogEndDistance, q.drawDistance * 0.98f);
        float start = std::min(env.fogStartDistance, end * 0.6f);
        fl.fogParams = {env.fogDensity, start, end};
        fl.fogColorLinear = toLinear(env.fogColor);
    }

    // The composite of the previous frame leaves depth testing and culling off, and the UI backend
    // sets state of its own, so what the passes rely on is set again here. Depth writes have to be
    // on for the depth clears to work.
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);

    // ---- shadow map ----
    LightShadows mode = LightShadows::None;
    // The weaker of the quality level's and the sun's shadow settings wins. They are compared as
    // integers, so the enumerators have to run from none to the strongest.
    if (sun && primary && sun->intensity > 0.05f && q.shadowDistance > 0)
        mode = std::min(q.shadows, sun->shadows, [](LightShadows a, LightShadows b) { return int(a) < int(b); });
    if (mode != LightShadows::None) {
        d.ensureShadowMap(q.shadowResolution);
        const Transform& ct = primary->transform();
        float dist = q.shadowDistance;
        // The map covers a box around a point ahead of the camera, since little of it is needed
        // behind. A shadow distance of 50 gives a half width of 30, centred 22.5 units in front.
        float radius = dist * 0.6f;
        Vec3 centre = ct.position() + ct.forward() * (dist * 0.45f);
        Vec3 L = fl.sunDir;
        // A view direction almost parallel to the up vector has no defined sideways axis, so a
        // nearly vertical sun uses forward as up.
        Vec3 up = std::fabs(L.y) > 0.99f ? Vec3::forward() : Vec3::up();
        // The light's eye stands three radii back from the centre, and the projection below
        // reaches six, which puts the centre mid-depth. Casters outside the view but towards the
        // sun are caught this way.
        Mat4 view = Mat4::lookTo(centre - L * (radius * 3.0f), L, up);
        // World size of one shadow texel: a radius of 30 at resolution 2048 gives about 0.029.
        float texel = 2.0f * radius / float(q.shadowResolution);
        Vec3 lc = view.multiplyPoint3x4(centre);
        float dx = std::round(lc.x / texel) * texel - lc.x, dy = std::round(lc.y / texel) * texel - lc.y;
        view = Mat4::translate({dx, dy, 0}) * view;
        Mat4 proj = Mat4::ortho(-radius, radius, -radius, radius, 0.1f, radius * 6.0f);
        Mat4 lvp = proj * view;
        auto planes = frustumPlanes(lvp);
        glBindFramebuffer(GL_FRAMEBUFFER, d.shadowFbo);
        glViewport(0, 0, q.shadowResolution, q.shadowResolution);
        glClear(GL_DEPTH_BUFFER_BIT);
        glUseProgram(d.depth);
        GLint mLoc = glGetUniformLocation(d.depth, "uModel"), vpLoc = glGetUniformLocation(d.depth, "uViewProj");
        uniform(vpLoc, lvp);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depth slightly away from the light, more on steep faces, so surfaces
        // do not shadow themselves.
        glPolygonOffset(1.5f, 3.0f);
        // Records the faces turned away from the light, which moves depth errors to sides that are
        // unlit anyway. It is set back to GL_BACK after the loop.
        glCullFace(GL_FRONT);
        for (MeshRenderer* r : MeshRenderer::all()) {
            if (!r->mesh || !r->castShadows || r->mesh->indices.empty()) continue;
            const Material* m = r->activeMaterial();
            // Transparent, additive and unlit materials cast nothing. A renderer without a
            // material does cast, as it is drawn with the opaque default.
            if (m && (m->renderMode != RenderMode::Opaque || m->unlit)) continue;
            Mesh::Bounds b = r->worldBounds();
            // The sphere around the bounding box is tested against the light's box, not the
            // camera's, so casters out of sight still throw shadows into view.
            if (!sphereVisible(planes, b.center, b.extents.length())) continue;
            const Transform& t = r->transform();
            uniform(mLoc, Mat4::trs(t.position(), t.rotation(), t.lossyScale()));
            GpuMesh& g = d.meshOf(*r->mesh);
            glBindVertexArray(g.vao);
            glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
            ++stats_.shadowCasters;
        }
        glCullFace(GL_BACK);
        glDisable(GL_POLYGON_OFFSET_FILL);
        Mat4 bias;
        // Maps clip coordinates from -1..1 to the 0..1 of texture coordinates and stored depth: -1
        // gives 0, 0 gives 0.5 and 1 gives 1.
        bias.at(0, 0) = bias.at(1, 1) = bias.at(2, 2) = 0.5f;
        bias.at(0, 3) = bias.at(1, 3) = bias.at(2, 3) = 0.5f;
        fl.shadowMat = bias * lvp;
        fl.shadowMode = mode == LightShadows::Soft ? 2 : 1;
        fl.shadowTexel = 1.0f / float(q.shadowResolution);
        // One and a half shadow texels in world units, so the offset shrinks as the map gets
        // finer.
        fl.shadowNormalOffset = texel * 1.5f;
        fl.shadowDistance = dist;
    }

    // ---- cameras ----
    glBindFramebuffer(GL_FRAMEBUFFER, d.scene.fbo);
    glViewport(0, 0, sw, sh);
    glClearColor(0.02f, 0.02f, 0.03f, 1.0f);
    // Clears the whole target while the scissor test is still off, so areas no camera covers do
    // not keep the last frame.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, d.shadowTex);
    // Back to unit 0, because texOf() and Target::ensure() bind through the active unit and would
    // otherwise replace the shadow map.
    glActiveTexture(GL_TEXTURE0);

    Vec2 screen = Input::screenSize();
    // Converts a camera's screen rectangle to scene pixels. For a screen width of 1920 and a scene
    // of 1440, kx is 0.75, and a right half starting at 960 starts at 720.
    float kx = float(sw) / std::max(screen.x, 1.0f), ky = float(sh) / std::max(screen.y, 1.0f);
    bool post = false;

    for (Camera* cam : cams) {
        Rect pr = cam->pixelRect();
        GLint vx = GLint(std::lround(pr.x * kx)), vy = GLint(std::lround(pr.y * ky));
        GLsizei vw = std::max(1, int(std::lround(pr.width * kx))), vh = std::max(1, int(std::lround(pr.height * ky)));
        glViewport(vx, vy, vw, vh);
        // glClear ignores the viewport but obeys the scissor, so without this a camera in a split
        // screen would wipe the others.
        glEnable(GL_SCISSOR_TEST);
        glScissor(vx, vy, vw, vh);
        if (cam->clearFlags == CameraClearFlags::SolidColor) {
            Vec3 bg = toLinear(cam->backgroundColor);
            glClearColor(bg.x, bg.y, bg.z, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else {
            // Colour stays, so what earlier cameras drew shows through, while fresh depth keeps
            // their geometry from hiding this camera's.
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        // The composite treats the frame as a whole, so one camera with a layer on its own object
        // turns post-processing on for the entire picture.
        for (PostProcessLayer* l : PostProcessLayer::all())
            if (&l->gameObject() == &cam->gameObject() && PostProcessVolume::active()) post = true;

        Mat4 view = cam->worldToCameraMatrix();
        Mat4 proj = projectionFor(*cam, q.drawDistance);
        Mat4 vp = proj * view;
        auto planes = frustumPlanes(vp);
        const Transform& ct = cam->transform();
        Vec3 camPos = ct.position(), camFwd = ct.forward();

        // Lamps: the eight nearest to the camera.
        CameraLights lamps;
        {
            std::vector<std::pair<float, Light*>> near;
            for (Light* l : Light::all()) {
                if (l->type == LightType::Directional || l->intensity <= 0) continue;
                // Measured to the edge of the lamp's range, not to its centre. A lamp 20 away with
                // range 15 scores 5 and goes before one 8 away with range 1, which scores 7.
                float dd = Vec3::distance(l->transform().position(), camPos) - l->range;
                near.push_back({dd, l});
            }
            std::sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            for (auto& [dd, l] : near) {
                if (lamps.count == 8) break;
                int i = lamps.count++;
                Vec3 p = l->transform().position(), f = l->transform().forward();
                Vec3 c = toLinear(l->color) * l->intensity;
                // spotAngle is the full cone, so 60 degrees gives cos(30), about 0.866. A cosine
                // can be compared directly with a dot product.
                float cosHalf = std::cos(mathf::clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f * mathf::Deg2Rad);
                float pos[4] = {p.x, p.y, p.z, std::max(l->range, 0.01f)};
                // The fourth float tells the shader whether the lamp is a spot (1) or not (0).
                float col[4] = {c.x, c.y, c.z, l->type == LightType::Spot ? 1.0f : 0.0f};
                float dir[4] = {f.x, f.y, f.z, cosHalf};
                std::memcpy(lamps.pos + i * 4, pos, sizeof pos);
                std::memcpy(lamps.color + i * 4, col, sizeof col);
                std::memcpy(lamps.dir + i * 4, dir, sizeof dir);
            }
        }

        // Visible renderers.
        d.opaque.clear();
        d.transparent.clear();
        for (MeshRenderer* r : MeshRenderer::all()) {
            if (!r->mesh || r->mesh->indices.empty() || !onLayer(*cam, r->gameObject())) continue;
            Mesh::Bounds b = r->worldBounds();
            if (!sphereVisible(planes, b.center, b.extents.length())) continue;
            const Material* m = r->activeMaterial();
            if (!m) m = &defaultMaterial();
            float depth = Vec3::dot(b.center - camPos, camFwd);
            if (m->renderMode == RenderMode::Opaque) d.opaque.push_back({r, m, depth});
            else d.transparent.push_back({r, m, depth});
        }
        // Items sharing a mesh are grouped, which saves vertex array changes, and run near to far
        // within a group so that hidden pixels are rejected early. Depth testing makes the order
        // harmless to the picture.
        std::sort(d.opaque.begin(), d.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
            if (a.r->mesh.get() != b.r->mesh.get()) return a.r->mesh->uid() < b.r->mesh->uid();
            return a.depth < b.depth;
        });
        // Blending depends on order, so here depth alone decides, measured at the centre of the
        // bounds.
        std::sort(d.transparent.begin(), d.transparent.end(), [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });

        glUseProgram(d.lit);
        const LitLocations& L = d.L;
        uniform(L.viewProj, vp);
        uniform(L.shadowMat, fl.shadowMat);
        glUniform1f(L.shadowNormalOffset, fl.shadowNormalOffset);
        glUniform1i(L.tex, 0);
        // Copies the lit program's locations by position into the form setLighting() takes; the
        // order follows LightingLocations.
        LightingLocations ll{L.camPos, L.sunDir, L.sunColor, L.ambSky, L.ambEq, L.ambGround, L.shadowMode, L.shadowMap,
                             L.shadowTexel, L.shadowDistance, L.lightCount, L.lightPos, L.lightColor, L.lightDir,
                             L.fogMode, L.fogColor, L.fogParams};
        d.setLighting(ll, *cam, lamps);

        // What draw() last bound, so repeated binds can be skipped. 0 means unknown and forces a
        // bind, which is needed after any pass that binds its own.
        GLuint boundVao = 0, boundTex = 0;
        bool culling = true;
        // Draws one item with the lit program, which has to be in use. The opaque and transparent
        // passes share it, and with it the record of what is bound.
        auto draw = [&](const DrawItem& it) {
            const Material& m = *it.m;
            const Transform& t = it.r->transform();
            uniform(L.model, Mat4::trs(t.position(), t.rotation(), t.lossyScale()));
            setNormalMat(L.normalMat, normalMatrixOf(t));
            // Opaque materials send alpha 1 whatever their colour says.
            glUniform4f(L.color, m.color.r, m.color.g, m.color.b, m.renderMode == RenderMode::Opaque ? 1.0f : m.color.a);
            glUniform3f(L.emission, m.emission.r, m.emission.g, m.emission.b);
            glUniform1f(L.smooth, mathf::clamp01(m.smoothness));
            glUniform1f(L.metal, mathf::clamp01(m.metallic));
            glUniform1i(L.unlit, m.unlit ? 1 : 0);
            glUniform1f(L.receiveShadows, it.r->receiveShadows ? 1.0f : 0.0f);
            glUniform4f(L.uvST, m.textureScale.x, m.textureScale.y, m.textureOffset.x, m.textureOffset.y);
            GLuint tex = m.mainTexture ? d.texOf(*m.mainTexture) : d.whiteTex;
            glUniform1i(L.hasTex, m.mainTexture ? 1 : 0);
            if (tex != boundTex) {
                glBindTexture(GL_TEXTURE_2D, tex);
                boundTex = tex;
            }
            // True exactly when the state is wrong: a double-sided material while culling is on,
            // or a single-sided one while it is off.
            if (m.doubleSided == culling) {
                culling = !m.doubleSided;
                if (culling) glEnable(GL_CULL_FACE);
                else glDisable(GL_CULL_FACE);
            }
            // Fetched before the comparison because an upload binds the mesh's own vertex array.
            GpuMesh& g = d.meshOf(*it.r->mesh);
            if (g.vao != boundVao) {
                glBindVertexArray(g.vao);
                boundVao = g.vao;
            }
            glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
            ++stats_.drawCalls;
            stats_.triangles += g.count / 3;
        };
        for (const DrawItem& it : d.opaque) draw(it);
        if (!culling) glEnable(GL_CULL_FACE);
        culling = true;

        // Sky where nothing was drawn.
        if (cam->clearFlags == CameraClearFlags::Skybox) {
            glUseProgram(d.sky);
            // Cleared depth is 1, and a sky drawn at the far plane has just that value, which
            // GL_LESS would reject. Drawing after the opaque meshes leaves only the uncovered
            // pixels to shade.
            glDepthFunc(GL_LEQUAL);
            glDepthMask(GL_FALSE);
            uniform(glGetUniformLocation(d.sky, "uInvViewProj"), vp.inverse());
            uniform(glGetUniformLocation(d.sky, "uCamPos"), camPos);
            // These colours go out as they are, without toLinear(), while uSunColor below is
            // already linear.
            auto setC = [&](const char* n, Color c) { glUniform3f(glGetUniformLocation(d.sky, n), c.r, c.g, c.b); };
            setC("uTop", env.skyTop);
            setC("uHorizon", env.skyHorizon);
            setC("uGround", env.skyGround);
            setC("uFogColor", env.fogColor);
            uniform(glGetUniformLocation(d.sky, "uSunDir"), fl.sunDir);
            uniform(glGetUniformLocation(d.sky, "uSunColor"), fl.sunColor);
            glUniform1f(glGetUniformLocation(d.sky, "uStars"), env.stars);
            glUniform1i(glGetUniformLocation(d.sky, "uFog"), env.fog ? 1 : 0);
            glBindVertexArray(d.emptyVao);
            glDisable(GL_CULL_FACE);
            // One triangle for the whole view, made without any vertex buffer.
            glDrawArrays(GL_TRIANGLES, 0, 3);
            glEnable(GL_CULL_FACE);
            glDepthMask(GL_TRUE);
            glDepthFunc(GL_LESS);
        }

        // Blob shadows.
        {
            std::vector<float> v;
            for (BlobShadow* b : BlobShadow::all()) {
                if (!onLayer(*cam, b->gameObject())) continue;
                Vec3 c, n;
                float a;
                b->placement(c, n, a);
                // Where the shadow map is active the blob is weakened to 60 percent, so the two do
                // not add up to a shadow that is too dark.
                if (fl.shadowMode) a *= 0.6f;
                if (a <= 0.01f) continue;
                // The object's heading laid flat on the ground turns the blob with it. If the
                // object points straight along the normal nothing is left, and the world's forward
                // is used.
                Vec3 f = Vec3::projectOnPlane(b->transform().forward(), n).normalized();
                if (f.sqrLength() < 0.5f) f = Vec3::projectOnPlane(Vec3::forward(), n).normalized();
                Vec3 r = Vec3::cross(n, f).normalized();
                // Raised slightly off the ground, and helped by the polygon offset below, so the
                // blob does not flicker against the surface it lies on.
                Vec3 lift = n * 0.03f;
                Vec3 hx = r * (b->size.x * 0.5f), hz = f * (b->size.y * 0.5f);
                Vec3 p[4] = {c - hx - hz + lift, c - hx + hz + lift, c + hx + hz + lift, c + hx - hz + lift};
                float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
                // Two triangles per blob, 0-1-2 and 0-2-3, of six floats a vertex. That makes 36
                // floats a blob, and size / 6 in the draw call is the vertex count.
                for (int k : {0, 1, 2, 0, 2, 3}) v.insert(v.end(), {p[k].x, p[k].y, p[k].z, uv[k][0], uv[k][1], a});
                ++stats_.blobShadows;
            }
            if (!v.empty()) {
                glUseProgram(d.blob);
                uniform(glGetUniformLocation(d.blob, "uViewProj"), vp);
                glBindVertexArray(d.blobVao);
                glBindBuffer(GL_ARRAY_BUFFER, d.blobVbo);
                glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glDepthMask(GL_FALSE);
                glDisable(GL_CULL_FACE);
                glEnable(GL_POLYGON_OFFSET_FILL);
                // Negative, unlike in the shadow pass: it pulls the blob towards the camera.
                glPolygonOffset(-1.0f, -2.0f);
                glDrawArrays(GL_TRIANGLES, 0, GLsizei(v.size() / 6));
                glDisable(GL_POLYGON_OFFSET_FILL);
                glEnable(GL_CULL_FACE);
                glDepthMask(GL_TRUE);
                glDisable(GL_BLEND);
            }
        }

        // Transparent meshes, far to near.
        if (!d.transparent.empty()) {
            // The sky and blob passes may have changed the program, but uniforms belong to their
            // program, so the camera and lighting values set earlier still hold.
            glUseProgram(d.lit);
            glEnable(GL_BLEND);
            // Still tested against the opaque depth but not written, so one transparent surface
            // does not cut out another behind it.
            glDepthMask(GL_FALSE);
            // Other passes bound vertex arrays in the meantime, so the record from the opaque pass
            // no longer holds.
            boundVao = 0;
            boundTex = 0;
            for (const DrawItem& it : d.transparent) {
                if (it.m->renderMode == RenderMode::Additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
                else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                draw(it);
            }
            if (!culling) glEnable(GL_CULL_FACE);
            culling = true;
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }

        // Particles: alpha ones far to near, then the glowing ones.
        {
            struct P {
                float depth;
                ParticleVertex v[4];
            };
            std::vector<P> alphaP, addP;
            Vec3 right = ct.right(), upv = ct.up();
            Vec3 sunTint{env.ambientSky.r * 0.75f + (sun ? sun->color.r * sun->intensity * 0.45f : 0),
                         env.ambientSky.g * 0.75f + (sun ? sun->color.g * sun->intensity * 0.45f : 0),
                         env.ambientSky.b * 0.75f + (sun ? sun->color.b * sun->intensity * 0.45f : 0)};
            for (ParticleSystem* ps : ParticleSystem::all()) {
                if (ps->particleCount() == 0 || !onLayer(*cam, ps->gameObject())) continue;
                bool additive = ps->blend == ParticleSettings::Blend::Additive;
                float lit = additive ? 0.0f : mathf::clamp01(ps->lighting);
                for (const auto& p : ps->particles()) {
                    float depth = Vec3::dot(p.position - camPos, camFwd);
                    // Measured at the centre, along the view direction, so a puff vanishes as a
                    // whole once its centre passes the near plane.
                    if (depth < cam->nearClipPlane) continue;
                    Color c = ps->colorOf(p);
                    c.r *= 1 + (std::min(sunTint.x, 1.2f) - 1) * lit;
                    c.g *= 1 + (std::min(sunTint.y, 1.2f) - 1) * lit;
                    c.b *= 1 + (std::min(sunTint.z, 1.2f) - 1) * lit;
                    if (c.a <= 0.003f) continue;
                    float half = ps->sizeOf(p) * 0.5f;
                    // For size 2 and a rotation of 90 degrees cs is 0 and sn is 1, so corner (1,
                    // 1) moves to (-1, 1).
                    float a = p.rotation * mathf::Deg2Rad, cs = std::cos(a) * half, sn = std::sin(a) * half;
                    int var = std::clamp(int(p.seed * 4.0f), 0, 3);
                    float u0 = float(var % 2) * 0.5f, v0 = float(var / 2) * 0.5f;
                    P out;
                    out.depth = depth;
                    // The corners go round the quad, as the index pattern 0-1-2, 0-2-3 expects.
                    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
                    const float uvs[4][2] = {{0, 0}, {0, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}};
                    for (int k = 0; k < 4; ++k) {
                        float x = corners[k][0], y = corners[k][1];
                        out.v[k] = {p.position.x, p.position.y, p.position.z, cs * x - sn * y, sn * x + cs * y,
                                    c.r, c.g, c.b, c.a, u0 + uvs[k][0], v0 + uvs[k][1]};
                    }
                    (additive ? addP : alphaP).push_back(out);
                }
            }
            // Additive particles are left unsorted, because a sum does not depend on its order.
            std::sort(alphaP.begin(), alphaP.end(), [](const P& a, const P& b) { return a.depth > b.depth; });
            size_t total = alphaP.size() + addP.size();
            stats_.particles = int(total);
            if (total) {
                d.pverts.clear();
                // Alpha quads go in first; the additive draw counts on starting at index
                // alphaP.size() * 6.
                for (const P& p : alphaP) d.pverts.insert(d.pverts.end(), p.v, p.v + 4);
                for (const P& p : addP) d.pverts.insert(d.pverts.end(), p.v, p.v + 4);
                glBindVertexArray(d.partVao);
                glBindBuffer(GL_ARRAY_BUFFER, d.partVbo);
                glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(d.pverts.size() * sizeof(ParticleVertex)), d.pverts.data(), GL_STREAM_DRAW);
                if (total > d.partIndexCap) {
                    // Grows to the larger of the need and twice the old capacity: from 100, a need
                    // of 150 gives 200 and a need of 500 gives 500.
                    d.partIndexCap = std::max(total, d.partIndexCap * 2);
                    std::vector<std::uint32_t> idx;
                    idx.reserve(d.partIndexCap * 6);
                    for (std::uint32_t i = 0; i < d.partIndexCap; ++i)
                        idx.insert(idx.end(), {i * 4, i * 4 + 1, i * 4 + 2, i * 4, i * 4 + 2, i * 4 + 3});
                    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.partEbo);
                    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(std::uint32_t)), idx.data(), GL_STATIC_DRAW);
                }
                // Soft particles fade where they meet surfaces: they read a copy of the depth so
                // far (a target cannot be read while it is drawn into).
                bool soft = q.softParticles;
                if (soft) {
                    // May leave its own framebuffer bound, so the read and draw bindings are set
                    // explicitly after it.
                    d.depthCopy.ensure(sw, sh, 0, 0, 0, true);
                    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.scene.fbo);
                    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.depthCopy.fbo);
                    // Copies just this camera's rectangle, to the same place. GL accepts depth
                    // blits with nearest filtering only.
                    glBlitFramebuffer(vx, vy, vx + vw, vy + vh, vx, vy, vx + vw, vy + vh, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
                    glBindFramebuffer(GL_FRAMEBUFFER, d.scene.fbo);
                    glActiveTexture(GL_TEXTURE2);
                    glBindTexture(GL_TEXTURE_2D, d.depthCopy.depth);
                    glActiveTexture(GL_TEXTURE0);
                }
                glUseProgram(d.particle);
                glUniform1i(glGetUniformLocation(d.particle, "uSoft"), soft ? 1 : 0);
                glUniform1i(glGetUniformLocation(d.particle, "uDepth"), 2);
                glUniform2f(glGetUniformLocation(d.particle, "uTargetSize"), float(sw), float(sh));
                {
                    float n = std::max(cam->nearClipPlane, 0.001f);
                    float f = std::max(std::min(cam->farClipPlane, q.drawDistance), n + 0.01f);
                    // The third value marks an orthographic camera, whose depth is linear and must
                    // not be converted the perspective way.
                    glUniform3f(glGetUniformLocation(d.particle, "uClip"), n, f, cam->orthographic ? 1.0f : 0.0f);
                }
                uniform(glGetUniformLocation(d.particle, "uViewProj"), vp);
                uniform(glGetUniformLocation(d.particle, "uCamRight"), right);
                uniform(glGetUniformLocation(d.particle, "uCamUp"), upv);
                glUniform1i(glGetUniformLocation(d.particle, "uTex"), 0);
                // Comes after glUseProgram(d.particle), because the uniforms go to the program in
                // use.
                d.setLighting(d.particleLighting, *cam, lamps);
                glBindTexture(GL_TEXTURE_2D, d.puffTex);
                glEnable(GL_BLEND);
                glDepthMask(GL_FALSE);
                glDisable(GL_CULL_FACE);
                GLint addLoc = glGetUniformLocation(d.particle, "uAdditive");
                if (!alphaP.empty()) {
                    glUniform1i(addLoc, 0);
                    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                    glDrawElements(GL_TRIANGLES, GLsizei(alphaP.size() * 6), GL_UNSIGNED_INT, nullptr);
                }
                if (!addP.empty()) {
                    glUniform1i(addLoc, 1);
                    // Adds the shader's output without weighing it by alpha, so any fading has to
                    // be in the colour already; uAdditive tells the shader which case it is in.
                    glBlendFunc(GL_ONE, GL_ONE);
                    glDrawElements(GL_TRIANGLES, GLsizei(addP.size() * 6), GL_UNSIGNED_INT,
                                   reinterpret_cast<void*>(alphaP.size() * 6 * sizeof(std::uint32_t)));
                }
                glEnable(GL_CULL_FACE);
                glDepthMask(GL_TRUE);
                glDisable(GL_BLEND);
            }
        }
        // Otherwise the last camera's rectangle would clip the bloom and composite passes.
        glDisable(GL_SCISSOR_TEST);
    }
    glBindVertexArray(0);

    // ---- composite into the frame ----
    stats_.postProcessing = post;
    PostProcessVolume* vol = post ? PostProcessVolume::active() : nullptr;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(d.emptyVao);
    bool bloom = vol && vol->bloomIntensity > 0;
    if (bloom) {
        // The glow is extracted at half size and blurred at quarter size, which is cheaper and
        // spreads it wider: a 1440x810 scene gives 720x405 and 360x202.
        d.brightT.ensure(sw / 2, sh / 2, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false);
        d.bloomA.ensure(sw / 4, sh / 4, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false);
        d.bloomB.ensure(sw / 4, sh / 4, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false);
        glBindFramebuffer(GL_FRAMEBUFFER, d.brightT.fbo);
        glViewport(0, 0, d.brightT.w, d.brightT.h);
        glUseProgram(d.bright);
        glBindTexture(GL_TEXTURE_2D, d.scene.color);
        glUniform1i(glGetUniformLocation(d.bright, "uSrc"), 0);
        // The scene holds linear light, so the threshold is converted the way toLinear() does it:
        // 0.9 becomes about 0.79.
        float thr = std::pow(mathf::clamp01(vol->bloomThreshold), 2.2f);
        glUniform1f(glGetUniformLocation(d.bright, "uThreshold"), thr);
        glUniform2f(glGetUniformLocation(d.bright, "uTexel"), 0.5f / float(sw), 0.5f / float(sh));
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glUseProgram(d.blur);
        glUniform1i(glGetUniformLocation(d.blur, "uSrc"), 0);
        GLint stepLoc = glGetUniformLocation(d.blur, "uStep");
        GLuint src = d.brightT.color;
        // Each pass blurs sideways into bloomA and then downwards into bloomB. The second pass
        // starts from bloomB's result, and no draw reads the texture it writes. The two targets
        // are equal in size, so one viewport serves both.
        for (int pass = 0; pass < 2; ++pass) {
            glBindFramebuffer(GL_FRAMEBUFFER, d.bloomA.fbo);
            glViewport(0, 0, d.bloomA.w, d.bloomA.h);
            glBindTexture(GL_TEXTURE_2D, src);
            glUniform2f(stepLoc, 1.0f / float(d.bloomA.w), 0);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            glBindFramebuffer(GL_FRAMEBUFFER, d.bloomB.fbo);
            glBindTexture(GL_TEXTURE_2D, d.bloomA.color);
            glUniform2f(stepLoc, 0, 1.0f / float(d.bloomA.h));
            glDrawArrays(GL_TRIANGLES, 0, 3);
            src = d.bloomB.color;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, d.frame.fbo);
    glViewport(0, 0, width, height);
    glUseProgram(d.composite);
    glActiveTexture(GL_TEXTURE1);
    // Unit 1 held the shadow map until now; it gets the blurred glow, or plain white when there is
    // none.
    glBindTexture(GL_TEXTURE_2D, bloom ? d.bloomB.color : d.whiteTex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, d.scene.color);
    glUniform1i(glGetUniformLocation(d.composite, "uScene"), 0);
    glUniform1i(glGetUniformLocation(d.composite, "uBloom"), 1);
    glUniform1i(glGetUniformLocation(d.composite, "uPost"), vol ? 1 : 0);
    if (vol) {
        glUniform1f(glGetUniformLocation(d.composite, "uBloomIntensity"), bloom ? vol->bloomIntensity : 0.0f);
        glUniform1f(glGetUniformLocation(d.composite, "uExposure"), std::max(vol->exposure, 0.0f));
        glUniform1f(glGetUniformLocation(d.composite, "uContrast"), vol->contrast);
        glUniform1f(glGetUniformLocation(d.composite, "uSaturation"), vol->saturation);
        glUniform1f(glGetUniformLocation(d.composite, "uVignette"), mathf::clamp01(vol->vignette));
        glUniform3f(glGetUniformLocation(d.composite, "uFilter"), vol->colorFilter.r, vol->colorFilter.g, vol->colorFilter.b);
    }
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glUseProgram(0);
}

// ---- UI, present, read -------------------------------------------------------------------------------------

void Renderer::renderUi(ImDrawData* data, const std::vector<std::shared_ptr<Texture2D>>& textures) {
    Impl& d = *d_;
    if (!d.ready || !data) return;
    // The painter names pictures by their Texture2D; the backend wants GL texture names.
    for (int i = 0; i < data->CmdListsCount; ++i)
        for (ImDrawCmd& cmd : data->CmdLists[i]->CmdBuffer)
            for (const auto& t : textures)
                if (cmd.TextureId == static_cast<ImTextureID>(t.get())) {
                    // Rewrites the draw data in place, uploading the picture if needed. Ids that
                    // match no entry in textures are left alone, so every picture the UI uses has
                    // to be in that list.
                    cmd.TextureId = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(d.texOf(*t)));
                    break;
                }
    // Drawn over the composited frame at output size, so neither the resolution scale nor
    // post-processing touches the UI.
    glBindFramebuffer(GL_FRAMEBUFFER, d.frame.fbo);
    glViewport(0, 0, d.frame.w, d.frame.h);
    ImGui_ImplOpenGL3_RenderDrawData(data);
}

void Renderer::present(int ww, int wh) {
    Impl& d = *d_;
    // No framebuffer means renderScene() has not yet produced a frame.
    if (!d.ready || !d.frame.fbo) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.frame.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Blits obey the scissor test, and the UI drawn before may have changed it.
    glDisable(GL_SCISSOR_TEST);
    bool same = ww == d.frame.w && wh == d.frame.h;
    // Nearest gives an exact copy when the sizes match; otherwise the frame is stretched to the
    // window without keeping its proportions.
    glBlitFramebuffer(0, 0, d.frame.w, d.frame.h, 0, 0, ww, wh, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool Renderer::readFrame(std::vector<unsigned char>& rgba, int& w, int& h) {
    Impl& d = *d_;
    // On false the output arguments are left untouched.
    if (!d.ready || !d.frame.fbo) return false;
    w = d.frame.w;
    h = d.frame.h;
    std::vector<unsigned char> flipped(size_t(w) * size_t(h) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.frame.fbo);
    // Rows are packed without padding, as the size of the buffer assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    rgba.resize(flipped.size());
    size_t row = size_t(w) * 4;
    // GL returns the bottom row first, while rgba gets the top row first: with h = 3, row 0 is
    // taken from row 2.
    for (int y = 0; y < h; ++y) std::memcpy(&rgba[size_t(y) * row], &flipped[size_t(h - 1 - y) * row], row);
    return true;
}

}  // namespace engine::gl
