// Ready-made controls.
#include "engine/ui/ui_internal.h"

namespace engine {

namespace {
// Builds complete controls out of game objects, images and texts. element() creates the bare
// rectangle, panel() and text() add a graphic to it, and the larger builders combine these under
// one root that carries the control. They then hand the parts to the control through its
// references and return it. Starting values are set last, because setting them also moves the
// parts into place. Decorative parts ignore pointers, so presses land on the root's own image.
Color darker(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }
}  // namespace

// Shared and open to change. Builders copy colours and sizes from it, so a change affects controls
// built afterwards and leaves existing ones as they are.
UiTheme& UiFactory::theme() {
    static UiTheme t;
    return t;
}

Canvas& UiFactory::canvas(const std::string& name, Vec2 referenceResolution, int sortingOrder) {
    GameObject& g = GameObject::create(name);
    g.setLayer(5);
    g.addComponent<RectTransform>();
    Canvas& c = g.addComponent<Canvas>();
    c.referenceResolution = referenceResolution;
    c.sortingOrder = sortingOrder;
    return c;
}

RectTransform& UiFactory::element(Transform& parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size) {
    GameObject& g = GameObject::create(name, parent);
    // The layer comes from the parent, so whatever is built under a canvas() ends up on that
    // canvas's layer.
    g.setLayer(parent.gameObject().layer());
    RectTransform& rt = g.addComponent<RectTransform>();
    rt.placeAt(anchor, position, size);
    return rt;
}

Image& UiFactory::panel(Transform& parent, const std::string& name, Color color) {
    RectTransform& rt = element(parent, name);
    Image& img = rt.gameObject().addComponent<Image>();
    img.color = color;
    // Only a starting value: callers that need a round or thin shape overwrite the radius
    // afterwards.
    img.cornerRadius = theme().cornerRadius;
    return img;
}

Text& UiFactory::text(Transform& parent, const std::string& name, const std::string& content, int fontSize,
                      TextAnchor alignment) {
    // The box is 1.6 times the font size high, so size 20 gets 32. Callers that want the text to
    // fill a control replace this placement.
    RectTransform& rt = element(parent, name, {0.5f, 0.5f}, {}, {300, float(fontSize) * 1.6f});
    Text& t = rt.gameObject().addComponent<Text>();
    t.setText(content);
    t.fontSize = fontSize;
    t.alignment = alignment;
    t.color = theme().text;
    // Off so that a label does not swallow presses meant for the control beneath it.
    t.raycastTarget = false;
    return t;
}

Image& UiFactory::image(Transform& parent, const std::string& name, std::shared_ptr<Sprite> sprite, Color color) {
    RectTransform& rt = element(parent, name);
    Image& img = rt.gameObject().addComponent<Image>();
    // The size is read before the sprite is moved away on the next line, after which the pointer
    // is empty. Without a sprite the default size stays.
    if (sprite) rt.setSizeDelta(sprite->rect.size());
    img.sprite = std::move(sprite);
    img.color = color;
    return img;
}

Button& UiFactory::button(Transform& parent, const std::string& name, const std::string& label) {
    const UiTheme& th = theme();
    RectTransform& rt = element(parent, name, {0.5f, 0.5f}, {}, {220, 58});
    GameObject& g = rt.gameObject();
    Image& bg = g.addComponent<Image>();
    bg.color = th.accent;
    bg.bottomTint = {0.82f, 0.82f, 0.82f, 1};
    bg.cornerRadius = th.cornerRadius;
    bg.outlineWidth = 1.5f;
    bg.outlineColor = {1, 1, 1, 0.28f};
    Button& b = g.addComponent<Button>();
    // The background is the graphic that takes the state tint; the label keeps its own colour.
    b.targetGraphic = Ref<Graphic>(&bg);
    Text& t = text(rt.transform(), "Text", label, th.fontSize + 2, TextAnchor::MiddleCenter);
    t.rectTransform()->stretch(6);
    t.fontStyle = FontStyle::Bold;
    t.shadowOffset = {0, -2};
    t.shadowColor = {0, 0, 0, 0.35f};
    return b;
}

Slider& UiFactory::slider(Transform& parent, const std::string& name, float min, float max, float value) {
    const UiTheme& th = theme();
    RectTransform& rt = element(parent, name, {0.5f, 0.5f}, {}, {280, 36});
    GameObject& g = rt.gameObject();
    // An invisible hit area over the whole control, so a tap anywhere on it moves the value.
    Image& hit = g.addComponent<Image>();
    // Hit testing looks at the rectangle and raycastTarget, not at colour, so a clear image still
    // receives presses.
    hit.color = Color::clear();
    Slider& s = g.addComponent<Slider>();

    Image& track = panel(rt.transform(), "Background", darker(th.control, 0.8f));
    track.rectTransform()->place({0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {}, {0, 10});
    track.cornerRadius = 5;
    track.raycastTarget = false;

    RectTransform& fillArea = element(rt.transform(), "Fill Area");
    // Matches the track's placement, so a fill covering half of this area also covers half of the
    // track.
    fillArea.place({0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {}, {0, 10});
    Image& fill = panel(fillArea.transform(), "Fill", th.accent);
    // Starts with no width. The slider moves the right anchor to the normalized value, and the
    // fill widens with it.
    fill.rectTransform()->place({0, 0}, {0, 1}, {0.5f, 0.5f}, {}, {0, 0});
    fill.cornerRadius = 5;
    fill.raycastTarget = false;

    RectTransform& handleArea = element(rt.transform(), "Handle Slide Area");
    // The travel area is narrower by the handle's 28, so the handle stays within the control. At
    // 280 wide it is 252, and at the maximum the handle's centre is at 266 and its edge at 280.
    handleArea.place({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-28, 0});
    Image& handle = panel(handleArea.transform(), "Handle", Color::white());
    // The full height of 36 less 8 gives 28, equal to the width, so the radius of 14 makes a
    // circle.
    handle.rectTransform()->place({0, 0}, {0, 1}, {0.5f, 0.5f}, {}, {28, -8});
    handle.cornerRadius = 14;
    handle.outlineWidth = 3;
    handle.outlineColor = th.accent;
    handle.raycastTarget = false;

    s.fillRect = Ref<RectTransform>(fill.rectTransform());
    s.handleRect = Ref<RectTransform>(handle.rectTransform());
    // Set explicitly, as the default would be the graphic on the root, which is the clear hit
    // area, and no tint would show.
    s.targetGraphic = Ref<Graphic>(&handle);
    // The limits go in before the value, which would otherwise be clamped to the old range. These
    // two calls can notify, but nobody can be listening to a slider that has not been returned
    // yet.
    s.setMinValue(min);
    s.setMaxValue(max);
    s.setValueWithoutNotify(value);
    return s;
}

Toggle& UiFactory::toggle(Transform& parent, const std::string& name, const std::string& label, bool isOn) {
    const UiTheme& th = theme();
    RectTransform& rt = element(parent, name, {0.5f, 0.5f}, {}, {240, 40});
    GameObject& g = rt.gameObject();
    Image& hit = g.addComponent<Image>();
    hit.color = Color::clear();
    Toggle& tg = g.addComponent<Toggle>();

    Image& track = panel(rt.transform(), "Background", darker(th.control, 0.8f));
    // Pinned to the left edge at a fixed size, so a wider toggle gives the extra room to the
    // label.
    track.rectTransform()->place({0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {64, 34});
    track.cornerRadius = 17;
    track.raycastTarget = false;
    Image& check = panel(track.rectTransform()->transform(), "Checkmark", th.accent);
    // Covers the whole track in the accent colour. The toggle enables it when on, which makes the
    // track appear to change colour.
    check.rectTransform()->stretch(0);
    check.cornerRadius = 17;
    check.raycastTarget = false;
    RectTransform& knobArea = element(track.rectTransform()->transform(), "Knob Area");
    // An inset of 3 leaves 58 by 28 of the 64 by 34 track. The 28 wide knob fits its height and
    // has 30 left to travel.
    knobArea.stretch(3);
    Image& knob = panel(knobArea.transform(), "Knob", Color::white());
    knob.rectTransform()->place({0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {}, {28, 28});
    knob.cornerRadius = 14;
    knob.raycastTarget = false;

    Text& t = text(rt.transform(), "Label", label, th.fontSize, TextAnchor::MiddleLeft);
    // Leaves 76 on the left, the 64 of the track plus a gap of 12, and takes the same 76 off the
    // width. At 240 wide the label gets 164.
    t.rectTransform()->place({0, 0}, {1, 1}, {0, 0.5f}, {76, 0}, {-76, 0});

    tg.targetGraphic = Ref<Graphic>(&track);
    tg.graphic = Ref<Graphic>(&check);
    tg.knob = Ref<RectTransform>(knob.rectTransform());
    // Sets the first state without an event, and places the knob and check mark even if that state
    // is already the current one.
    tg.setIsOnWithoutNotify(isOn);
    return tg;
}

InputField& UiFactory::inputField(Transform& parent, const std::string& name, const std::string& placeholder) {
    const UiTheme& th = theme();
    RectTransform& rt = element(parent, name, {0.5f, 0.5f}, {}, {300, 48});
    GameObject& g = rt.gameObject();
    Image& bg = g.addComponent<Image>();
    bg.color = darker(th.control, 0.75f);
    bg.cornerRadius = 8;
    bg.outlineWidth = 1.5f;
    bg.outlineColor = {1, 1, 1, 0.22f};
    InputField& f = g.addComponent<InputField>();
    Text& ph = text(rt.transform(), "Placeholder", placeholder, th.fontSize, TextAnchor::MiddleLeft);
    // The same placement as the typed text below, so the hint sits exactly where typing will
    // appear, with 14 free at either side.
    ph.rectTransform()->place({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-28, 0});
    ph.color = {th.mutedText.r, th.mutedText.g, th.mutedText.b, 0.75f};
    ph.horizontalOverflow = TextOverflow::Overflow;
    Text& tx = text(rt.transform(), "Text", "", th.fontSize, TextAnchor::MiddleLeft);
    tx.rectTransform()->place({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-28, 0});
    // Long input runs on in one line instead of wrapping inside the 48 high box.
    tx.horizontalOverflow = TextOverflow::Overflow;
    f.targetGraphic = Ref<Graphic>(&bg);
    f.textComponent = Ref<Text>(&tx);
    f.placeholder = Ref<Graphic>(&ph);
    f.caretColor = th.accent;
    return f;
}

Joystick& UiFactory::joystick(Transform& parent, const std::string& name, float diameter) {
    const UiTheme& th = theme();
    RectTransform& rt = element(parent, name, {0.5f, 0.5f}, {}, {diameter, diameter});
    GameObject& g = rt.gameObject();
    Image& bg = g.addComponent<Image>();
    bg.color = {th.panel.r, th.panel.g, th.panel.b, 0.45f};
    // Half the diameter turns the square into a circle. The knob does the same with 0.42 and 0.21:
    // a 200 wide stick gets a knob of 84 with radius 42.
    bg.cornerRadius = diameter * 0.5f;
    bg.outlineWidth = 2;
    bg.outlineColor = {1, 1, 1, 0.35f};
    Joystick& j = g.addComponent<Joystick>();
    Image& knob = panel(rt.transform(), "Handle", {1, 1, 1, 0.85f});
    knob.rectTransform()->placeAt({0.5f, 0.5f}, {}, {diameter * 0.42f, diameter * 0.42f});
    knob.cornerRadius = diameter * 0.21f;
    knob.bottomTint = {0.8f, 0.8f, 0.85f, 1};
    // Presses on the knob go to the base, which is where the Joystick sits.
    knob.raycastTarget = false;
    j.handle = Ref<RectTransform>(knob.rectTransform());
    j.handleRange = 0.62f;
    return j;
}

ScrollRect& UiFactory::scrollView(Transform& parent, const std::string& name) {
    const UiTheme& th = theme();
    RectTransform& rt = element(parent, name, {0.5f, 0.5f}, {}, {320, 400});
    GameObject& g = rt.gameObject();
    Image& bg = g.addComponent<Image>();
    bg.color = th.panel;
    bg.cornerRadius = th.cornerRadius;
    ScrollRect& sr = g.addComponent<ScrollRect>();
    RectTransform& vp = element(rt.transform(), "Viewport");
    vp.stretch(4);
    // The mask also counts in hit testing, so items scrolled out of the viewport cannot be
    // pressed.
    vp.gameObject().addComponent<RectMask>();
    Image& vpImg = vp.gameObject().addComponent<Image>();
    // Invisible, but it gives the viewport something to hit in the gaps between items.
    vpImg.color = Color::clear();
    RectTransform& content = element(vp.transform(), "Content");
    // Spans the width and hangs from the top edge with its pivot there, so added height extends
    // downwards and the first item stays in place.
    content.place({0, 1}, {1, 1}, {0.5f, 1}, {}, {0, 0});
    LayoutGroup& lg = content.gameObject().addComponent<LayoutGroup>();
    lg.spacing = 8;
    lg.paddingLeft = lg.paddingRight = lg.paddingTop = lg.paddingBottom = 8;
    lg.fitContent = true;
    // New items belong under this object, where the layout group is, not under the scroll view's
    // root.
    sr.content = Ref<RectTransform>(&content);
    sr.viewport = Ref<RectTransform>(&vp);
    return sr;
}

}  // namespace engine
