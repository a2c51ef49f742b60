// Drawing of texts, images and controls with ImGui draw lists.
//
// Sections: fonts and frames | canvas traversal | images | text layout and drawing
#include "engine/ui/ui_painter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include <imgui.h>
#include <imgui_internal.h>

#include "engine/ui/rich_text.h"
#include "engine/ui/ui_internal.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace engine::detail {

namespace {
// Channels are clamped to 0..1 and rounded, so 0.5 becomes 128. `alpha` scales just the alpha
// channel; the colour is not premultiplied.
ImU32 toU32(Color c, float alpha = 1.0f) {
    auto q = [](float f) { return unsigned(std::lround(mathf::clamp01(f) * 255.0f)); };
    return IM_COL32(q(c.r), q(c.g), q(c.b), q(c.a * alpha));
}

bool fileExists(const std::string& p) { return std::ifstream(p).good(); }

// The first directory that holds the file wins: the environment's, then the system's, then the
// game's assets. An empty result means it was found in none of them, which ensureContext tests
// for.
std::string findFont(const char* file) {
    std::vector<std::string> dirs;
    if (const char* env = std::getenv("VANTORI_FONT_DIR")) dirs.push_back(env);
    dirs.push_back("/usr/share/fonts/truetype/dejavu");
    dirs.push_back(Paths::join(Paths::assetDir(), "fonts"));
    for (const auto& d : dirs)
        if (fileExists(Paths::join(d, file))) return Paths::join(d, file);
    return "";
}

// The small size carries the wide glyph set (Latin, Cyrillic, punctuation, currency, arrows,
// shapes, symbols); larger ones fewer, so the atlas stays within a 2048-texel square.
const ImWchar kWideRanges[] = {0x0020, 0x024F, 0x0400, 0x04FF, 0x2000, 0x206F, 0x20A0, 0x20BF,
                               0x2190, 0x21FF, 0x25A0, 0x25FF, 0x2600, 0x26FF, 0};
// Inclusive first/last pairs ended by a 0. ImGui keeps the pointer instead of copying the array,
// so the tables must have static lifetime.
const ImWchar kMediumRanges[] = {0x0020, 0x017F, 0x0400, 0x044F, 0x2010, 0x2044, 0x20AC, 0x20AC,
                                 0x2190, 0x2193, 0x25A0, 0x25CF, 0x2605, 0x2606, 0};
// The large sizes keep the pointing triangles and the stars: the on-screen steering arrows and the
// pursuit's level stars scale up on big screens.
const ImWchar kNarrowRanges[] = {0x0020, 0x00FF, 0x2013, 0x2026, 0x20AC, 0x20AC, 0x25B2, 0x25C0, 0x2605, 0x2606, 0};
}  // namespace

// One painter for the whole process, built on first use. Its ImGui context comes later, in
// ensureContext.
UiPainter& UiPainter::get() {
    static UiPainter p;
    return p;
}

// Runs its body once; later calls return at the guard. The painter has an ImGui context of its
// own, and a context that was current before is put back at the end, so other ImGui users keep
// theirs.
void UiPainter::ensureContext() {
    if (ctx_) return;
    ImGuiContext* prev = ImGui::GetCurrentContext();
    ctx_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    // Null file names keep ImGui from writing its settings and log files to disk.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    io.Fonts->TexDesiredWidth = 2048;
    std::string regular = findFont("DejaVuSans.ttf"), bold = findFont("DejaVuSans-Bold.ttf");
    // Both weights must be present. With just one of them, font() would find no face for the other
    // weight.
    dejavu_ = !regular.empty() && !bold.empty();
    if (dejavu_) {
        struct Want {
            const std::string* file;
            float size;
            bool bold;
        };
        // Each weight is baked at four sizes, because ImGui scales baked bitmaps when drawing and
        // a single size would blur or shimmer far from its own height.
        const Want wants[] = {{&regular, 18, false}, {&regular, 34, false}, {&regular, 64, false},
                              {&regular, 120, false}, {&bold, 18, true}, {&bold, 34, true},
                              {&bold, 64, true},     {&bold, 120, true}};
        for (const Want& w : wants) {
            ImFontConfig cfg;
            // Only the 18 px faces get double horizontal resolution, where it shows most; for the
            // larger ones it would double the atlas space of their glyphs.
            cfg.OversampleH = w.size < 30 ? 2 : 1;
            cfg.OversampleV = 1;
            cfg.PixelSnapH = false;
            // 18 px gets the wide set, 34 px the medium one, 64 and 120 px the narrow one. A
            // character outside the narrow set therefore has no glyph in large text, even if it
            // shows in small text.
            const ImWchar* ranges = w.size < 20 ? kWideRanges : w.size < 40 ? kMediumRanges : kNarrowRanges;
            ImFont* f = io.Fonts->AddFontFromFileTTF(w.file->c_str(), w.size, &cfg, ranges);
            if (f) fonts_.push_back({f, w.size, w.bold});
        }
    }
    // Also reached when the files exist but none could be loaded.
    if (fonts_.empty()) {
        Log::error("ui: DejaVu fonts not found (install fonts-dejavu-core or set VANTORI_FONT_DIR); using a built-in font");
        ImFont* f = io.Fonts->AddFontDefault();
        // The same face is entered under both weights, so font() finds a match whichever it is
        // asked for, and `fonts_` is not empty after this point.
        fonts_.push_back({f, 13, false});
        fonts_.push_back({f, 13, true});
        dejavu_ = false;
    }
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    // Asking for the pixels is what builds the atlas. It must happen after all fonts are added and
    // before the first NewFrame.
    io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    Log::info("ui: font atlas " + std::to_string(w) + "x" + std::to_string(h));
    if (prev) ImGui::SetCurrentContext(prev);
}

// Picks the smallest baked size of at least 85% of the wanted height, so glyphs are enlarged only
// slightly or else shrunk. For 38 px the limit is 32.3 and the 34 face serves; for 42 px it is
// 35.7 and the 64 face does.
ImFont* UiPainter::font(bool bold, float px) const {
    const Baked* best = nullptr;
    const Baked* largest = nullptr;
    for (const Baked& b : fonts_) {
        if (b.bold != bold) continue;
        if (!largest || b.size > largest->size) largest = &b;
        if (b.size >= px * 0.85f && (!best || b.size < best->size)) best = &b;
    }
    // Beyond the largest face, the largest is scaled up: 150 px text uses the 120 face.
    if (!best) best = largest;
    // front() needs a non-empty `fonts_`, so ensureContext must have run before.
    return best ? best->font : fonts_.front().font;
}

void* UiPainter::textureId(const std::shared_ptr<Texture2D>& t) {
    if (!t) return nullptr;
    // The draw commands hold just the raw pointer, so the painter shares ownership until the next
    // beginFrame. A texture dropped by its image in mid-frame thus still exists when the draw data
    // is rendered.
    if (std::find(textures_.begin(), textures_.end(), t) == textures_.end()) textures_.push_back(t);
    return t.get();
}

// Opens a frame: painting is possible from here until endFrame, and the ImGui context stays
// current.
void UiPainter::beginFrame(Vec2 screen, float dt) {
    ensureContext();
    ImGui::SetCurrentContext(ctx_);
    // At least one pixel each way, so a minimised window does not give ImGui an empty display.
    screen_ = {std::max(screen.x, 1.0f), std::max(screen.y, 1.0f)};
    // Drives the caret's blinking. A negative `dt` does not turn it back.
    clock_ += std::max(dt, 0.0f);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(screen_.x, screen_.y);
    io.DisplayFramebufferScale = ImVec2(1, 1);
    // ImGui asserts on a time step of zero after its first frame, so a paused game still passes a
    // tiny one.
    io.DeltaTime = std::max(dt, 1e-4f);
    // Lets go of the textures of the previous frame, whose draw data must have been rendered by
    // now.
    textures_.clear();
    ImGui::NewFrame();
    // The background list can be drawn to without opening an ImGui window.
    list_ = ImGui::GetBackgroundDrawList();
}

// The returned data belongs to ImGui and stays valid until the next beginFrame. With `list_` null,
// paintCanvases does nothing until then.
ImDrawData* UiPainter::endFrame() {
    ImGui::SetCurrentContext(ctx_);
    ImGui::Render();
    list_ = nullptr;
    return ImGui::GetDrawData();
}

// Positions are in ImGui pixels, y down. The result is empty before the first frame and between
// beginFrame and endFrame, when ImGui has no finished draw data.
std::vector<Vec2> UiPainter::drawnVertices() const {
    std::vector<Vec2> out;
    if (!ctx_) return out;
    ImGuiContext* prev = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(ctx_);
    if (ImDrawData* d = ImGui::GetDrawData())
        for (int i = 0; i < d->CmdListsCount; ++i)
            for (const ImDrawVert& v : d->CmdLists[i]->VtxBuffer) out.push_back({v.pos.x, v.pos.y});
    ImGui::SetCurrentContext(prev);
    return out;
}

// ---- canvas traversal ----------------------------------------------------------------------------------

void UiPainter::pushClip(Rect s) {
    // UI rectangles have y up from the bottom edge, ImGui has y down from the top. On a 720 px
    // screen, y 100 with height 50 becomes 570 to 620.
    ImVec2 a(s.x, screen_.y - (s.y + s.height)), b(s.x + s.width, screen_.y - s.y);
    // `true` intersects with the clip already in force, so a nested mask cannot show more than the
    // one around it.
    list_->PushClipRect(a, b, true);
}

void UiPainter::popClip() { list_->PopClipRect(); }

void UiPainter::paintCanvases() {
    if (!list_) return;
    // Layout comes first because painting reads rectangles through cornersNoLayout, which does not
    // bring them up to date.
    Ui::layout();
    for (Canvas* c : rootCanvasesInDrawOrder()) paintNode(c->gameObject(), 1.0f);
}

// Draws the element's own graphics, then its children, then the caret and focus frame on top.
// `alpha` is the product of the groups above.
void UiPainter::paintNode(GameObject& g, float alpha) {
    if (!g.activeInHierarchy()) return;
    if (auto* cg = g.getComponent<CanvasGroup>(); cg && cg->enabled()) {
        // A group at 0.5 inside another at 0.5 gives 0.25; one that ignores its parents starts
        // again from 1 and gives 0.5.
        alpha = (cg->ignoreParentGroups ? 1.0f : alpha) * mathf::clamp01(cg->alpha);
        if (alpha <= 0.003f) return;
    }
    // Graphics of one object are painted in component order, later ones over earlier ones.
    for (Component* c : g.components())
        if (auto* gr = dynamic_cast<Graphic*>(c); gr && gr->isActiveAndEnabled()) gr->paint(*this, alpha);
    RectTransform* rt = g.getComponent<RectTransform>();
    bool clip = false;
    // The mask is pushed after the element's own graphics, so it cuts its children and not the
    // element itself.
    if (auto* m = g.getComponent<RectMask>(); m && m->enabled() && rt) {
        auto c = cornersNoLayout(*rt);
        // ImGui clips to upright rectangles, so a turned mask clips to the box around its four
        // corners.
        Vec2 lo = c[0], hi = c[0];
        for (Vec2 p : c) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
        pushClip({lo.x, lo.y, hi.x - lo.x, hi.y - lo.y});
        clip = true;
    }
    for (Transform* ch : g.transform().children()) paintNode(ch->gameObject(), alpha);
    // Popped before the caret and focus frame, since the frame lies outside the element's
    // rectangle and its own mask would cut it off.
    if (clip) popClip();

    // The caret is shown for the first 0.53 s of each 1.06 s of the painter's clock.
    if (InputField* f = Ui::editingField(); f && &f->gameObject() == &g && std::fmod(clock_, 1.06) < 0.53) {
        float x, top, bottom;
        if (caretPlacement(*f, x, top, bottom))
            list_->AddLine(ImVec2(x, top), ImVec2(x, bottom), toU32(f->caretColor, alpha), 2.0f);
    }
    if (Selectable* s = Ui::focused(); s && &s->gameObject() == &g && rt) {
        auto c = cornersNoLayout(*rt);
        // Screen pixels per canvas unit, taken along the bottom edge so that it also holds for
        // turned elements. A 200-unit width drawn 400 px wide gives 2, hence a gap of 8 px and a
        // line of 6 px for the frame below.
        float ppu = rt->rect().width > 0 ? (c[3] - c[0]).length() / rt->rect().width : 1.0f;
        Vec2 lo = c[0], hi = c[0];
        for (Vec2 p : c) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
        float pad = 4.0f * ppu;
        list_->AddRect(ImVec2(lo.x - pad, screen_.y - hi.y - pad), ImVec2(hi.x + pad, screen_.y - lo.y + pad),
                       toU32(UiFactory::theme().accent, alpha), 12.0f * ppu, 0, 3.0f * ppu);
    }
}

}  // namespace engine::detail

// ---- images -----------------------------------------------------------------------------------------------

namespace engine {

using detail::UiPainter;

namespace {
ImU32 toU32ForUi(Color c, float alpha) {
    auto q = [](float f) { return unsigned(std::lround(mathf::clamp01(f) * 255.0f)); };
    return IM_COL32(q(c.r), q(c.g), q(c.b), q(c.a * alpha));
}

struct Quad {
    Vec2 c[4];  ///< BL, TL, TR, BR in screen pixels (y up)
    // Blends along the bottom and top edges by `u`, then between them by `v`, both from the bottom
    // left. Fractions carry over to turned, scaled and mirrored quads alike.
    Vec2 at(float u, float v) const {
        Vec2 bottom = c[0] + (c[3] - c[0]) * u, top = c[1] + (c[2] - c[1]) * u;
        return bottom + (top - bottom) * v;
    }
};

ImVec2 im(const UiPainter& p, Vec2 v) { return ImVec2(v.x, p.screenHeight() - v.y); }

// Tests the left and the bottom edge, with 0.05 px of slack for rounding. Mirrored and upside-down
// quads pass too, so the upright branches sort their corners with min and max.
bool axisAligned(const Quad& q) {
    return std::fabs(q.c[0].x - q.c[1].x) < 0.05f && std::fabs(q.c[0].y - q.c[3].y) < 0.05f;
}

/// Draws the part (u0..u1, v0..v1) of the quad with the matching part of `uv`.
void drawRegion(UiPainter& p, const Quad& q, float u0, float v0, float u1, float v1, void* tex, Rect uv, ImU32 col) {
    // The same fractions pick the place and the picture, so a partly filled image is cut off
    // rather than squeezed.
    auto uvAt = [&](float u, float v) { return ImVec2(uv.x + uv.width * u, uv.y + uv.height * v); };
    p.list()->AddImageQuad(tex, im(p, q.at(u0, v0)), im(p, q.at(u0, v1)), im(p, q.at(u1, v1)), im(p, q.at(u1, v0)),
                           uvAt(u0, v0), uvAt(u0, v1), uvAt(u1, v1), uvAt(u1, v0), col);
}

/// A pie from the centre, starting at `origin` (0 bottom, 1 right, 2 top, 3 left) and sweeping
/// `amount` of a full turn.
void drawRadial(UiPainter& p, const Quad& q, float amount, int origin, bool clockwise, void* tex, Rect uv, ImU32 col) {
    if (amount <= 0) return;
    ImDrawList* dl = p.list();
    // Degrees counter-clockwise from the right with y up, indexed by origin; hence clockwise is a
    // negative sweep.
    const float startAngles[4] = {-90.0f, 0.0f, 90.0f, 180.0f};
    float a0 = startAngles[std::clamp(origin, 0, 3)] * mathf::Deg2Rad;
    float sweep = amount * 2.0f * mathf::PI * (clockwise ? -1.0f : 1.0f);
    // 64 slices for a full turn, so half a turn takes 32; small amounts keep at least 3.
    int steps = std::max(3, int(std::ceil(amount * 64)));
    auto unitPoint = [](float a) {
        float dx = std::cos(a), dy = std::sin(a);
        // Stretches the direction until it meets the edge of the unit square, so the pie fills the
        // rectangle and not a circle. At 45 degrees dx and dy are 0.707, t is 0.707 and the point
        // is the corner (1, 1).
        float t = 0.5f / std::max(std::fabs(dx), std::fabs(dy));
        return Vec2{0.5f + dx * t, 0.5f + dy * t};
    };
    bool own = tex != nullptr;
    if (own) dl->PushTextureID(tex);
    // Without a picture the vertices sample the atlas's white pixel, which leaves the plain
    // colour.
    ImVec2 white = dl->_Data->TexUvWhitePixel;
    auto uvOf = [&](Vec2 u) { return own ? ImVec2(uv.x + uv.width * u.x, uv.y + uv.height * u.y) : white; };
    // One centre and steps + 1 rim points, three indices a slice. ImGui needs exactly as many
    // writes as were reserved.
    dl->PrimReserve(steps * 3, steps + 2);
    // Read after PrimReserve, which may start a new vertex offset and reset the index counter when
    // 16-bit indices run out.
    ImDrawIdx base = ImDrawIdx(dl->_VtxCurrentIdx);
    dl->PrimWriteVtx(im(p, q.at(0.5f, 0.5f)), uvOf({0.5f, 0.5f}), col);
    for (int i = 0; i <= steps; ++i) {
        Vec2 u = unitPoint(a0 + sweep * float(i) / float(steps));
        dl->PrimWriteVtx(im(p, q.at(u.x, u.y)), uvOf(u), col);
    }
    // A fan: the centre is vertex 0 and slice i spans rim vertices 1 + i and 2 + i.
    for (int i = 0; i < steps; ++i) {
        dl->PrimWriteIdx(base);
        dl->PrimWriteIdx(ImDrawIdx(base + 1 + i));
        dl->PrimWriteIdx(ImDrawIdx(base + 2 + i));
    }
    if (own) dl->PopTextureID();
}

Quad quadOf(const RectTransform& rt) {
    auto c = detail::cornersNoLayout(rt);
    return {{c[0], c[1], c[2], c[3]}};
}

float pixelsPerUnit(const RectTransform& rt, const Quad& q) {
    float w = rt.rect().width;
    return w > 0 ? (q.c[3] - q.c[0]).length() / w : 1.0f;
}

/// The outline of the region (u0..u1, v0..v1) of a turned quad, moved in by `inset` pixels and
/// with its corners rounded by `radius` pixels (both measured along the quad's own sides), as
/// ImGui points in the winding its fills and their anti-aliased edges expect.
std::vector<ImVec2> turnedOutline(const UiPainter& p, const Quad& q, float u0, float v0, float u1, float v1, float inset,
                                  float radius) {
    std::vector<ImVec2> out;
    const float w = (q.c[3] - q.c[0]).length(), h = (q.c[1] - q.c[0]).length();
    // Written as !(w > 0) so that NaN is caught as well as zero. Callers take an empty outline as
    // nothing to draw.
    if (!(w > 0) || !(h > 0)) return out;
    // Fractions become pixels along the sides, so inset and radius stay even on a stretched quad;
    // `add` turns them back.
    const float x0 = u0 * w + inset, x1 = u1 * w - inset, y0 = v0 * h + inset, y1 = v1 * h - inset;
    if (!(x1 > x0) || !(y1 > y0)) return out;
    // At most half the shorter side, where two arcs meet and the side becomes a half circle.
    const float r = std::clamp(radius, 0.0f, std::min(x1 - x0, y1 - y0) * 0.5f);
    // About one segment for every 3 px of radius, within 3 to 16: radius 12 takes 4, radius 60
    // takes 16. Below half a pixel a corner is a single point.
    const int steps = r < 0.5f ? 0 : std::clamp(int(std::ceil(r / 3.0f)), 3, 16);
    auto add = [&](float x, float y) { out.push_back(im(p, q.at(x / w, y / h))); };
    // Top right, top left, bottom left, bottom right, each corner's arc a quarter turn on.
    const Vec2 centres[4] = {{x1 - r, y1 - r}, {x0 + r, y1 - r}, {x0 + r, y0 + r}, {x1 - r, y0 + r}};
    for (int k = 0; k < 4; ++k) {
        if (steps == 0) {
            // Same corner order as `centres`: 0 and 3 are on the right, 0 and 1 at the top.
            add(k == 0 || k == 3 ? x1 : x0, k < 2 ? y1 : y0);
            continue;
        }
        for (int i = 0; i <= steps; ++i) {
            // Corner k covers the quarter turn from k * 90 degrees, so the arcs join into one loop
            // without crossing.
            float a = (float(k) + float(i) / float(steps)) * 0.5f * mathf::PI;
            add(centres[k].x + r * std::cos(a), centres[k].y + r * std::sin(a));
        }
    }
    // ImGui fills clockwise on its y-down screen (a positive shoelace sum); a mirrored quad
    // comes the other way round.
    float twiceArea = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const ImVec2& a = out[i];
        const ImVec2& b = out[(i + 1) % out.size()];
        twiceArea += a.x * b.y - b.x * a.y;
    }
    // An ordinary quad is the one reversed here: the unit square, walked in the order above, sums
    // to -2 once y points down.
    if (twiceArea < 0) std::reverse(out.begin(), out.end());
    return out;
}

/// Gives the vertices from `start` on the texture coordinates of where they lie in the quad
/// (a turned, scaled or sheared rectangle: its corners make a parallelogram).
void mapTurnedUvs(UiPainter& p, const Quad& q, int start, Rect uv) {
    ImDrawList* dl = p.list();
    const Vec2 ex = q.c[3] - q.c[0], ey = q.c[1] - q.c[0];
    // The signed area of the parallelogram. Near zero the quad is a line and has no inverse, so
    // the coordinates are left alone.
    const float det = ex.x * ey.y - ex.y * ey.x;
    if (std::fabs(det) < 1e-6f) return;
    for (int i = start; i < dl->VtxBuffer.Size; ++i) {
        ImDrawVert& v = dl->VtxBuffer[i];
        const Vec2 d = Vec2{v.pos.x, p.screenHeight() - v.pos.y} - q.c[0];
        // Cramer's rule solves d = u * ex + w * ey. Fringe vertices of the anti-aliased edge lie
        // slightly outside the quad and get values just beyond the region.
        const float u = (d.x * ey.y - d.y * ey.x) / det, w = (ex.x * d.y - ex.y * d.x) / det;
        v.uv = ImVec2(uv.x + uv.width * u, uv.y + uv.height * w);
    }
}
}  // namespace

void Image::paint(UiPainter& p, float alpha) const {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Color dc = drawColor();
    // Tests the fill's alpha, which the outline is also multiplied by, so a clear fill hides the
    // whole image.
    if (dc.a * alpha <= 0.002f) return;
    ImU32 col = toU32ForUi(dc, alpha);
    Quad q = quadOf(*rt);
    float ppu = pixelsPerUnit(*rt, q);
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    bool radial = type == Type::Filled && fillMethod == FillMethod::Radial360;
    if (type == Type::Filled && !radial) {
        if (fillAmount_ <= 0) return;
        if (fillMethod == FillMethod::Horizontal) {
            // Origin 1 fills from the far side, right or top. With an amount of 0.25 the region is
            // 0.75 to 1 instead of 0 to 0.25.
            if (fillOrigin == 1) u0 = 1 - fillAmount_;
            else u1 = fillAmount_;
        } else {
            if (fillOrigin == 1) v0 = 1 - fillAmount_;
            else v1 = fillAmount_;
        }
    }
    if (preserveAspect && sprite && sprite->rect.height > 0) {
        Rect r = rt->rect();
        float want = sprite->rect.width / sprite->rect.height, have = r.height > 0 ? r.width / r.height : want;
        if (have > want) {
            float k = want / have;
            u0 = 0.5f - (0.5f - u0) * k;
            u1 = 0.5f + (u1 - 0.5f) * k;
        } else if (have < want) {
            float k = have / want;
            v0 = 0.5f - (0.5f - v0) * k;
            v1 = 0.5f + (v1 - 0.5f) * k;
        }
    }
    ImDrawList* dl = p.list();
    bool aligned = axisAligned(q);
    if (sprite && sprite->texture) {
        const Texture2D& tex = *sprite->texture;
        // From texels of the sprite's rectangle to fractions of the whole texture, so one texture
        // can hold many sprites.
        Rect uv{sprite->rect.x / float(tex.width()), sprite->rect.y / float(tex.height()),
                sprite->rect.width / float(tex.width()), sprite->rect.height / float(tex.height())};
        void* id = p.textureId(sprite->texture);
        if (radial) {
            drawRadial(p, q, fillAmount_, fillOrigin, fillClockwise, id, uv, col);
        } else if (aligned && cornerRadius > 0) {
            // Top left and bottom right of the region. ImGui expects the upper corner first, while
            // picture rows count upward, so v1 goes with the upper corner below.
            Vec2 a = q.at(u0, v1), b = q.at(u1, v0);
            dl->AddImageRounded(id, ImVec2(std::min(a.x, b.x), p.screenHeight() - std::max(a.y, b.y)),
                                ImVec2(std::max(a.x, b.x), p.screenHeight() - std::min(a.y, b.y)),
                                ImVec2(uv.x + uv.width * u0, uv.y + uv.height * v1),
                                ImVec2(uv.x + uv.width * u1, uv.y + uv.height * v0), col, cornerRadius * ppu);
        } else if (cornerRadius > 0) {
            // Turned: the rounded outline filled with the picture laid over the quad.
            std::vector<ImVec2> path = turnedOutline(p, q, u0, v0, u1, v1, 0, cornerRadius * ppu);
            if (!path.empty()) {
                // Taken before the fill, so that mapTurnedUvs touches just the vertices this image
                // adds.
                int start = dl->VtxBuffer.Size;
                dl->PushTextureID(id);
                // This fill gives its vertices the white pixel's coordinates. The pushed texture
                // would show a single texel until mapTurnedUvs replaces them.
                dl->AddConvexPolyFilled(path.data(), int(path.size()), col);
                mapTurnedUvs(p, q, start, uv);
                dl->PopTextureID();
            }
        } else {
            drawRegion(p, q, u0, v0, u1, v1, id, uv, col);
        }
    } else if (radial) {
        drawRadial(p, q, fillAmount_, fillOrigin, fillClockwise, nullptr, {}, col);
    } else {
        int start = dl->VtxBuffer.Size;
        if (aligned) {
            Vec2 a = q.at(u0, v0), b = q.at(u1, v1);
            ImVec2 mn(std::min(a.x, b.x), p.screenHeight() - std::max(a.y, b.y));
            ImVec2 mx(std::max(a.x, b.x), p.screenHeight() - std::min(a.y, b.y));
            float radius = std::min(cornerRadius * ppu, std::min(mx.x - mn.x, mx.y - mn.y) * 0.5f);
            dl->AddRectFilled(mn, mx, col, radius);
            // Recolours the vertices just added, from `col` at the top to the tinted colour at the
            // bottom. Their alpha is kept because the anti-aliased edge fades through it. White
            // would change nothing and is skipped.
            if (!(bottomTint == Color::white()))
                ImGui::ShadeVertsLinearColorGradientKeepAlpha(
                    dl, start, dl->VtxBuffer.Size, ImVec2(mn.x, mn.y), ImVec2(mn.x, mx.y), col,
                    toU32ForUi({dc.r * bottomTint.r, dc.g * bottomTint.g, dc.b * bottomTint.b, dc.a}, alpha));
        } else {
            // Turned: the same rounded corners and tint along the panel's own sides.
            std::vector<ImVec2> path = turnedOutline(p, q, u0, v0, u1, v1, 0, cornerRadius * ppu);
            if (!path.empty()) dl->AddConvexPolyFilled(path.data(), int(path.size()), col);
            if (!(bottomTint == Color::white()))
                ImGui::ShadeVertsLinearColorGradientKeepAlpha(
                    dl, start, dl->VtxBuffer.Size, im(p, q.at(0.5f, v1)), im(p, q.at(0.5f, v0)), col,
                    toU32ForUi({dc.r * bottomTint.r, dc.g * bottomTint.g, dc.b * bottomTint.b, dc.a}, alpha));
        }
    }
    if (outlineWidth > 0 && !radial) {
        ImU32 oc = toU32ForUi(outlineColor, alpha * dc.a);
        float t = outlineWidth * ppu;
        if (aligned) {
            Vec2 a = q.at(u0, v0), b = q.at(u1, v1);
            // ImGui centres a stroke on its path, so the path moves in by half the width and the
            // outline stays inside the image. A 4 px outline runs 2 px inside the edge.
            ImVec2 mn(std::min(a.x, b.x) + t * 0.5f, p.screenHeight() - std::max(a.y, b.y) + t * 0.5f);
            ImVec2 mx(std::max(a.x, b.x) - t * 0.5f, p.screenHeight() - std::min(a.y, b.y) - t * 0.5f);
            // Less by half the stroke, so the outer curve keeps the image's radius: radius 10 with
            // a 4 px outline gives a path radius of 8.
            float radius = std::min(std::max(0.0f, cornerRadius * ppu - t * 0.5f), std::min(mx.x - mn.x, mx.y - mn.y) * 0.5f);
            dl->AddRect(mn, mx, oc, radius, 0, t);
        } else {
            std::vector<ImVec2> path =
                turnedOutline(p, q, u0, v0, u1, v1, t * 0.5f, std::max(0.0f, cornerRadius * ppu - t * 0.5f));
            if (!path.empty()) dl->AddPolyline(path.data(), int(path.size()), oc, ImDrawFlags_Closed, t);
        }
    }
}

void RawImage::paint(UiPainter& p, float alpha) const {
    RectTransform* rt = rectTransform();
    if (!rt || !texture) return;
    Color dc = drawColor();
    if (dc.a * alpha <= 0.002f) return;
    Quad q = quadOf(*rt);
    drawRegion(p, q, 0, 0, 1, 1, p.textureId(texture), uvRect, toU32ForUi(dc, alpha));
}

}  // namespace engine

// ---- text layout and drawing -------------------------------------------------------------------------------

namespace engine {

namespace {
// A stretch of one line in one font, size and colour. `begin` and `end` point into a string of
// Layout::runs and own nothing.
struct Piece {
    const char* begin;
    const char* end;
    ImFont* font;
    float px;      ///< pixel height
    Color color;
    float width;
    float ascent;
};
struct Line {
    std::vector<Piece> pieces;
    float width = 0, height = 0, ascent = 0;
    float trailing = 0;  ///< width of trailing blanks (not counted for alignment)
};
// The pieces point into `runs`, so `runs` must not change once lines exist, and a copy of a Layout
// would still point into the first one.
struct Layout {
    std::vector<detail::TextRun> runs;
    std::vector<Line> lines;
    float totalHeight = 0;
    float maxWidth = 0;
    ImVec2 boxMin, boxMax;  ///< ImGui pixels (y down)
};

float measure(ImFont* f, float px, const char* b, const char* e) {
    return f->CalcTextSizeA(px, FLT_MAX, 0.0f, b, e).x;
}

// Closes the line into the layout and leaves `line` empty for the next. A line without pieces, as
// between two line breaks, takes its height from `fallbackPx`.
void finishLine(Layout& L, Line& line, float fallbackPx, float lineSpacing) {
    if (line.pieces.empty()) {
        line.height = fallbackPx * lineSpacing;
        line.ascent = fallbackPx * 0.8f;
    }
    L.totalHeight += line.height;
    // Trailing blanks are left out, so a space at a line's end does not make best fit shrink the
    // text.
    L.maxWidth = std::max(L.maxWidth, line.width - line.trailing);
    L.lines.push_back(std::move(line));
    line = Line{};
}

/// Lays `t` out in its rectangle at `fontScale` times its size.
void layoutText(const detail::UiPainter& p, const Text& t, const std::string& shown, bool rich, float fontScale,
                Layout& L, float alpha) {
    // Starts afresh, because buildFitted calls this repeatedly on the same layout. The caller must
    // have checked that the text has a rectangle.
    L = Layout{};
    RectTransform* rt = t.rectTransform();
    auto c = detail::cornersNoLayout(*rt);
    Vec2 lo = c[0], hi = c[0];
    for (Vec2 v : c) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
    }
    L.boxMin = ImVec2(lo.x, p.screenHeight() - hi.y);
    L.boxMax = ImVec2(hi.x, p.screenHeight() - lo.y);
    Rect r = rt->rect();
    float ppu = r.height > 0 ? (hi.y - lo.y) / r.height : 1.0f;
    // A collapsed or non-finite scale leaves the layout without lines, and nothing is drawn.
    if (!(ppu > 0) || !std::isfinite(ppu)) return;
    Color base = t.drawColor();
    // The groups' alpha goes into the colour here, which is why paint later converts with an alpha
    // of 1.
    base.a *= alpha;
    bool bold = t.fontStyle == FontStyle::Bold;
    if (rich) L.runs = detail::parseRichText(shown, float(t.fontSize), base, bold);
    else L.runs = {{shown, float(t.fontSize), base, bold}};
    float wrapAt = t.horizontalOverflow == TextOverflow::Wrap ? (L.boxMax.x - L.boxMin.x) : FLT_MAX;
    float basePx = float(t.fontSize) * ppu * fontScale * detail::kEmToPixelHeight;
    Line line;
    for (const auto& run : L.runs) {
        float px = run.size * ppu * fontScale * detail::kEmToPixelHeight;
        ImFont* f = p.font(run.bold, px);
        // The face's ascent is for its baked size and shrinks or grows with the drawn height: 60
        // in a 64 px face is 30 at 32 px.
        float ascent = f->Ascent * px / f->FontSize;
        Color col = run.color;
        const char* s = run.text.data();
        const char* end = s + run.text.size();
        while (s < end) {
            if (*s == '\n') {
                finishLine(L, line, line.pieces.empty() ? px : 0, t.lineSpacing);
                ++s;
                continue;
            }
            // A word and the blanks after it.
            const char* w = s;
            while (w < end && *w != ' ' && *w != '\n') ++w;
            const char* blanksEnd = w;
            while (blanksEnd < end && *blanksEnd == ' ') ++blanksEnd;
            float wordW = measure(f, px, s, w);
            float fullW = measure(f, px, s, blanksEnd);
            // Only a line that already has pieces is ended here, so a word wider than the box gets
            // a line to itself and sticks out instead of looping. Half a pixel of slack absorbs
            // rounding.
            if (!line.pieces.empty() && line.width - line.trailing + wordW > wrapAt + 0.5f)
                finishLine(L, line, px, t.lineSpacing);
            // Joins words that follow on in memory into one piece, for fewer draw calls. Runs have
            // separate strings, so a join stays within one run and the colour needs no test.
            if (!line.pieces.empty() && line.pieces.back().end == s && line.pieces.back().font == f &&
                line.pieces.back().px == px) {
                line.pieces.back().end = blanksEnd;
                line.pieces.back().width += fullW;
            } else {
                line.pieces.push_back({s, blanksEnd, f, px, col, fullW, ascent});
            }
            line.width += fullW;
            // Replaced with each word, so it ends up as the blanks after the last one.
            line.trailing = fullW - wordW;
            line.height = std::max(line.height, px * t.lineSpacing);
            // The largest piece sets the ascent, and thereby the baseline the smaller ones are
            // lowered to.
            line.ascent = std::max(line.ascent, ascent);
            s = blanksEnd;
        }
    }
    // A text ending in a line break gets one more, empty line: "a" and a break make two lines.
    // That line has no piece to measure, so it uses the base size.
    if (!line.pieces.empty() || (!L.runs.empty() && !L.runs.back().text.empty() && L.runs.back().text.back() == '\n'))
        finishLine(L, line, basePx, t.lineSpacing);
}

/// Top-left of each line: x of the line start, y of its top (ImGui pixels).
void placeLines(const Text& t, const Layout& L, std::vector<ImVec2>& at) {
    at.clear();
    // The alignment counts row by row from the top left: 5 gives h = 2 and v = 1, right and
    // middle.
    int h = int(t.alignment) % 3, v = int(t.alignment) / 3;
    float boxH = L.boxMax.y - L.boxMin.y, boxW = L.boxMax.x - L.boxMin.x;
    float y = v == 0 ? L.boxMin.y : v == 1 ? L.boxMin.y + (boxH - L.totalHeight) * 0.5f : L.boxMax.y - L.totalHeight;
    for (const Line& ln : L.lines) {
        // Aligned by the visible width. A line of 80 px centred in a box of 200 px starts 60 px
        // in.
        float w = ln.width - ln.trailing;
        float x = h == 0 ? L.boxMin.x : h == 1 ? L.boxMin.x + (boxW - w) * 0.5f : L.boxMax.x - w;
        at.push_back(ImVec2(x, y));
        y += ln.height;
    }
}

// Lays the text out again at each smaller scale, since wrapping changes with size and the new
// height cannot be worked out from the old. Without best fit the first layout stands.
void buildFitted(const detail::UiPainter& p, const Text& t, const std::string& shown, bool rich, Layout& L, float alpha) {
    float scale = 1.0f;
    for (int i = 0; i < 40; ++i) {
        layoutText(p, t, shown, rich, scale, L, alpha);
        if (!t.bestFit) return;
        bool fits = L.totalHeight <= (L.boxMax.y - L.boxMin.y) + 0.5f && L.maxWidth <= (L.boxMax.x - L.boxMin.x) + 0.5f;
        // At the minimum size the layout is kept even if it does not fit.
        if (fits || float(t.fontSize) * scale <= float(t.minSize)) return;
        // Steps of 8%, with the last one cut to land on the minimum: size 20 with a minimum of 18
        // tries 20, 18.4 and 18.
        scale = std::max(scale * 0.92f, float(t.minSize) / float(std::max(t.fontSize, 1)));
    }
}
}  // namespace

void Text::paint(UiPainter& p, float alpha) const {
    RectTransform* rt = rectTransform();
    if (!rt || text_.empty()) return;
    if (drawColor().a * alpha <= 0.002f) return;
    Layout L;
    buildFitted(p, *this, text_, richText, L, alpha);
    std::vector<ImVec2> at;
    placeLines(*this, L, at);
    ImDrawList* dl = p.list();
    auto ppuOf = [&] {
        Rect r = rt->rect();
        return r.height > 0 ? (L.boxMax.y - L.boxMin.y) / r.height : 1.0f;
    };
    float ppu = ppuOf();
    auto pass = [&](ImVec2 offset, const Color* override_) {
        for (size_t i = 0; i < L.lines.size(); ++i) {
            const Line& ln = L.lines[i];
            // Drops whole lines rather than cutting through one. Later lines lie lower still, so
            // the loop can stop.
            if (verticalOverflow == TextOverflow::Truncate && at[i].y + ln.height > L.boxMax.y + 1.0f) break;
            float x = at[i].x;
            for (const Piece& pc : ln.pieces) {
                // Outline and shadow take over the piece's alpha, so they fade along with the
                // text.
                Color c = override_ ? Color{override_->r, override_->g, override_->b, override_->a * pc.color.a} : pc.color;
                // AddText places the top of the glyphs, so a piece with less ascent starts lower
                // to share the baseline: 15 in a line of 30 starts 15 px down.
                dl->AddText(pc.font, pc.px, ImVec2(x + offset.x, at[i].y + ln.ascent - pc.ascent + offset.y),
                            toU32ForUi(c, 1.0f), pc.begin, pc.end);
                x += pc.width;
            }
        }
    };
    if (outlineWidth > 0) {
        float o = outlineWidth * ppu;
        // Eight shifted copies stand in for a stroke. The diagonals use 0.7 so that they lie about
        // as far out as the straight ones.
        const ImVec2 dirs[8] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-0.7f, -0.7f}, {0.7f, -0.7f}, {-0.7f, 0.7f}, {0.7f, 0.7f}};
        for (ImVec2 d : dirs) pass(ImVec2(d.x * o, d.y * o), &outlineColor);
    }
    // Offsets have y up, so y is negated for the screen. The text itself is drawn last and covers
    // the copies.
    if (shadowOffset.x != 0 || shadowOffset.y != 0) pass(ImVec2(shadowOffset.x * ppu, -shadowOffset.y * ppu), &shadowColor);
    pass(ImVec2(0, 0), nullptr);
}

// Gives the caret in ImGui pixels. On false the outputs are not to be used; paintNode then draws
// no caret.
bool detail::UiPainter::caretPlacement(const InputField& f, float& x, float& top, float& bottom) const {
    Text* t = f.textComponent.get();
    if (!t || !t->rectTransform() || !t->gameObject().activeInHierarchy()) return false;
    std::string shown = t->text();
    std::u32string cps = detail::utf8Decode(f.text());
    // Caret positions count code points, not bytes, and one beyond the text is pulled back to its
    // end.
    int caret = std::clamp(f.caretPosition(), 0, int(cps.size()));
    // A password is measured as one star for each code point before the caret, so the width
    // matches the masked text and not the real one.
    std::string prefix = f.contentType == InputField::ContentType::Password
                             ? std::string(size_t(caret), '*')
                             : detail::utf8Encode(cps.substr(0, size_t(caret)));
    Layout L;
    // An empty field is laid out as a single blank, which gives the first line a piece to take
    // font and size from. Markup is off, so typed tags count as plain characters.
    layoutText(*this, *t, shown.empty() ? std::string(" ") : shown, false, 1.0f, L, 1.0f);
    if (L.lines.empty()) return false;
    std::vector<ImVec2> at;
    placeLines(*t, L, at);
    const Piece& first = L.lines[0].pieces.front();
    float px = first.px;
    float startX = shown.empty() ? (int(t->alignment) % 3 == 0 ? L.boxMin.x : int(t->alignment) % 3 == 1
                                                                                   ? (L.boxMin.x + L.boxMax.x) * 0.5f
                                                                                   : L.boxMax.x)
                                 : at[0].x;
    x = startX + measure(first.font, px, prefix.data(), prefix.data() + prefix.size()) + 1.0f;
    // The caret is a little shorter than the glyph height: at 20 px it runs from 1.6 to 19.6 px
    // below the line's top.
    top = at[0].y + px * 0.08f;
    bottom = at[0].y + px * 0.98f;
    return true;
}

}  // namespace engine
