/*
 * Builds the shared pieces of the menu screens: canvases, backdrops, labels, buttons, progress
 * bars and loading screens. Each builder creates its object through UiFactory, places it, sets its
 * colours and returns a reference, so a caller can go on to change single fields. The loading
 * screen is put together from the smaller builders here. Two components adjust objects after they
 * are built, one fitting a rectangle to its parent and one pulsing a graphic's alpha.
 */
#include "content/menu_look.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "controls/ClickableItem.h"
#include "loading/Loader.h"
#include "platform/render.h"
#include "platform/time.h"
#include "state/SoundEffects.h"

namespace content::look {

using namespace engine;

Canvas& canvas(const std::string& name, int sortingOrder) {
    return UiFactory::canvas(name, {1280, 720}, sortingOrder);
}

// Moving the image to first sibling puts it behind its siblings even when they were added earlier.
// The tint divides by each channel of skyTop, so none of the three may be zero.
Image& backdrop(Transform& parent, const std::string& name) {
    Image& img = UiFactory::panel(parent, name, skyTop);
    img.rectTransform()->stretch(0);
    img.cornerRadius = 0;
    // The bottom colour as a factor on the top colour: the painter blends top to bottom.
    img.bottomTint = {skyBottom.r / skyTop.r, skyBottom.g / skyTop.g, skyBottom.b / skyTop.b, 1};
    img.raycastTarget = false;
    img.transform().setAsFirstSibling();
    return img;
}

void speedStreaks(Transform& parent, int count, float alpha) {
    // A fixed pattern (x, y, length, thickness as fractions and canvas units), so every
    // screen that uses it looks the same each time.
    static constexpr float streaks[][4] = {
        {0.10f, 0.82f, 900, 3}, {0.62f, 0.90f, 700, 2}, {0.35f, 0.70f, 1100, 2}, {0.85f, 0.64f, 600, 4},
        {0.05f, 0.38f, 800, 2}, {0.48f, 0.30f, 1000, 3}, {0.92f, 0.22f, 750, 2}, {0.25f, 0.12f, 900, 2},
        {0.70f, 0.46f, 650, 2}, {0.15f, 0.56f, 500, 3},
    };
    // A count above the table's ten entries is cut to ten, and zero or less draws nothing.
    int n = std::min<int>(count, static_cast<int>(std::size(streaks)));
    for (int i = 0; i < n; ++i) {
        const float* s = streaks[i];
        // Every third streak has full strength; odd ones are white and dimmed again. With alpha
        // 0.10, streak 0 is teal at 0.10, streak 1 white at 0.033 and streak 2 teal at 0.055.
        float a = alpha * (i % 3 == 0 ? 1.0f : 0.55f);
        Color c = i % 2 == 0 ? Color{teal.r, teal.g, teal.b, a} : Color{1, 1, 1, a * 0.6f};
        Image& streak = UiFactory::panel(parent, "Streak", c);
        // Both anchors are the same point, so the centre follows the parent's size while length
        // and thickness stay in canvas units.
        streak.rectTransform()->place({s[0], s[1]}, {s[0], s[1]}, {0.5f, 0.5f}, {}, {s[2], s[3]});
        streak.cornerRadius = s[3] * 0.5f;
        streak.raycastTarget = false;
        streak.transform().setLocalEulerAngles({0, 0, 14});
    }
}

Text& text(Transform& parent, const std::string& name, const std::string& content, int fontSize, Vec2 anchor,
           Vec2 position, Vec2 size, TextAnchor alignment, bool bold, Color color) {
    Text& t = UiFactory::text(parent, name, content, fontSize, alignment);
    t.rectTransform()->placeAt(anchor, position, size);
    t.fontStyle = bold ? FontStyle::Bold : FontStyle::Normal;
    t.color = color;
    // Small print, such as the size 18 hint on the title, gets no shadow from here.
    if (fontSize >= 24) {
        t.shadowOffset = {0, -2};
        t.shadowColor = {0, 0, 0, 0.45f};
    }
    return t;
}

Image& panel(Transform& parent, const std::string& name, Color color, Vec2 anchor, Vec2 position, Vec2 size,
             float cornerRadius, bool hit) {
    Image& img = UiFactory::panel(parent, name, color);
    img.rectTransform()->placeAt(anchor, position, size);
    img.cornerRadius = cornerRadius;
    img.raycastTarget = hit;
    return img;
}

Button& button(Transform& parent, const std::string& name, const std::string& label, ButtonStyle style, Vec2 anchor,
               Vec2 position, Vec2 size, int fontSize) {
    Button& b = UiFactory::button(parent, name, label);
    b.rectTransform()->placeAt(anchor, position, size);
    // These state colours are the same for every style; the style's own colour goes on the Image
    // below.
    b.colors.normalColor = {1, 1, 1, 1};
    b.colors.highlightedColor = {1.16f, 1.16f, 1.16f, 1};
    b.colors.pressedColor = {0.74f, 0.74f, 0.74f, 1};
    b.colors.selectedColor = {1.10f, 1.10f, 1.10f, 1};
    b.colors.disabledColor = {0.55f, 0.55f, 0.58f, 0.6f};

    auto* bg = b.gameObject().getComponent<Image>();
    // Relies on UiFactory::button making a child named "Text" that has a Text component; the
    // result is used without a null check.
    Text* t = b.transform().find("Text")->gameObject().getComponent<Text>();
    t->fontSize = fontSize;
    switch (style) {
        case ButtonStyle::Primary:
            bg->color = amber;
            bg->bottomTint = {0.86f, 0.74f, 0.70f, 1};
            bg->cornerRadius = 16;
            bg->outlineWidth = 2;
            bg->outlineColor = {1, 0.92f, 0.75f, 0.55f};
            t->color = {0.05f, 0.07f, 0.13f, 1};
            t->shadowOffset = {0, 0};
            break;
        case ButtonStyle::Secondary:
            bg->color = {0.05f, 0.12f, 0.20f, 0.94f};
            bg->bottomTint = {0.8f, 0.8f, 0.85f, 1};
            bg->cornerRadius = 16;
            bg->outlineWidth = 2;
            bg->outlineColor = {teal.r, teal.g, teal.b, 0.75f};
            t->color = white;
            break;
        case ButtonStyle::Round:
            bg->color = {0.05f, 0.12f, 0.20f, 0.94f};
            bg->bottomTint = {0.8f, 0.8f, 0.85f, 1};
            // Half the shorter side gives fully rounded ends, and a circle when the size is
            // square.
            bg->cornerRadius = std::min(size.x, size.y) * 0.5f;
            bg->outlineWidth = 2.5f;
            bg->outlineColor = teal;
            t->color = teal;
            break;
    }
    b.gameObject().addComponent<ClickableItem>();
    return b;
}

// A slider used only as a display: it can't be reached by navigation, its graphics ignore the
// pointer and its handle is hidden. The value runs from 0 to 1 and starts at 0.
Slider& progressBar(Transform& parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size) {
    Slider& s = UiFactory::slider(parent, name, 0, 1, 0);
    s.rectTransform()->placeAt(anchor, position, size);
    s.navigable = false;
    for (Graphic* g : s.gameObject().getComponentsInChildren<Graphic>(true)) g->raycastTarget = false;
    if (Transform* handle = s.transform().find("Handle Slide Area")) handle->gameObject().setActive(false);
    float h = size.y;
    if (Transform* track = s.transform().find("Background")) {
        auto* rt = track->gameObject().getComponent<RectTransform>();
        rt->setSizeDelta({0, h});
        auto* img = track->gameObject().getComponent<Image>();
        img->color = {0.02f, 0.05f, 0.10f, 0.85f};
        img->cornerRadius = h * 0.5f;
        img->outlineWidth = 1.5f;
        img->outlineColor = {teal.r, teal.g, teal.b, 0.35f};
    }
    if (Transform* area = s.transform().find("Fill Area")) {
        // The fill is 4 units thinner than the track, so the track shows as a rim. The loading
        // bar's height of 18 gives a fill of 14 with a corner radius of 7.
        area->gameObject().getComponent<RectTransform>()->setSizeDelta({-4, h - 4});
        if (Transform* fill = area->find("Fill")) {
            auto* img = fill->gameObject().getComponent<Image>();
            img->color = teal;
            img->bottomTint = {0.55f, 0.75f, 0.85f, 1};
            img->cornerRadius = (h - 4) * 0.5f;
        }
    }
    return s;
}

namespace {
/// A ring with a bright head fading into a tail, for the loading spinner (white, so the image
/// colour tints it).
std::shared_ptr<Sprite> spinnerSprite() {
    // The weak pointer shares one sprite among spinners without keeping it alive; once the last
    // owner lets go, the next call draws it again.
    static std::weak_ptr<Sprite> cached;
    if (auto s = cached.lock()) return s;
    constexpr int size = 128;
    auto t = std::make_shared<Texture2D>(size, size, Color32{255, 255, 255, 0});
    t->name = "loading_ring";
    t->wrapMode = TextureWrapMode::Clamp;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Sampling at pixel centres keeps the ring symmetric: x runs from about -0.496 to
            // 0.496.
            float dx = (static_cast<float>(x) + 0.5f) / size - 0.5f, dy = (static_cast<float>(y) + 0.5f) / size - 0.5f;
            float r = std::sqrt(dx * dx + dy * dy);
            // Ring between radii 0.36 and 0.48 (of the picture), softened over one pixel.
            float px = 1.0f / size;
            // The product of two ramps is 1 inside the ring and 0 outside. One pixel is 1/128, so
            // the inner edge rises from 0 at 0.36 to 1 at about 0.368.
            float ring = std::clamp((r - 0.36f) / px, 0.0f, 1.0f) * std::clamp((0.48f - r) / px, 0.0f, 1.0f);
            float turn = std::atan2(dy, dx) / (2.0f * 3.14159265f);
            // atan2 gives -0.5 to 0.5 of a turn; the shift makes it 0 to 1, so -0.25 becomes 0.75.
            // The jump from 1 back to 0 is where the bright head meets the end of the tail.
            if (turn < 0) turn += 1.0f;
            float tail = std::pow(turn, 1.6f);
            // The 0.08 floor keeps the faintest part of the ring visible. Half a turn round, the
            // alpha is about 0.38.
            t->setPixel(x, y, {1, 1, 1, ring * (0.08f + 0.92f * tail)});
        }
    t->apply();
    auto s = Sprite::create(t);
    cached = s;
    return s;
}
}  // namespace

GameObject& spinner(Transform& parent, const std::string& name, Vec2 anchor, Vec2 position, float diameter) {
    Image& ring = UiFactory::image(parent, name, spinnerSprite(), teal);
    ring.rectTransform()->placeAt(anchor, position, {diameter, diameter});
    ring.raycastTarget = false;
    auto& loader = ring.gameObject().addComponent<Loader>();
    loader.loaderCircle = ring.gameObject();
    return ring.gameObject();
}

// The screen is left active here; the caller controls it through root, as the intro does by
// handing root and bar to its loader.
LoadingScreen loadingScreen(const std::string& name, const std::string& title, int sortingOrder) {
    LoadingScreen s;
    Canvas& c = canvas(name, sortingOrder);
    s.root = &c.gameObject();
    Transform& root = c.transform();
    Image& shade = backdrop(root, "Loading_Backdrop");
    shade.raycastTarget = true;  // nothing under a loading screen can be pressed
    speedStreaks(root, 6, 0.07f);
    s.title = &text(root, "Loading_Title", title, 40, {0.5f, 0.5f}, {0, 70}, {900, 60}, TextAnchor::MiddleCenter, true);
    spinner(root, "Loading_Spinner", {0.5f, 0.5f}, {0, -10}, 64);
    s.bar = &progressBar(root, "Loading_Bar", {0.5f, 0.5f}, {0, -90}, {560, 18});
    s.message = &text(root, "Loading_Message", "", 28, {0.5f, 0.5f}, {0, -150}, {900, 44}, TextAnchor::MiddleCenter,
                      true, amber);
    // The message starts empty and inactive, so whoever sets its text must also activate it.
    s.message->gameObject().setActive(false);
    return s;
}

// Does nothing unless both this object and its parent have a RectTransform.
void FitToParent::apply() {
    RectTransform* rt = gameObject().getComponent<RectTransform>();
    Transform* parent = transform().parent();
    RectTransform* area = parent ? parent->gameObject().getComponent<RectTransform>() : nullptr;
    if (rt && area) place(*rt, *area);
}

// The alpha is remembered once, here, and update scales that value rather than the current one, so
// the pulse doesn't drift. An alpha set on the graphic later is overwritten at the next update.
void PulseAlpha::awake() {
    if (!target) target = gameObject().getComponent<Graphic>();
    if (Graphic* g = target.get()) baseAlpha_ = g->color.a;
}

void PulseAlpha::update() {
    Graphic* g = target.get();
    if (!g || periodSeconds <= 0) return;
    // The phase comes from the shared clock, so pulses with equal periods stay in step. It is kept
    // in double because a float would lose precision as the running time grows.
    double phase = Time::realtimeSinceStartup() / periodSeconds * 2.0 * 3.14159265358979;
    float k = 0.5f + 0.5f * static_cast<float>(std::sin(phase));
    // k swings between 0 and 1, so alpha moves between low and full strength. With low at 0.3 and
    // k at 0.5, it is 0.65 of the base.
    g->color.a = baseAlpha_ * (low + (1.0f - low) * k);
}

void soundEffects() {
    GameObject& g = GameObject::create("SoundEffects");
    g.addComponent<SoundEffects>();
}

// Silent when there is no SoundEffects instance, so a scene that wants clicks calls soundEffects()
// while it is being built.
void click() {
    if (SoundEffects* s = SoundEffects::instance()) SoundEffects::playSound(s->buttonClick2);
}

}  // namespace content::look
