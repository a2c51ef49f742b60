// A camera's meshes: the visible set, opaque meshes front to back (grouped by mesh), the sky
// where nothing was drawn, blob shadows, and transparent meshes far to near.
#include <algorithm>
#include <cmath>

#include "engine/render/gl/gl_internal.h"

namespace engine::gl {

namespace {

// Computes rotation times inverse scale, which keeps normals perpendicular to the surface under
// uneven scale. Each column is divided by its axis: a scale of (2, 1, 1) halves column 0. An axis
// flattened to almost zero gets 0 in place of an infinite factor.
Mat4 normalMatrixOf(const Transform& t) {
    Mat4 r = Mat4::rotate(t.rotation());
    Vec3 s = t.lossyScale();
    auto inv = [](float v) { return std::fabs(v) < 1e-6f ? 0.0f : 1.0f / v; };
    for (int row = 0; row < 3; ++row) {
        r.at(row, 0) *= inv(s.x);
        r.at(row, 1) *= inv(s.y);
        r.at(row, 2) *= inv(s.z);
    }
    return r;
}

void setNormalMat(GLint loc, const Mat4& m) {
    // Listed column by column, the order GL expects when the transpose flag is GL_FALSE.
    float n[9] = {m.at(0, 0), m.at(1, 0), m.at(2, 0), m.at(0, 1), m.at(1, 1), m.at(2, 1), m.at(0, 2), m.at(1, 2), m.at(2, 2)};
    glUniformMatrix3fv(loc, 1, GL_FALSE, n);
}

Material& defaultMaterial() {
    // One instance that lives until the program ends, so the pointers to it in the draw lists stay
    // valid.
    static Material m;
    return m;
}

}  // namespace

// ---- the visible set ------------------------------------------------------------------------------------

void Renderer::Impl::collectVisible(const CameraView& view) {
    // The lists belong to one camera at a time: clearing drops the last camera's items but keeps
    // the memory.
    opaque.clear();
    transparent.clear();
    for (MeshRenderer* r : MeshRenderer::all()) {
        if (!r->mesh || r->mesh->indices.empty() || !onLayer(*view.cam, r->gameObject())) continue;
        Mesh::Bounds b = r->worldBounds();
        // The length of the extents is the radius of a sphere around the whole box: extents (1, 2,
        // 2) give radius 3.
        if (!sphereVisible(view.planes, b.center, b.extents.length())) continue;
        const Material* m = r->activeMaterial();
        if (!m) m = &defaultMaterial();
        // Distance along the view direction, measured to the centre of the bounds; it can be
        // negative for a large mesh around the camera.
        float depth = Vec3::dot(b.center - view.camPos, view.camFwd);
        DrawItem it{r, m, depth, litVariant(*r, *m)};
        if (m->renderMode == RenderMode::Opaque) opaque.push_back(it);
        else transparent.push_back(it);
    }
    // Variant comes first to limit program switches, then mesh to limit vertex array switches.
    // Depth therefore orders front to back just among items that share both.
    std::sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.variant != b.variant) return a.variant < b.variant;
        if (a.r->mesh.get() != b.r->mesh.get()) return a.r->mesh->uid() < b.r->mesh->uid();
        return a.depth < b.depth;
    });
    // Blending needs what lies behind to be drawn first, so depth alone decides here, even at the
    // cost of more program switches. The order is by whole mesh, not by triangle.
    std::sort(transparent.begin(), transparent.end(), [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
}

// ---- meshes ---------------------------------------------------------------------------------------------

void Renderer::Impl::drawItem(const DrawItem& it, MeshDrawState& st, FrameStats& stats) {
    LitProgram* p = litProgram(it.variant);
    if (!p) return;
    if (p != st.prog) {
        glUseProgram(p->prog);
        st.prog = p;
        // Uniforms stay with their program, so returning to a variant within the same camera needs
        // no upload. A new program starts at -1, which never matches the counter.
        if (p->cameraPass != cameraPass) {
            // This camera's uniforms, once for each variant it draws with.
            p->cameraPass = cameraPass;
            uniform(p->L.viewProj, st.view->vp);
            uniform(p->L.shadowMat, light.shadowMat);
            glUniform1f(p->L.shadowNormalOffset, light.shadowNormalOffset);
            glUniform1i(p->L.tex, 0);
            setLighting(p->L.lighting, *st.view->cam, st.view->lamps);
        }
    }
    const LitLocations& L = p->L;
    const Material& m = *it.m;
    const Transform& t = it.r->transform();
    uniform(L.model, Mat4::trs(t.position(), t.rotation(), t.lossyScale()));
    setNormalMat(L.normalMat, normalMatrixOf(t));
    Vec3 c = toLinear(m.color), e = toLinear(m.emission);
    // Opaque materials write alpha 1 whatever their colour's alpha says.
    glUniform4f(L.color, c.x, c.y, c.z, m.renderMode == RenderMode::Opaque ? 1.0f : m.color.a);
    glUniform3f(L.emission, e.x, e.y, e.z);
    const float smooth = mathf::clamp01(m.smoothness), metal = mathf::clamp01(m.metallic);
    // Smoothness 0, 0.5 and 1 give exponents 2, 64 and 2048.
    const float shininess = std::exp2(10.0f * smooth + 1.0f);
    glUniform1f(L.smooth, smooth);
    glUniform1f(L.metal, metal);
    glUniform1f(L.shininess, shininess);
    // Reflectance rises from 0.04 for a non-metal to 1 for a full metal. The (shininess + 8) / 25
    // term brightens the highlight as it narrows, and the last factor removes it at smoothness 0.
    // With smoothness 0.5 and metal 0 this is 0.04 * 72 / 25 * 0.5 = 0.0576.
    glUniform1f(L.specK, (0.04f + 0.96f * metal) * (shininess + 8.0f) / 25.0f * smooth);
    glUniform4f(L.uvST, m.textureScale.x, m.textureScale.y, m.textureOffset.x, m.textureOffset.y);
    GLuint tex = m.mainTexture ? texOf(*m.mainTexture) : whiteTex;
    if (tex != st.boundTex) {
        glBindTexture(GL_TEXTURE_2D, tex);
        st.boundTex = tex;
    }
    // Equality means a mismatch: a double-sided material with culling on, or a single-sided one
    // with culling off. GL is touched just in those two cases.
    if (m.doubleSided == st.culling) {
        st.culling = !m.doubleSided;
        if (st.culling) glEnable(GL_CULL_FACE);
        else glDisable(GL_CULL_FACE);
    }
    GpuMesh& g = meshOf(*it.r->mesh);
    if (g.vao != st.boundVao) {
        glBindVertexArray(g.vao);
        st.boundVao = g.vao;
    }
    // The null pointer is an offset of 0 into the index buffer recorded in the vertex array.
    glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
    stats.triangles += g.count / 3;
}

void Renderer::Impl::drawDepthPrepass(const CameraView& view) {
    glUseProgram(depth);
    GLint mLoc = glGetUniformLocation(depth, "uModel");
    uniform(glGetUniformLocation(depth, "uViewProj"), view.vp);
    // This pass leaves the colour target alone and fills in depth.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // Assumes culling is enabled on entry, and line by line mirrors the switching in drawItem, so
    // both passes cover the same faces.
    bool culling = true;
    GLuint boundVao = 0;
    for (const DrawItem& it : opaque) {
        if (it.m->doubleSided == culling) {
            culling = !it.m->doubleSided;
            if (culling) glEnable(GL_CULL_FACE);
            else glDisable(GL_CULL_FACE);
        }
        const Transform& t = it.r->transform();
        // Must be built exactly as in drawItem: the lit pass tests against these depths, and a
        // differently rounded matrix would make surfaces fail the test in spots.
        uniform(mLoc, Mat4::trs(t.position(), t.rotation(), t.lossyScale()));
        GpuMesh& g = meshOf(*it.r->mesh);
        if (g.vao != boundVao) {
            glBindVertexArray(g.vao);
            boundVao = g.vao;
        }
        glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
    }
    if (!culling) glEnable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void Renderer::Impl::drawOpaque(const CameraView& view, MeshDrawState& st, FrameStats& stats) {
    // Done before the early return because drawTransparent relies on it: even with no opaque
    // meshes, the camera needs a new pass number and its view in st.
    ++cameraPass;
    st.view = &view;
    st.prog = nullptr;
    if (opaque.empty()) return;
    drawDepthPrepass(view);
    // The depth is all there: each pixel is shaded by the surface that shows, once.
    glDepthFunc(GL_LEQUAL);
    // The prepass has already written the final depth, so the lit pass just tests against it.
    glDepthMask(GL_FALSE);
    for (const DrawItem& it : opaque) drawItem(it, st, stats);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    // Culling enabled is the state the passes expect from each other, so it is put back whatever
    // the last material wanted.
    if (!st.culling) glEnable(GL_CULL_FACE);
    st.culling = true;
}

/// Transparent meshes, far to near, with the lit program's uniforms of this camera.
void Renderer::Impl::drawTransparent(MeshDrawState& st, FrameStats& stats) {
    if (transparent.empty()) return;
    glEnable(GL_BLEND);
    // Transparent surfaces are tested against the opaque depth but do not write their own, so one
    // does not hide another.
    glDepthMask(GL_FALSE);
    // The sky and blob shadows bind programs and vertex arrays without updating st, so the
    // remembered bindings are forgotten. The pass number stays the same, and variants already set
    // up for this camera keep their uniforms.
    st.prog = nullptr;
    st.boundVao = 0;
    st.boundTex = 0;
    for (const DrawItem& it : transparent) {
        // Additive surfaces add their light without dimming what lies behind; the others mix by
        // alpha.
        if (it.m->renderMode == RenderMode::Additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        drawItem(it, st, stats);
    }
    if (!st.culling) glEnable(GL_CULL_FACE);
    st.culling = true;
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// ---- sky ------------------------------------------------------------------------------------------------

void Renderer::Impl::drawSky(const CameraView& view, const FrameInputs& in) {
    const RenderSettings::Environment& env = in.env;
    const bool stars = env.stars > 0;
    // Bit 0 selects stars and bit 1 fog: fog without stars is index 2, both together 3.
    const GLuint sky = skies[(stars ? 1 : 0) | (env.fog ? 2 : 0)];
    glUseProgram(sky);
    // Under GL_LEQUAL a fragment at the far plane passes against a cleared depth of 1, which
    // GL_LESS would refuse.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    uniform(glGetUniformLocation(sky, "uInvViewProj"), view.vp.inverse());
    uniform(glGetUniformLocation(sky, "uCamPos"), view.camPos);
    auto setC = [&](const char* n, Color c) { uniform(glGetUniformLocation(sky, n), toLinear(c)); };
    setC("uTop", env.skyTop);
    setC("uHorizon", env.skyHorizon);
    setC("uGround", env.skyGround);
    if (env.fog) setC("uFogColor", env.fogColor);
    uniform(glGetUniformLocation(sky, "uSunDir"), light.sunDir);
    uniform(glGetUniformLocation(sky, "uSunColor"), light.sunColor);
    if (stars) glUniform1f(glGetUniformLocation(sky, "uStars"), env.stars);
    // The three vertices use no attributes, but a core profile still needs a vertex array bound to
    // draw.
    glBindVertexArray(emptyVao);
    glDisable(GL_CULL_FACE);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

// ---- blob shadows ---------------------------------------------------------------------------------------

void Renderer::Impl::drawBlobShadows(const CameraView& view, FrameStats& stats) {
    std::vector<float> v;
    for (BlobShadow* b : BlobShadow::all()) {
        if (!onLayer(*view.cam, b->gameObject())) continue;
        Vec3 c, n;
        float a;
        b->placement(c, n, a);
        // When a shadow map is in use the blob is weakened to 60%, since the object may already
        // cast a real shadow.
        if (light.shadowMode) a *= 0.6f;
        // Nearly invisible blobs are skipped: 0.016 under a shadow map becomes 0.0096 and is
        // dropped.
        if (a <= 0.01f) continue;
        Vec3 f = Vec3::projectOnPlane(b->transform().forward(), n).normalized();
        // A normalised vector has squared length 1, so less than 0.5 means the object faces along
        // the ground normal and its projection has vanished. The world's forward axis then sets
        // the orientation.
        if (f.sqrLength() < 0.5f) f = Vec3::projectOnPlane(Vec3::forward(), n).normalized();
        Vec3 r = Vec3::cross(n, f).normalized();
        // Raises the quad slightly off the surface along its normal, which together with the
        // polygon offset below prevents flicker against the ground.
        Vec3 lift = n * 0.03f;
        Vec3 hx = r * (b->size.x * 0.5f), hz = f * (b->size.y * 0.5f);
        Vec3 p[4] = {c - hx - hz + lift, c - hx + hz + lift, c + hx + hz + lift, c + hx - hz + lift};
        float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        // Two triangles of six floats a vertex, 36 floats a blob. Opacity travels in the vertices,
        // so all blobs go out in one draw call.
        for (int k : {0, 1, 2, 0, 2, 3}) v.insert(v.end(), {p[k].x, p[k].y, p[k].z, uv[k][0], uv[k][1], a});
        ++stats.blobShadows;
    }
    if (v.empty()) return;
    glUseProgram(blob);
    uniform(glGetUniformLocation(blob, "uViewProj"), view.vp);
    glBindVertexArray(blobVao);
    glBindBuffer(GL_ARRAY_BUFFER, blobVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Negative values pull the quads towards the viewer in depth, more so on surfaces seen at a
    // slant.
    glPolygonOffset(-1.0f, -2.0f);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(v.size() / 6));
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace engine::gl
