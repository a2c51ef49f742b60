// The UI's draw lists over the frame, the frame onto the window, and the frame read back for
// screenshots.
#include <cstring>

#include <imgui.h>

#include "engine/render/gl/gl_internal.h"
#include "imgui_impl_opengl3.h"

namespace engine::gl {

// Draws over the composited frame at full resolution, so it belongs after renderScene and before
// present. It rewrites the draw data in place; texture ids that match no entry in the list stay as
// they are.
void Renderer::renderUi(ImDrawData* data, const std::vector<std::shared_ptr<Texture2D>>& textures) {
    Impl& d = *d_;
    if (!d.ready || !data) return;
    // The painter names pictures by their Texture2D; the backend wants GL texture names.
    for (int i = 0; i < data->CmdListsCount; ++i)
        for (ImDrawCmd& cmd : data->CmdLists[i]->CmdBuffer)
            for (const auto& t : textures)
                if (cmd.TextureId == static_cast<ImTextureID>(t.get())) {
                    cmd.TextureId = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(d.texOf(*t)));
                    // The id is now a GL name and must not be compared with further pointers.
                    break;
                }
    if (d.passTiming) {
        glFinish();
        d.passMark = std::chrono::steady_clock::now();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, d.frame.fbo);
    glViewport(0, 0, d.frame.w, d.frame.h);
    ImGui_ImplOpenGL3_RenderDrawData(data);
    d.lap(stats_.passMs.ui);
}

void Renderer::present(int ww, int wh) {
    Impl& d = *d_;
    if (!d.ready || !d.frame.fbo) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.frame.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // A blit into the window obeys the scissor test, so one left on would cut the picture.
    glDisable(GL_SCISSOR_TEST);
    bool same = ww == d.frame.w && wh == d.frame.h;
    // Equal sizes copy pixel for pixel; otherwise linear filtering smooths the scaling.
    glBlitFramebuffer(0, 0, d.frame.w, d.frame.h, 0, 0, ww, wh, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// GL returns the bottom row first, so the rows are reversed to give a picture that starts at the
// top. On false, the outputs are untouched.
bool Renderer::readFrame(std::vector<unsigned char>& rgba, int& w, int& h) {
    Impl& d = *d_;
    if (!d.ready || !d.frame.fbo) return false;
    w = d.frame.w;
    h = d.frame.h;
    std::vector<unsigned char> flipped(size_t(w) * size_t(h) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.frame.fbo);
    // Rows are packed without padding, matching the row size of w * 4 below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    rgba.resize(flipped.size());
    size_t row = size_t(w) * 4;
    // With h = 3, output row 0 comes from source row 2.
    for (int y = 0; y < h; ++y) std::memcpy(&rgba[size_t(y) * row], &flipped[size_t(h - 1 - y) * row], row);
    return true;
}

}  // namespace engine::gl
