// The composite: the scene target into the full-size frame with tone mapping and gamma;
// with post-processing on, bloom (bright pass, two blurred passes at quarter size), exposure,
// contrast, saturation, colour filter and vignette.
#include <algorithm>
#include <cmath>

#include "engine/render/gl/gl_internal.h"

namespace engine::gl {

void Renderer::Impl::compositeFrame(bool post, int width, int height, FrameStats& stats) {
    const int sw = scene.w, sh = scene.h;
    stats.postProcessing = post;
    PostProcessVolume* vol = post ? PostProcessVolume::active() : nullptr;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(emptyVao);
    bool bloom = vol && vol->bloomIntensity > 0;
    if (bloom) {
        brightT.ensure(sw / 2, sh / 2, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false);
        bloomA.ensure(sw / 4, sh / 4, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false);
        bloomB.ensure(sw / 4, sh / 4, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false);
        glBindFramebuffer(GL_FRAMEBUFFER, brightT.fbo);
        glViewport(0, 0, brightT.w, brightT.h);
        glUseProgram(bright);
        glBindTexture(GL_TEXTURE_2D, scene.color);
        glUniform1i(glGetUniformLocation(bright, "uSrc"), 0);
        float thr = std::pow(mathf::clamp01(vol->bloomThreshold), 2.2f);
        glUniform1f(glGetUniformLocation(bright, "uThreshold"), thr);
        glUniform2f(glGetUniformLocation(bright, "uTexel"), 0.5f / float(sw), 0.5f / float(sh));
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glUseProgram(blur);
        glUniform1i(glGetUniformLocation(blur, "uSrc"), 0);
        GLint stepLoc = glGetUniformLocation(blur, "uStep");
        GLuint src = brightT.color;
        for (int pass = 0; pass < 2; ++pass) {
            glBindFramebuffer(GL_FRAMEBUFFER, bloomA.fbo);
            glViewport(0, 0, bloomA.w, bloomA.h);
            glBindTexture(GL_TEXTURE_2D, src);
            glUniform2f(stepLoc, 1.0f / float(bloomA.w), 0);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            glBindFramebuffer(GL_FRAMEBUFFER, bloomB.fbo);
            glBindTexture(GL_TEXTURE_2D, bloomA.color);
            glUniform2f(stepLoc, 0, 1.0f / float(bloomA.h));
            glDrawArrays(GL_TRIANGLES, 0, 3);
            src = bloomB.color;
        }
    }
    lap(stats.passMs.bloom);
    glBindFramebuffer(GL_FRAMEBUFFER, frame.fbo);
    glViewport(0, 0, width, height);
    glUseProgram(composite);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, bloom ? bloomB.color : whiteTex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, scene.color);
    glUniform1i(glGetUniformLocation(composite, "uScene"), 0);
    glUniform1i(glGetUniformLocation(composite, "uBloom"), 1);
    glUniform1i(glGetUniformLocation(composite, "uPost"), vol ? 1 : 0);
    if (vol) {
        glUniform1f(glGetUniformLocation(composite, "uBloomIntensity"), bloom ? vol->bloomIntensity : 0.0f);
        glUniform1f(glGetUniformLocation(composite, "uExposure"), std::max(vol->exposure, 0.0f));
        glUniform1f(glGetUniformLocation(composite, "uContrast"), vol->contrast);
        glUniform1f(glGetUniformLocation(composite, "uSaturation"), vol->saturation);
        glUniform1f(glGetUniformLocation(composite, "uVignette"), mathf::clamp01(vol->vignette));
        glUniform3f(glGetUniformLocation(composite, "uFilter"), vol->colorFilter.r, vol->colorFilter.g, vol->colorFilter.b);
    }
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glUseProgram(0);
    lap(stats.passMs.composite);
}

}  // namespace engine::gl
