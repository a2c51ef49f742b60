// GL helpers: shader programs, frustum tests, offscreen targets and the particle puff atlas.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/render/gl/gl_internal.h"
#include "platform/log.h"

namespace engine::gl {

namespace {

// Returns 0 on failure, after logging under the given name and deleting the shader object, so the
// caller has nothing to free. The info log is cut to the 2048-byte buffer.
GLuint compile(GLenum type, const char* src, const char* name) {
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

}  // namespace

GLuint program(const char* vs, const char* fs, const char* name) {
    // Both stages are compiled before either result is tested, so errors in both reach the log in
    // one run.
    GLuint v = compile(GL_VERTEX_SHADER, vs, name), f = compile(GL_FRAGMENT_SHADER, fs, name);
    if (!v || !f) return 0;
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // The program keeps attached shaders alive, so these deletes just flag them and GL frees them
    // together with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    // A program that failed to link is deleted and reported as 0, the same result as a failed
    // compile, so callers have one value to test.
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Log::error(std::string("renderer: program ") + name + " does not link: " + log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Approximates sRGB decoding with a plain 2.2 power: 0.5 becomes about 0.218. Negative channels
// are raised to 0 first, since a fractional power of a negative number is NaN. Values above 1 are
// not clamped, and alpha is dropped.
Vec3 toLinear(Color c) {
    return {std::pow(std::max(c.r, 0.0f), 2.2f), std::pow(std::max(c.g, 0.0f), 2.2f), std::pow(std::max(c.b, 0.0f), 2.2f)};
}

/// Frustum planes of a view-projection matrix (normals point inwards).
std::array<Plane, 6> frustumPlanes(const Mat4& vp) {
    std::array<Plane, 6> p{};
    auto row = [&](int r) { return std::array<float, 4>{vp.at(r, 0), vp.at(r, 1), vp.at(r, 2), vp.at(r, 3)}; };
    auto r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // Adds or subtracts a clip-space row from the w row. A point is inside when -w <= x <= w, so w
    // + x >= 0 gives one plane and w - x >= 0 the opposite one. Dividing n and d by the length of
    // n makes dot(n, c) + d a true distance, which sphereVisible needs to compare with a radius.
    auto make = [](std::array<float, 4> a, std::array<float, 4> b, float s) {
        Vec3 n{a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2]};
        float d = a[3] + s * b[3];
        float l = n.length();
        return Plane{n / l, d / l};
    };
    // The order is left, right, bottom, top, near, far; near and far assume GL's clip depth of -w
    // to w.
    p[0] = make(r3, r0, 1);
    p[1] = make(r3, r0, -1);
    p[2] = make(r3, r1, 1);
    p[3] = make(r3, r1, -1);
    p[4] = make(r3, r2, 1);
    p[5] = make(r3, r2, -1);
    return p;
}

// Rejects a sphere that lies wholly behind one plane. With radius 2, a centre at distance -1.5 is
// kept and one at -2.5 is dropped. The test is conservative: a sphere outside near a frustum
// corner can still pass.
bool sphereVisible(const std::array<Plane, 6>& planes, Vec3 c, float r) {
    for (const Plane& p : planes)
        if (Vec3::dot(p.n, c) + p.d < -r) return false;
    return true;
}

void Target::release() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (color) glDeleteTextures(1, &color);
    if (depth) glDeleteTextures(1, &depth);
    *this = Target{};
}

void Target::ensure(int width, int height, GLenum internal, GLenum format, GLenum type, bool withDepth) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    // Only the size is compared, so a target should be asked for with the same formats every time.
    // On a match the contents stay and the framebuffer binding is untouched; after a rebuild the
    // new framebuffer is left bound. Callers therefore bind the target themselves.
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
        // Linear filtering lets the bloom taps and quarter-size passes blend neighbouring texels,
        // and edge clamping keeps them from wrapping to the far side.
        texture(color, GLint(internal), format, type, GL_LINEAR);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    } else {
        // A depth-only target has no colour attachment, so drawing and reading colour are turned
        // off for this framebuffer.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
    }
    if (withDepth) {
        texture(depth, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_FLOAT, GL_NEAREST);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::error("renderer: an offscreen target is incomplete (" + std::to_string(w) + "x" + std::to_string(h) + ")");
}

void LightingLocations::find(GLuint p) {
    // A name the program does not use yields -1, and glUniform calls ignore -1. Program variants
    // that lack some of these uniforms can therefore share one set of locations.
    camPos = glGetUniformLocation(p, "uCamPos");
    sunDir = glGetUniformLocation(p, "uSunDir");
    sunColor = glGetUniformLocation(p, "uSunColor");
    ambSky = glGetUniformLocation(p, "uAmbSky");
    ambEq = glGetUniformLocation(p, "uAmbEq");
    ambGround = glGetUniformLocation(p, "uAmbGround");
    shadowMap = glGetUniformLocation(p, "uShadowMap");
    shadowTexel = glGetUniformLocation(p, "uShadowTexel");
    shadowDistance = glGetUniformLocation(p, "uShadowDistance");
    lightCount = glGetUniformLocation(p, "uLightCount");
    lightPos = glGetUniformLocation(p, "uLightPos");
    lightColor = glGetUniformLocation(p, "uLightColor");
    lightDir = glGetUniformLocation(p, "uLightDir");
    fogColor = glGetUniformLocation(p, "uFogColor");
    fogParams = glGetUniformLocation(p, "uFogParams");
}

void LitLocations::find(GLuint p) {
    auto loc = [&](const char* n) { return glGetUniformLocation(p, n); };
    model = loc("uModel");
    viewProj = loc("uViewProj");
    normalMat = loc("uNormalMat");
    shadowMat = loc("uShadowMat");
    uvST = loc("uUvST");
    shadowNormalOffset = loc("uShadowNormalOffset");
    lighting.find(p);
    color = loc("uColor");
    emission = loc("uEmission");
    smooth = loc("uSmooth");
    metal = loc("uMetal");
    shininess = loc("uShininess");
    specK = loc("uSpecK");
    tex = loc("uTex");
}

/// Soft puffs for particles: four variations in a 2x2 atlas, white with alpha.
std::vector<unsigned char> makePuffAtlas(int size) {
    // The tiles measure size / 2, so an even size is needed for the four to fill the atlas.
    std::vector<unsigned char> px(size_t(size) * size_t(size) * 4, 255);
    auto hash = [](int x, int y, int s) {
        // Unsigned arithmetic makes the overflow wrap predictably, also for the negative cells the
        // noise visits. The low 16 bits of the result map to 0..1, both ends included.
        std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + std::uint32_t(s) * 2147483647u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
    };
    auto noise = [&](float x, float y, int s) {
        int xi = int(std::floor(x)), yi = int(std::floor(y));
        float fx = x - float(xi), fy = y - float(yi);
        // Smoothstep weights have zero slope at the cell borders, which hides the grid in the
        // interpolated noise.
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        float a = hash(xi, yi, s), b = hash(xi + 1, yi, s), c = hash(xi, yi + 1, s), d = hash(xi + 1, yi + 1, s);
        return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
    };
    int half = size / 2;
    for (int v = 0; v < 4; ++v) {
        int ox = (v % 2) * half, oy = (v / 2) * half;
        for (int y = 0; y < half; ++y)
            for (int x = 0; x < half; ++x) {
                // Texel centres map to -1..1 across a tile: with half at 64, x = 0 gives about
                // -0.984.
                float u = (float(x) + 0.5f) / float(half) * 2 - 1, w = (float(y) + 0.5f) / float(half) * 2 - 1;
                float r = std::sqrt(u * u + w * w);
                // The three weights add up to 1, so n stays within 0..1. The seeds and offsets
                // depend on v to make the four puffs differ.
                float n = 0.55f * noise(u * 3 + 10 * float(v), w * 3, v) + 0.3f * noise(u * 6, w * 6 + 5, v + 9) +
                          0.15f * noise(u * 12, w * 12, v + 17);
                // Full strength up to radius 0.15, then a fall to 0 at radius 1. The tile corners
                // are thus transparent.
                float edge = 1.0f - std::clamp((r - 0.15f) / 0.85f, 0.0f, 1.0f);
                // The noise factor runs from 0.45 to 1.2, so the product can pass 1 and is clamped
                // before it becomes a byte.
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

}  // namespace engine::gl
