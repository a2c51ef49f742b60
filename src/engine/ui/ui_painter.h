// Draws the canvases with Dear ImGui's draw lists (no window needed: the lists are plain
// vertex data that the window's renderer uploads).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui.h"

struct ImDrawList;
struct ImDrawData;
struct ImFont;
struct ImGuiContext;

namespace engine::detail {

class UiPainter {
public:
    static UiPainter& get();

    /// Creates the ImGui context and the font atlas (DejaVu Sans and Sans Bold) on first use.
    void ensureContext();
    ImGuiContext* context() const { return ctx_; }
    /// Whether the DejaVu fonts were found (else ImGui's built-in font stands in).
    bool hasDejaVu() const { return dejavu_; }

    /// Starts an ImGui frame for a screen of `screen` pixels; `dt` in real seconds.
    void beginFrame(Vec2 screen, float dt);
    /// Lays out and draws every canvas into the background draw list.
    void paintCanvases();
    /// Ends the frame; the draw data stays valid until the next beginFrame.
    ImDrawData* endFrame();
    /// Positions of every vertex of the last finished frame (ImGui pixels: y down), for tests.
    std::vector<Vec2> drawnVertices() const;
    /// Pictures the current draw data refers to: their ImTextureID is the Texture2D pointer.
    const std::vector<std::shared_ptr<Texture2D>>& frameTextures() const { return textures_; }

    // ---- for the graphics' paint functions ----
    ImDrawList* list() const { return list_; }
    float screenHeight() const { return screen_.y; }
    void* textureId(const std::shared_ptr<Texture2D>& t);
    /// The baked font nearest above `pixelHeight` (ascent to descent, pixels).
    ImFont* font(bool bold, float pixelHeight) const;
    /// Seconds of real time, for the caret's blink.
    double clock() const { return clock_; }

    /// Where the caret of a field goes: top and bottom (ImGui y-down pixels) and x.
    bool caretPlacement(const InputField& f, float& x, float& top, float& bottom) const;

private:
    ImGuiContext* ctx_ = nullptr;
    ImDrawList* list_ = nullptr;
    Vec2 screen_{1280, 720};
    bool dejavu_ = false;
    double clock_ = 0;
    struct Baked {
        ImFont* font;
        float size;
        bool bold;
    };
    std::vector<Baked> fonts_;
    std::vector<std::shared_ptr<Texture2D>> textures_;
    void paintNode(GameObject& g, float alpha);
    void pushClip(Rect screen);
    void popClip();
};

/// Pixel height (ascent to descent) of one em of DejaVu Sans.
inline constexpr float kEmToPixelHeight = 1.164f;

}  // namespace engine::detail
