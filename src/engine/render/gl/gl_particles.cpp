// A camera's particles: camera-facing puffs from the puff atlas, the alpha-blended ones far
// to near, then the glowing (additive) ones; soft particles fade where they meet surfaces.
#include <algorithm>
#include <cmath>

#include "engine/render/gl/gl_internal.h"

namespace engine::gl {

// Turns the particles one camera can see into quads on the CPU, then draws them from one shared
// vertex buffer. Each quad goes into an alpha or an additive list; the alpha list is sorted and
// stored first, so the additive draw starts at an index offset just behind it. It has to run after
// the camera's other passes, since it copies the scene's depth as it stands and tests against it
// without writing any. Scene target, viewport and depth test are expected to be set by the caller;
// blending, depth writes and culling are put back at the end.
void Renderer::Impl::drawParticles(const CameraView& view, const FrameInputs& in, FrameStats& stats) {
    Camera* cam = view.cam;
    const QualitySettings::Level& q = in.q;
    const RenderSettings::Environment& env = in.env;
    Light* sun = in.sun;
    const Transform& ct = cam->transform();
    const Vec3 camPos = view.camPos, camFwd = view.camFwd;
    const Mat4& vp = view.vp;
    const CameraLights& lamps = view.lamps;
    const int sw = in.sceneWidth, sh = in.sceneHeight;
    const GLint vx = view.vx, vy = view.vy;
    const GLsizei vw = view.vw, vh = view.vh;

    struct P {
        float depth;
        ParticleVertex v[4];
    };
    std::vector<P> alphaP, addP;
    Vec3 right = ct.right(), upv = ct.up();
    // A rough light colour for puffs: three quarters of the sky ambient plus 0.45 of the sun. With
    // sky 0.4 and a white sun of intensity 1 a channel gets 0.3 + 0.45 = 0.75.
    Vec3 sunTint{env.ambientSky.r * 0.75f + (sun ? sun->color.r * sun->intensity * 0.45f : 0),
                 env.ambientSky.g * 0.75f + (sun ? sun->color.g * sun->intensity * 0.45f : 0),
                 env.ambientSky.b * 0.75f + (sun ? sun->color.b * sun->intensity * 0.45f : 0)};
    for (ParticleSystem* ps : ParticleSystem::all()) {
        if (ps->particleCount() == 0 || !onLayer(*cam, ps->gameObject())) continue;
        bool additive = ps->blend == ParticleSettings::Blend::Additive;
        // Zero for additive systems makes the tint factors below exactly 1, so glowing particles
        // keep their own colour.
        float lit = additive ? 0.0f : mathf::clamp01(ps->lighting);
        for (const auto& p : ps->particles()) {
            float depth = Vec3::dot(p.position - camPos, camFwd);
            if (depth < cam->nearClipPlane) continue;
            Color c = ps->colorOf(p);
            // Blends from 1 to the tint by lit: a tint of 0.75 at lit 0.5 gives 1 - 0.25 * 0.5 =
            // 0.875. The cap of 1.2 keeps a strong sun from blowing the colour out.
            c.r *= 1 + (std::min(sunTint.x, 1.2f) - 1) * lit;
            c.g *= 1 + (std::min(sunTint.y, 1.2f) - 1) * lit;
            c.b *= 1 + (std::min(sunTint.z, 1.2f) - 1) * lit;
            if (c.a <= 0.003f) continue;
            float half = ps->sizeOf(p) * 0.5f;
            // The sine and cosine already carry the half size, so corners of plus or minus 1 come
            // out rotated and scaled in one step.
            float a = p.rotation * mathf::Deg2Rad, cs = std::cos(a) * half, sn = std::sin(a) * half;
            // The seed picks one of the four atlas cells: 0.6 gives cell 2, at u 0 and v 0.5. The
            // clamp keeps a seed of exactly 1 in cell 3.
            int var = std::clamp(int(p.seed * 4.0f), 0, 3);
            float u0 = float(var % 2) * 0.5f, v0 = float(var / 2) * 0.5f;
            P out;
            out.depth = depth;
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
    std::sort(alphaP.begin(), alphaP.end(), [](const P& a, const P& b) { return a.depth > b.depth; });
    size_t total = alphaP.size() + addP.size();
    stats.particles = int(total);
    // Null covers both an empty list and a missing program, and then no GL state is touched. The
    // count in stats is set either way.
    ParticleProgram* pp = total ? particleProgram(light.fogMode) : nullptr;
    if (pp) {
        const GLuint prog = pp->prog;
        pverts.clear();
        for (const P& p : alphaP) pverts.insert(pverts.end(), p.v, p.v + 4);
        for (const P& p : addP) pverts.insert(pverts.end(), p.v, p.v + 4);
        glBindVertexArray(partVao);
        glBindBuffer(GL_ARRAY_BUFFER, partVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(pverts.size() * sizeof(ParticleVertex)), pverts.data(), GL_STREAM_DRAW);
        // The index pattern is the same for any set of quads, so it is rebuilt only when more
        // quads are needed than before, at least doubling to keep that rare.
        if (total > partIndexCap) {
            partIndexCap = std::max(total, partIndexCap * 2);
            std::vector<std::uint32_t> idx;
            idx.reserve(partIndexCap * 6);
            for (std::uint32_t i = 0; i < partIndexCap; ++i)
                idx.insert(idx.end(), {i * 4, i * 4 + 1, i * 4 + 2, i * 4, i * 4 + 2, i * 4 + 3});
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, partEbo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(std::uint32_t)), idx.data(), GL_STATIC_DRAW);
        }
        // Soft particles fade where they meet surfaces: they read a copy of the depth so
        // far (a target cannot be read while it is drawn into).
        bool soft = q.softParticles;
        if (soft) {
            depthCopy.ensure(sw, sh, 0, 0, 0, true);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, scene.fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, depthCopy.fbo);
            glBlitFramebuffer(vx, vy, vx + vw, vy + vh, vx, vy, vx + vw, vy + vh, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
            // Both framebuffer bindings go back to the scene; otherwise the draws below would land
            // in the depth copy.
            glBindFramebuffer(GL_FRAMEBUFFER, scene.fbo);
            glActiveTexture(GL_TEXTURE2);
            glBindTexture(GL_TEXTURE_2D, depthCopy.depth);
            glActiveTexture(GL_TEXTURE0);
        }
        glUseProgram(prog);
        glUniform1i(glGetUniformLocation(prog, "uSoft"), soft ? 1 : 0);
        glUniform1i(glGetUniformLocation(prog, "uDepth"), 2);
        glUniform2f(glGetUniformLocation(prog, "uTargetSize"), float(sw), float(sh));
        {
            // These limits have to match the ones used to build the projection, or depths read
            // back with uClip would not agree with the scene.
            float n = std::max(cam->nearClipPlane, 0.001f);
            float f = std::max(std::min(cam->farClipPlane, q.drawDistance), n + 0.01f);
            glUniform3f(glGetUniformLocation(prog, "uClip"), n, f, cam->orthographic ? 1.0f : 0.0f);
        }
        uniform(glGetUniformLocation(prog, "uViewProj"), vp);
        uniform(glGetUniformLocation(prog, "uCamRight"), right);
        uniform(glGetUniformLocation(prog, "uCamUp"), upv);
        glUniform1i(glGetUniformLocation(prog, "uTex"), 0);
        setLighting(pp->lighting, *cam, lamps);
        glBindTexture(GL_TEXTURE_2D, puffTex);
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        GLint addLoc = glGetUniformLocation(prog, "uAdditive");
        if (!alphaP.empty()) {
            glUniform1i(addLoc, 0);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDrawElements(GL_TRIANGLES, GLsizei(alphaP.size() * 6), GL_UNSIGNED_INT, nullptr);
        }
        if (!addP.empty()) {
            glUniform1i(addLoc, 1);
            glBlendFunc(GL_ONE, GL_ONE);
            // The last argument is a byte offset into the index buffer: with 100 alpha quads it is
            // 100 * 6 * 4 = 2400.
            glDrawElements(GL_TRIANGLES, GLsizei(addP.size() * 6), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(alphaP.size() * 6 * sizeof(std::uint32_t)));
        }
        glEnable(GL_CULL_FACE);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
}

}  // namespace engine::gl
