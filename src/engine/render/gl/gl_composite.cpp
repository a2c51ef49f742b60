// The composite: the scene target into the full-size frame with tone mapping and gamma;
// with post-processing on, bloom (bright pass and two blurred passes at quarter size; at the
// quality levels that have it), exposure, contrast, saturation, colour filter and vignette.
#include <algorithm>
#include <cmath>

#include "engine/render/gl/gl_internal.h"

namespace engine::gl {

void Renderer::Impl::compositeFrame(bool post, bool withBloom, int width, int height, FrameStats& stats) {
    const int sw = scene.w, sh = scene.h;
    stats.postProcessing = post;
    PostProcessVolume* vol = post ? PostProcessVolume::active() : nullptr;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(emptyVao);
    bool bloom = withBloom && vol && vol->bloomIntensity > 0;
    stats.bloom = bloom;
    if (bloom) {
        bloomA.ensure(std::max(sw / 4, 1), std::max(sh / 4, 1), GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false);
        bloomB.ensure(std::max(sw / 4, 1), std::max(sh / 4, 1), GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false);
        // The bright parts straight into the quarter-size target: four filtered taps a scene
        // texel off the centre each average 2x2 texels, so together they cover the 4x4 block.
        glBindFramebuffer(GL_FRAMEBUFFER, bloomB.fbo);
        glViewport(0, 0, bloomB.w, bloomB.h);
        glUseProgram(bright);
        glBindTexture(GL_TEXTURE_2D, scene.color);
        glUniform1i(glGetUniformLocation(bright, "uSrc"), 0);
        float thr = std::pow(mathf::clamp01(vol->bloomThreshold), 2.2f);
        glUniform1f(glGetUniformLocation(bright, "uThreshold"), thr);
        glUniform2f(glGetUniformLocation(bright, "uTexel"), 1.0f / float(sw), 1.0f / float(sh));
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glUseProgram(blur);
        glUniform1i(glGetUniformLocation(blur, "uSrc"), 0);
        GLint stepLoc = glGetUniformLocation(blur, "uStep");
        for (int pass = 0; pass < 2; ++pass) {
            glBindFramebuffer(GL_FRAMEBUFFER, bloomA.fbo);
            glViewport(0, 0, bloomA.w, bloomA.h);
            glBindTexture(GL_TEXTURE_2D, bloomB.color);
            glUniform2f(stepLoc, 1.0f / float(bloomA.w), 0);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            glBindFramebuffer(GL_FRAMEBUFFER, bloomB.fbo);
            glBindTexture(GL_TEXTURE_2D, bloomA.color);
            glUniform2f(stepLoc, 0, 1.0f / float(bloomA.h));
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
    }
    lap(stats.passMs.bloom);
    // A scene drawn smaller than the frame is graded at its own size (a quarter of the
    // fragments at half scale) and scaled up onto the frame by a filtered copy.
    const bool scaled = sw < width || sh < height;
    if (scaled) {
        graded.ensure(sw, sh, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false);
        glBindFramebuffer(GL_FRAMEBUFFER, graded.fbo);
        glViewport(0, 0, sw, sh);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, frame.fbo);
        glViewport(0, 0, width, height);
    }
    const GLuint prog = composites[!vol ? 0 : bloom ? 2 : 1];
    glUseProgram(prog);
    if (bloom) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, bloomB.color);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, scene.color);
    glUniform1i(glGetUniformLocation(prog, "uScene"), 0);
    if (vol) {
        if (bloom) {
            glUniform1i(glGetUniformLocation(prog, "uBloom"), 1);
            glUniform1f(glGetUniformLocation(prog, "uBloomIntensity"), vol->bloomIntensity);
        }
        const Vec3 grade = toLinear(vol->colorFilter) * std::max(vol->exposure, 0.0f);
        uniform(glGetUniformLocation(prog, "uGrade"), grade);
        glUniform1f(glGetUniformLocation(prog, "uContrast"), vol->contrast);
        glUniform1f(glGetUniformLocation(prog, "uSaturation"), vol->saturation);
        glUniform1f(glGetUniformLocation(prog, "uVignette"), mathf::clamp01(vol->vignette));
    }
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glUseProgram(0);
    if (scaled) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, graded.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frame.fbo);
        glBlitFramebuffer(0, 0, sw, sh, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, frame.fbo);
    }
    lap(stats.passMs.composite);
}

}  // namespace engine::gl
