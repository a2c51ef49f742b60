// The renderer's resources: the GPU copies of meshes and pictures, the shadow map, the
// lighting uniforms, and the programs and built-in pictures made at start.
#include <algorithm>
#include <string>

#include "engine/render/gl/gl_internal.h"
#include "engine/render/gl/shaders.h"

namespace engine::gl {

// ---- caches ---------------------------------------------------------------------------------------------

GpuMesh& Renderer::Impl::meshOf(const Mesh& m) {
    // An unseen uid gets a fresh entry here, and a zero vao marks it as not yet uploaded. Stamping
    // lastUsed on hits as well as uploads is what keeps a mesh in use from being dropped by
    // evictUnused().
    GpuMesh& g = meshes[m.uid()];
    g.lastUsed = frameNo;
    // A hit returns without binding anything, while an upload leaves the mesh's vertex array
    // bound. Callers must therefore bind g.vao themselves before drawing.
    if (g.vao && g.version == m.version()) return g;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
    }
    // The vertex array has to be bound first: it records the element buffer binding and the
    // attribute pointers set below. A changed mesh keeps its GL names and only has its contents
    // replaced.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    static_assert(sizeof(Mesh::Vertex) == 8 * sizeof(float), "vertex layout");
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m.vertices.size() * sizeof(Mesh::Vertex)), m.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.indices.size() * sizeof(std::uint32_t)), m.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // The three attributes share one interleaved vertex of 8 floats (32 bytes) and start at bytes
    // 0, 12 and 24. The assertion above stops the build if Mesh::Vertex changes size, but a
    // reordering of its fields would pass unnoticed.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Mesh::Vertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Mesh::Vertex), reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Mesh::Vertex), reinterpret_cast<void*>(6 * sizeof(float)));
    g.count = GLsizei(m.indices.size());
    // Recorded only after the upload, so the next call with the same version takes the early
    // return.
    g.version = m.version();
    return g;
}

// Returns the GL name for a picture, uploading it when its uid is new or its version has moved on.
// An upload binds the texture on whichever unit is active; a hit binds nothing, so callers can't
// rely on the binding afterwards.
GLuint Renderer::Impl::texOf(const Texture2D& t) {
    GpuTexture& g = textures[t.uid()];
    g.lastUsed = frameNo;
    if (g.tex && g.version == t.version()) return g.tex;
    if (!g.tex) glGenTextures(1, &g.tex);
    glBindTexture(GL_TEXTURE_2D, g.tex);
    // Four-byte pixels make every row a multiple of 4 bytes, so this alignment adds no padding at
    // any width. Setting it here guards against a different value left by other uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t.pixels32().data());
    GLint wrap = t.wrapMode == TextureWrapMode::Clamp ? GL_CLAMP_TO_EDGE
               : t.wrapMode == TextureWrapMode::Mirror ? GL_MIRRORED_REPEAT : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (t.filterMode == FilterMode::Point) {
        // Without mipmaps the minifying filter has to be changed: GL's default expects a full
        // mipmap chain, and the texture would count as incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    } else {
        // Must follow the upload of level 0, since the smaller levels are computed from it. After
        // a changed picture is uploaded they are rebuilt here too.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    g.version = t.version();
    return g.tex;
}

// Sweeps the caches once every 600 frames, so an entry goes after 601 to 1200 idle frames,
// depending on where its last use fell. Last used at frame 599, it goes at 1200 (601 idle); last
// used at 600, it is exactly 600 idle at 1200 and stays until 1800.
void Renderer::Impl::evictUnused() {
    if (frameNo % 600 != 0) return;
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (frameNo - it->second.lastUsed > 600) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ebo);
            // erase() hands back the next entry, so the loop advances only in the other branch.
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

// Makes the depth texture on first use and again when the resolution changes; otherwise it returns
// at once. The framebuffer object is kept and given the new texture. After a rebuild shadowFbo is
// left bound, so the caller must bind its own target.
void Renderer::Impl::ensureShadowMap(int res) {
    if (shadowTex && shadowRes == res) return;
    if (shadowTex) glDeleteTextures(1, &shadowTex);
    if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
    glGenTextures(1, &shadowTex);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, res, res, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Sampling returns the result of a depth comparison instead of the stored depth, for use
    // through a shadow sampler. With the linear filter above, neighbouring comparisons can be
    // blended, which softens the edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    // There is no colour attachment, so drawing and reading colour are switched off; in GL 3.3 the
    // framebuffer would otherwise be incomplete. The setting belongs to the framebuffer object and
    // lasts across texture changes.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    shadowRes = res;
}

namespace {
// Builds the head of a fragment shader. It has to be the first piece of the joined source, because
// #version must come before any other GLSL, and the defines must precede the code that tests them.
std::string variantDefines(int shadow, int fog, bool unlit, bool textured) {
    return "#version 330 core\n#define SHADOW_MODE " + std::to_string(shadow) + "\n#define FOG_MODE " + std::to_string(fog) +
           "\n#define UNLIT " + (unlit ? "1" : "0") + "\n#define HAS_TEX " + (textured ? "1" : "0") + "\n";
}
}  // namespace

LitProgram* Renderer::Impl::litProgram(int variant) {
    LitProgram& p = litPrograms[size_t(std::clamp(variant, 0, LitVariant::count - 1))];
    if (p.prog) return &p;
    // A failed compile is remembered, so it is tried once and not again at every draw. Callers
    // must handle the null.
    if (p.failed) return nullptr;
    // Unpacks the index that litVariant() gets from LitVariant::index(), so the two must agree on
    // the layout: textured + 2 * unlit + 4 * fog + 16 * shadow. For example 37 = 32 + 4 + 1 gives
    // shadow 2, fog 1, lit and textured.
    int textured = variant % 2, unlit = variant / 2 % 2, fog = variant / 4 % 4, shadow = variant / 16;
    const std::string fs = variantDefines(shadow, fog, unlit != 0, textured != 0) + shaders::kLightingGlsl + shaders::kLitFragment;
    p.prog = program(shaders::kLitVertex, fs.c_str(), "lit");
    if (!p.prog) {
        p.failed = true;
        return nullptr;
    }
    p.L.find(p.prog);
    return &p;
}

ParticleProgram* Renderer::Impl::particleProgram(int fogMode) {
    ParticleProgram& p = particlePrograms[size_t(std::clamp(fogMode, 0, 3))];
    if (p.prog) return &p;
    if (p.failed) return nullptr;
    // Clamped the same way as the slot above, so the shader compiled always matches the slot it is
    // cached in: a mode of 7 uses slot 3 and FOG_MODE 3.
    const std::string fs = variantDefines(0, std::clamp(fogMode, 0, 3), false, false) + shaders::kLightingGlsl +
                           shaders::kParticleFragment;
    p.prog = program(shaders::kParticleVertex, fs.c_str(), "particle");
    if (!p.prog) {
        p.failed = true;
        return nullptr;
    }
    p.lighting.find(p.prog);
    return &p;
}

// Picks the shader variant from the material, the renderer and the current fog and shadow modes in
// light, which must be up to date before this is called.
int Renderer::Impl::litVariant(const MeshRenderer& r, const Material& m) const {
    LitVariant v;
    v.unlit = m.unlit;
    v.textured = m.mainTexture != nullptr;
    v.fog = light.fogMode;
    // Unlit materials and renderers that take no shadows share the shadow-free variants, which
    // keeps the number of compiled programs down.
    v.shadow = m.unlit || !r.receiveShadows ? 0 : light.shadowMode;
    return v.index();
}

// Sends the lighting values to the program in use, so the program that l was looked up from must
// be made current first. Both the lit and the particle programs keep such a set of locations.
void Renderer::Impl::setLighting(const LightingLocations& l, const Camera& cam, const CameraLights& lamps) const {
    uniform(l.camPos, cam.transform().position());
    uniform(l.sunDir, light.sunDir);
    uniform(l.sunColor, light.sunColor);
    uniform(l.ambSky, light.ambSky);
    uniform(l.ambEq, light.ambEq);
    uniform(l.ambGround, light.ambGround);
    // The sampler reads texture unit 1, so the shadow map must be bound there when drawing.
    glUniform1i(l.shadowMap, 1);
    glUniform1f(l.shadowTexel, light.shadowTexel);
    glUniform1f(l.shadowDistance, light.shadowDistance);
    glUniform1i(l.lightCount, lamps.count);
    // Each lamp takes four floats in each array. With no lamps the arrays keep their old contents,
    // and the count of 0 sent above is what tells the shader.
    if (lamps.count) {
        glUniform4fv(l.lightPos, lamps.count, lamps.pos);
        glUniform4fv(l.lightColor, lamps.count, lamps.color);
        glUniform4fv(l.lightDir, lamps.count, lamps.dir);
    }
    uniform(l.fogColor, light.fogColorLinear);
    uniform(l.fogParams, light.fogParams);
}

// ---- start and stop -------------------------------------------------------------------------------------

Renderer::Renderer() : d_(std::make_unique<Impl>()) {}

void Renderer::setPassTiming(bool on) { d_->passTiming = on; }

// Closes a pass: waits for the GPU, adds the time since the previous mark to ms and moves the
// mark. Without glFinish() only the time to queue the commands would be measured. Because it adds,
// a pass run for several cameras sums up: 2 ms and then 3 ms give 5.
void Renderer::Impl::lap(float& ms) {
    if (!passTiming) return;
    glFinish();
    auto now = std::chrono::steady_clock::now();
    ms += std::chrono::duration<float, std::milli>(now - passMark).count();
    passMark = now;
}
// Defined here, where Impl is a complete type; the header only declares it, and unique_ptr can't
// delete an incomplete type.
Renderer::~Renderer() = default;

bool Renderer::init() {
    Impl& d = *d_;
    namespace s = shaders;
    d.depth = program(s::kDepthVertex, s::kDepthFragment, "depth");
    // The two bits of i choose the features, stars in bit 0 and fog in bit 1: i = 2 is fog without
    // stars. Code picking from skies must build its index the same way.
    for (int i = 0; i < 4; ++i) {
        const std::string fs = std::string("#version 330 core\n#define STARS ") + (i & 1 ? "1" : "0") +
                               "\n#define FOG " + (i & 2 ? "1" : "0") + "\n" + s::kSkyFragment;
        d.skies[size_t(i)] = program(s::kFullscreenVertex, fs.c_str(), "sky");
        if (!d.skies[size_t(i)]) return false;
    }
    d.blob = program(s::kBlobVertex, s::kBlobFragment, "blob shadow");
    d.bright = program(s::kFullscreenVertex, s::kBrightFragment, "bright pass");
    d.blur = program(s::kFullscreenVertex, s::kBlurFragment, "blur");
    // The variants are steps, not free combinations: 0 is plain, 1 adds post-processing, 2 adds
    // bloom on top. Bloom without post-processing has no program.
    for (int i = 0; i < 3; ++i) {
        const std::string fs = std::string("#version 330 core\n#define POST ") + (i > 0 ? "1" : "0") +
                               "\n#define BLOOM " + (i > 1 ? "1" : "0") + "\n" + s::kCompositeFragment;
        d.composites[size_t(i)] = program(s::kFullscreenVertex, fs.c_str(), "composite");
        if (!d.composites[size_t(i)]) return false;
    }
    if (!d.depth || !d.blob || !d.bright || !d.blur) return false;
    // The variants a lit world and its particles use most, made now: a shader that does not
    // compile shows at the start.
    if (!d.litProgram(LitVariant{2, 1, false, false}.index()) || !d.litProgram(LitVariant{2, 1, true, false}.index()) ||
        !d.litProgram(LitVariant{2, 1, false, true}.index()) || !d.particleProgram(1))
        return false;

    // The core profile refuses to draw without a vertex array bound, even when the shader reads no
    // attributes.
    glGenVertexArrays(1, &d.emptyVao);

    glGenVertexArrays(1, &d.blobVao);
    glGenBuffers(1, &d.blobVbo);
    glBindVertexArray(d.blobVao);
    glBindBuffer(GL_ARRAY_BUFFER, d.blobVbo);
    glEnableVertexAttribArray(0);
    // Two groups of three floats per vertex, 24 bytes apart. Only the layout is fixed here; the
    // buffer gets no data yet.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));

    glGenVertexArrays(1, &d.partVao);
    glGenBuffers(1, &d.partVbo);
    glGenBuffers(1, &d.partEbo);
    glBindVertexArray(d.partVao);
    glBindBuffer(GL_ARRAY_BUFFER, d.partVbo);
    // Bound while partVao is current, so the vertex array remembers it and drawing needs only
    // partVao.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.partEbo);
    const GLsizei stride = sizeof(ParticleVertex);
    glEnableVertexAttribArray(0);
    // The attributes take 3, 2, 4 and 2 floats and start at floats 0, 3, 5 and 9. These offsets
    // must follow the field order of ParticleVertex; the stride follows its size by itself.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(9 * sizeof(float)));
    // Unbound so that a later element buffer binding can't replace the one stored in partVao.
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
    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &d.whiteTex);
    glBindTexture(GL_TEXTURE_2D, d.whiteTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Set last, once everything above exists; shutdown() does nothing until it is set.
    d.ready = true;
    return true;
}

// Deletes the GL objects, so it needs the context still current. A second call returns at once,
// because the reset at the end clears ready.
void Renderer::shutdown() {
    Impl& d = *d_;
    if (!d.ready) return;
    for (auto& [id, m] : d.meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
    d.meshes.clear();
    for (auto& [id, t] : d.textures) glDeleteTextures(1, &t.tex);
    d.textures.clear();
    for (GLuint p : {d.depth, d.blob, d.bright, d.blur}) glDeleteProgram(p);
    for (GLuint p : d.skies) glDeleteProgram(p);
    for (GLuint p : d.composites) glDeleteProgram(p);
    // Lit and particle programs are compiled on demand, so many slots can still be empty.
    for (const LitProgram& p : d.litPrograms)
        if (p.prog) glDeleteProgram(p.prog);
    for (const ParticleProgram& p : d.particlePrograms)
        if (p.prog) glDeleteProgram(p.prog);
    d.scene.release();
    d.depthCopy.release();
    d.frame.release();
    d.bloomA.release();
    d.bloomB.release();
    d.graded.release();
    if (d.shadowTex) glDeleteTextures(1, &d.shadowTex);
    if (d.shadowFbo) glDeleteFramebuffers(1, &d.shadowFbo);
    GLuint vaos[] = {d.emptyVao, d.blobVao, d.partVao};
    glDeleteVertexArrays(3, vaos);
    GLuint bufs[] = {d.blobVbo, d.partVbo, d.partEbo};
    glDeleteBuffers(3, bufs);
    GLuint texs[] = {d.puffTex, d.whiteTex};
    glDeleteTextures(2, texs);
    // Starting from a fresh state drops every deleted GL name, so none can be mistaken for a live
    // one, and lets init() run again. It also forgets failed compiles and the pass timing switch.
    d = Impl{};
}

// Each call also counts as a use, which keeps the texture cached. Ask again each frame instead of
// storing the name, since an idle texture is deleted by evictUnused().
unsigned Renderer::textureOf(const Texture2D& t) { return d_->texOf(t); }

}  // namespace engine::gl
