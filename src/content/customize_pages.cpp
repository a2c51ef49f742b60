#include "content/customize_pages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "content/menu_look.h"
#include "content/wheel_icons.h"
#include "controls/Controls.h"
#include "controls/KeyShortcuts.h"
#include "garage/CarTuning.h"
#include "garage/MainMenuManager.h"
#include "garage/RealTimeVehicleModification.h"
#include "garage/VehicleCustomizer.h"
#include "garage/ar_colorPicker.h"
#include "platform/physics.h"
#include "platform/resources.h"
#include "platform/vehicle.h"
#include "platform/ui.h"
#include "state/CarData.h"
#include "state/ChooseDisksAndTyres.h"
#include "state/GameManager.h"

namespace content {

using namespace engine;

namespace {

constexpr Vec2 kPanelSize{440, 500};
/// A finger's 7 mm on a phone, in canvas units: the least a control is each way.
constexpr float kTouch = 68;
/// What the page keeps clear of: the top cards above it, the screen's bottom edge below.
constexpr float kTopClear = 132;
constexpr float kBottomClear = 12;

/// Keeps a page in the space between the top cards and the screen's bottom edge. Desktops,
/// tablets and phones up to 20:9 show it whole; a screen with fewer canvas units of height
/// (a phone wider still) shrinks it about its right edge.
class FitPageHeight : public Component {
public:
    void lateUpdate() override {
        Transform* parent = transform().parent();
        auto* rt = parent ? parent->gameObject().getComponent<RectTransform>() : nullptr;
        if (!rt) return;
        float room = rt->height() - kTopClear - kBottomClear;
        float scale = std::clamp(room / kPanelSize.y, 0.55f, 1.0f);
        transform().setLocalScale({scale, scale, 1});
    }
};

/// A page: a card on the right of the screen with a title, hidden until opened.
GameObject& page(Transform& parent, const std::string& name, const std::string& title) {
    // Centred in the room between the top cards and the bottom edge.
    Image& card = look::panel(parent, name, look::card, {1, 0.5f}, {-24, (kBottomClear - kTopClear) * 0.5f}, kPanelSize,
                              18, true);
    card.outlineWidth = 1.5f;
    card.outlineColor = {look::teal.r, look::teal.g, look::teal.b, 0.4f};
    look::text(card.transform(), name + "_Title", title, 24, {0.5f, 1}, {0, -14}, {400, 34}, TextAnchor::MiddleCenter,
               true, look::teal);
    card.gameObject().addComponent<FitPageHeight>();
    card.gameObject().setActive(false);
    return card.gameObject();
}

/// What a slider's value means to the player, as its readout shows it.
using Readout = std::function<std::string(float)>;

/// Shows a slider's value in words beside its label, as it moves (dragged, stepped by the keys
/// or set for another car).
class SliderReadout : public Component {
public:
    Ref<Slider> slider;
    Ref<Text> text;
    Readout format;
    void lateUpdate() override {
        Slider* s = slider.get();
        Text* t = text.get();
        if (!s || !t || !format) return;
        std::string v = format(s->value());
        if (t->text() != v) t->setText(v);
    }
};

std::string printed(const char* fmt, float v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, fmt, static_cast<double>(v));
    return buf;
}
float mapped(const std::array<float, 2>& range, float t) { return range[0] + (range[1] - range[0]) * t; }
std::shared_ptr<CarData> shownCar() { return GameManager::Instance().carDataHolder(); }
/// The shown car's customizer (its own brakes and mass), or nullptr.
VehicleCustomizer* shownCustomizer() {
    MainMenuManager* hub = MainMenuManager::running();
    return hub ? hub->CurrentCustomizableVehicle() : nullptr;
}

std::string percent(float v) { return printed("%.0f %%", v * 100); }
std::string wheelDiameter(float size) {
    auto car = shownCar();
    if (!car || car->wheelColliderSize.empty() || car->wheelSizeMinMax[1] <= 0) return printed("%.2f", size);
    int tyre = std::clamp(car->tyreIndex(), 0, static_cast<int>(car->wheelColliderSize.size()) - 1);
    float radius = car->wheelColliderSize[static_cast<std::size_t>(tyre)] * size / car->wheelSizeMinMax[1];
    return printed("%.0f cm", radius * 200);
}
std::string camberAngle(float v) {
    auto car = shownCar();
    std::array<float, 2> range{-10, 10};
    if (car) range = {static_cast<float>(car->camberMinMaxValues[0]), static_cast<float>(car->camberMinMaxValues[1])};
    float a = mapped(range, v);
    return printed(std::fabs(a) < 0.05f ? "0.0\xC2\xB0" : "%+.1f\xC2\xB0", a);
}
/// The ride height a position gives; until the player first sets one, the car's own.
Readout rideHeight(Enums::Sliders which) {
    return [which](float v) {
        auto car = shownCar();
        if (car && !car->hasCarSettingsSliderValue(which))
            return printed("%.0f cm", (which == Enums::Sliders::FrontHeight ? car->getFrontBodyHeight() : car->getBackBodyHeight()) * 100);
        return printed("%.0f cm", mapped(car ? car->bodyHeightMinMax : std::array<float, 2>{0, 1}, v) * 100);
    };
}
std::string springRate(float v) { return printed("%.0f kN/m", CarTuning::springFor(v) / 1000); }
/// How much stronger than the car as built: the engine's torque and the brakes' grip scale
/// with their figures, whatever the car weighs.
std::string gain(float now, float stock) {
    if (stock <= 0) return percent(0);
    float g = (now / stock - 1) * 100;
    return printed(g < 0.5f ? "%.0f %%" : "+%.0f %%", g);
}
std::string engineTorque(float v) {
    auto car = shownCar();
    if (!car) return percent(v);
    return gain(CarTuning::engineTorqueFor(*car, v, 1350), CarTuning::engineTorqueFor(*car, 0, 1350));
}
std::string turbo(float v) {
    auto car = shownCar();
    return car && !CarTuning::turboOnFor(*car, v) ? std::string("OFF") : percent(v);
}
std::string brakeTorque(float v) {
    auto car = shownCar();
    if (!car) return percent(v);
    CarTuning::Baseline base;
    return gain(CarTuning::brakeTorqueFor(*car, v, base), CarTuning::brakeTorqueFor(*car, 0, base));
}
std::string gearChange(float v) {
    auto car = shownCar();
    if (!car) return percent(v);
    VehicleCustomizer* c = shownCustomizer();
    CarController* ctl = c ? c->torq_CarController.get() : nullptr;
    float own = ctl ? ctl->gearShiftingDelay : 0.2f;
    return printed("%.2f s", CarTuning::gearShiftDelayFor(*car, v, own));
}

/// Gives a slider a finger's hit area round its slim track and round handle: the slider's rect
/// is the hit area, the handle keeps to a band in its middle.
Slider& touchSlider(Transform& pg, const std::string& name, float min, float max, Vec2 anchor, Vec2 centre, float width) {
    Slider& s = UiFactory::slider(pg, name, min, max, min);
    // Pivot in the middle, so a press on the slider's own position lands half way.
    s.rectTransform()->place(anchor, anchor, {0.5f, 0.5f}, centre, {width, kTouch});
    if (Transform* area = s.transform().find("Handle Slide Area"))
        area->gameObject().getComponent<RectTransform>()->place({0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {}, {-28, 36});
    return s;
}

/// A round button with a finger's hit area (clear) round a smaller visible face, which shows
/// the button's state.
Button& touchDot(Transform& pg, const std::string& name, Vec2 anchor, Vec2 centre, float face, Color colour) {
    Button& b = look::button(pg, name, "", look::ButtonStyle::Round, anchor, {}, {kTouch, kTouch}, 12);
    b.rectTransform()->place(anchor, anchor, {0.5f, 0.5f}, centre, {kTouch, kTouch});
    Image* hit = b.gameObject().getComponent<Image>();
    hit->color = Color::clear();
    hit->outlineWidth = 0;
    Image& dot = look::panel(b.transform(), name + "_Face", colour, {0.5f, 0.5f}, {}, {face, face}, face * 0.5f);
    dot.outlineWidth = 2.5f;
    dot.outlineColor = look::teal;
    b.targetGraphic = Ref<Graphic>(&dot);
    return b;
}

/// How far down a slider row's track lies from the top of its label line.
constexpr float kTrackBelowLabel = 46;

/// A labelled slider row whose label line starts at `y` from the page's top, its value shown at
/// the line's right and its track under them; the slider's hit area reaches 12 units up into
/// the label line.
Slider& sliderRow(Transform& pg, const std::string& name, const std::string& label, float y, Readout readout,
                  float min = 0, float max = 1, float width = 384) {
    look::text(pg, name + "_Label", label, 19, {0, 1}, {28, y}, {384, 24}, TextAnchor::MiddleLeft, true, look::white);
    Slider& s = touchSlider(pg, name, min, max, {0, 1}, {28 + width * 0.5f, y - kTrackBelowLabel}, width);
    // The value ends where the track does (clear of a button beside it).
    Text& value = look::text(pg, name + "_Value", "", 19, {0, 1}, {28, y}, {width, 24}, TextAnchor::MiddleRight, true,
                             look::amber);
    auto& r = s.gameObject().addComponent<SliderReadout>();
    r.slider = Ref<Slider>(s);
    r.text = Ref<Text>(value);
    r.format = std::move(readout);
    return s;
}

/// A slider row with a "+" button beside its track that raises it by a tenth (the engine's
/// upgrades).
Slider& upgradeRow(Transform& pg, const std::string& name, const std::string& label, float y, Readout readout) {
    Slider& s = sliderRow(pg, name, label, y, std::move(readout), 0, 1, 300);
    Button& up = look::button(pg, name + "_Up", "+", look::ButtonStyle::Round, {0, 1}, {}, {kTouch, kTouch}, 32);
    up.rectTransform()->place({0, 1}, {0, 1}, {0.5f, 0.5f}, {412 - kTouch * 0.5f, y - kTrackBelowLabel}, {kTouch, kTouch});
    Ref<Slider> target(s);
    up.onClick.addListener(up, [target] {
        if (Slider* sl = target.get()) sl->setValue(sl->value() + 0.1f);
    });
    return s;
}

/// An entry of a page, with its number key shown at its left and pressing it.
Button& entry(Transform& pg, const char* name, const std::string& label, float y, int number) {
    Button& b = look::button(pg, name, label, look::ButtonStyle::Secondary, {0.5f, 1}, {0, y}, {380, kTouch}, 24);
    // The label on one line, clear of the key at the left (and as far in from the right).
    if (Transform* t = b.transform().find("Text")) {
        t->gameObject().getComponent<RectTransform>()->place({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-96, -8});
        Text* text = t->gameObject().getComponent<Text>();
        text->horizontalOverflow = TextOverflow::Overflow;
        text->bestFit = true;
        text->minSize = 16;
    }
    look::text(b.transform(), std::string(name) + "_Key", std::to_string(number), 18, {0, 0.5f}, {18, 0}, {30, 30},
               TextAnchor::MiddleCenter, true, look::mutedText);
    KeyShortcuts* keys = pg.gameObject().getComponent<KeyShortcuts>();
    if (!keys) keys = &pg.gameObject().addComponent<KeyShortcuts>();
    keys->press({static_cast<Key>(static_cast<int>(Key::Num0) + number)}, {}, b.gameObject());
    return b;
}

/// A faint line down the middle of a page between its two columns, from `top` for `length`.
void columnDivider(Transform& pg, const std::string& name, float top, float length) {
    look::panel(pg, name, {look::teal.r, look::teal.g, look::teal.b, 0.25f}, {0.5f, 1}, {0, top}, {2, length}, 1);
}

/// A colour wheel with its pointer and slider, and under them its quick colours and the swatch
/// of the colour now, three to a row; centred at `x` across the page.
ar_colorPicker& colourWheel(Transform& pg, const std::string& name, const std::string& label, Enums::Colors part,
                            float x, const std::string& sliderLabel) {
    constexpr float d = 150;
    constexpr float top = -80;
    look::text(pg, name + "_Label", label, 20, {0.5f, 1}, {x, -52}, {200, 24}, TextAnchor::MiddleCenter, true);
    // The ring that shows the wheel has the focus (its keys move the pointer): an amber disc
    // behind the wheel, showing round its rim.
    Image& focus = look::panel(pg, name + "_Focus", look::amber, {0.5f, 1}, {x, top + 5}, {d + 10, d + 10}, (d + 10) * 0.5f);
    focus.raycastTarget = false;
    focus.gameObject().setActive(false);
    RectTransform& wheelRt = UiFactory::element(pg, name, {0.5f, 1}, {x, top}, {d, d});
    RawImage& raw = wheelRt.gameObject().addComponent<RawImage>();
    raw.texture = ar_colorPicker::colorWheelPicture(256);
    RectTransform& ptr = UiFactory::element(wheelRt.transform(), name + "_Pointer", {0.5f, 0.5f}, {}, {22, 22});
    Image& ring = ptr.gameObject().addComponent<Image>();
    ring.color = {1, 1, 1, 0.15f};
    ring.cornerRadius = 11;
    ring.outlineWidth = 3;
    ring.outlineColor = {1, 1, 1, 1};
    ring.raycastTarget = false;
    look::text(pg, name + "_Slider_Label", sliderLabel, 16, {0.5f, 1}, {x, top - d - 10}, {204, 20},
               TextAnchor::MiddleCenter, false, look::mutedText);
    const float sliderY = top - d - 30 - kTouch * 0.5f + 12;  // its hit area reaches up into the label
    Slider& s = touchSlider(pg, name + "_Slider", 0.0001f, 1, {0.5f, 1}, {x, sliderY}, 196);
    s.setValueWithoutNotify(1);
    // Three cells a row under the slider: red, yellow, blue; white, black and the swatch.
    const float gridTop = sliderY - kTouch * 0.5f - 2;
    auto cell = [&](int i) {
        return Vec2{x + 70.0f * static_cast<float>(i % 3 - 1), gridTop - kTouch * 0.5f - 70.0f * static_cast<float>(i / 3)};
    };
    Image& swatch = look::panel(pg, name + "_Swatch", look::white, {0.5f, 1}, {}, {58, 42}, 10);
    swatch.rectTransform()->place({0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, cell(5), {58, 42});
    swatch.outlineWidth = 1.5f;
    auto& picker = wheelRt.gameObject().addComponent<ar_colorPicker>();
    picker.colorParts = part;
    picker.pointer = Ref<GameObject>(ptr.gameObject());
    picker.m_SliderValue = Ref<Slider>(s);
    picker.sliderBackground = Ref<Image>(swatch);
    picker.texture = raw.texture;
    picker.focusRing = Ref<GameObject>(focus.gameObject());
    // Quick colours: a tap puts the pointer and the slider on that colour. Glass takes its tint
    // from the wheel at full brightness and only its see-through amount from the slider, so it
    // has no black: its fifth colour is a green tint the wheel does hold.
    struct Quick {
        const char* name;
        Color c;
    };
    const bool glass = part == Enums::Colors::Glass;
    const Quick quick[5] = {{"Red", {0.85f, 0.05f, 0.05f, glass ? 0.5f : 1}},
                            {"Yellow", {0.95f, 0.8f, 0.1f, glass ? 0.5f : 1}},
                            {"Blue", {0.1f, 0.3f, 0.9f, glass ? 0.5f : 1}},
                            {"White", {0.95f, 0.95f, 0.95f, glass ? 0.3f : 1}},
                            glass ? Quick{"Green", {0.1f, 0.8f, 0.35f, 0.5f}} : Quick{"Black", {0.06f, 0.06f, 0.06f, 1}}};
    Ref<ar_colorPicker> target(picker);
    for (int i = 0; i < 5; ++i) {
        Color c = quick[i].c;
        if (glass) {
            // The dot shows the tint the glass takes: its colour at full brightness.
            const float top = std::max({c.r, c.g, c.b});
            c = {c.r / top, c.g / top, c.b / top, c.a};
        }
        Button& b = touchDot(pg, name + "_" + quick[i].name, {0.5f, 1}, cell(i), 44, {c.r, c.g, c.b, 1});
        b.onClick.addListener(b, [target, c] {
            if (ar_colorPicker* p = target.get()) p->pickColour(c);
        });
    }
    return picker;
}

/// A vertical list of disks or tyres with its up and down buttons stacked at its right, and its
/// showcase under it.
ChooseDisksAndTyres& carousel(Transform& pg, const std::string& name, const std::string& label,
                              ChooseDisksAndTyres::DiskOrTyre kind, float x, const char* up, const char* down) {
    constexpr float top = -84;
    const float windowX = x - 38, buttonsX = x + 52;
    look::text(pg, name + "_Label", label, 20, {0.5f, 1}, {windowX, -52}, {120, 26}, TextAnchor::MiddleCenter, true);
    // The list's window: only the entries around the centre mark show.
    Image& window = look::panel(pg, name + "_Window", {0.02f, 0.05f, 0.1f, 0.9f}, {0.5f, 1}, {windowX, top}, {104, 150}, 12);
    window.gameObject().addComponent<RectMask>();
    // The centre mark: a lit slot behind the chosen entry (a clear panel would draw no outline).
    Image& mark = look::panel(window.transform(), name + "_Center", {0.04f, 0.16f, 0.22f, 1}, {0.5f, 0.5f}, {}, {100, 80}, 10);
    mark.outlineWidth = 2;
    mark.outlineColor = look::teal;
    RectTransform& content = UiFactory::element(window.transform(), name + "_Content", {0.5f, 1}, {0, 0}, {100, 100});
    auto& layout = content.gameObject().addComponent<LayoutGroup>();
    layout.axis = RectTransform::Axis::Vertical;
    layout.spacing = 10;
    layout.controlCrossSize = false;
    layout.paddingTop = 37;
    // Up at the window's top, down at its bottom.
    Button& upButton = look::button(pg, up, "\xE2\x96\xB2", look::ButtonStyle::Round, {0.5f, 1}, {buttonsX, top},
                                    {kTouch, kTouch}, 22);
    Button& downButton = look::button(pg, down, "\xE2\x96\xBC", look::ButtonStyle::Round, {0.5f, 1},
                                      {buttonsX, top - 150 + kTouch}, {kTouch, kTouch}, 22);
    // Keys: Q and A step the disks, E and D the tyres.
    bool disks = kind == ChooseDisksAndTyres::DiskOrTyre::Disk;
    KeyShortcuts* keys = pg.gameObject().getComponent<KeyShortcuts>();
    if (!keys) keys = &pg.gameObject().addComponent<KeyShortcuts>();
    keys->press({disks ? Key::Q : Key::E}, {}, upButton.gameObject());
    keys->press({disks ? Key::A : Key::D}, {}, downButton.gameObject());
    look::text(pg, name + "_Keys", disks ? "Q  \xC2\xB7  A" : "E  \xC2\xB7  D", 15, {0.5f, 1}, {buttonsX, -52}, {kTouch, 26},
               TextAnchor::MiddleCenter, false, look::mutedText);
    // The showcase: a frame (child 2) with the bigger picture, and the number.
    RectTransform& block = UiFactory::element(pg, name + "_Showcase", {0.5f, 1}, {x, top - 158}, {170, 56});
    Text& number = look::text(block.transform(), name + "_Number", "01", 30, {0, 0.5f}, {0, 0}, {60, 44},
                              TextAnchor::MiddleLeft, true, look::amber);
    Text& title = look::text(block.transform(), name + "_Name", "", 15, {0, 0}, {0, -16}, {170, 20},
                             TextAnchor::MiddleLeft, false, look::mutedText);
    RectTransform& frame = UiFactory::element(block.transform(), name + "_Frame", {1, 0.5f}, {0, 0}, {70, 56});
    Image& pic = UiFactory::image(frame.transform(), name + "_Picture", nullptr);
    pic.rectTransform()->stretch(0);
    pic.preserveAspect = true;
    frame.gameObject().setActive(false);

    auto& list = content.gameObject().addComponent<ChooseDisksAndTyres>();
    list.diskOrTyre = kind;
    list.center = Ref<GameObject>(mark.gameObject());
    list.momentum = 10;
    list.initializeBlock = Ref<GameObject>(block.gameObject());
    list.indexText = Ref<Text>(number);
    list.nameText = Ref<Text>(title);
    list.upButton = up;
    list.downButton = down;
    list.wheelsExample = std::make_shared<Prefab>(name + "_Icon", [](GameObject& icon) {
        icon.addComponent<RectTransform>().setSizeDelta({75, 75});
        Image& img = icon.addComponent<Image>();
        img.preserveAspect = true;
        img.cornerRadius = 8;
        img.raycastTarget = false;
    }, true);
    return list;
}

/// Takes the wheel pictures the cache did not have, once the garage runs (in a window).
class WheelIconsOnStart : public Component {
public:
    void start() override { prepareWheelIcons(); }
};

}  // namespace

RealTimeVehicleModification& buildCustomizePages(GameObject& view) {
    // What the cache has (or drawings) at once; the renderer's pictures on the first frame,
    // before any wheel page can open.
    prepareWheelIcons(kWheelIconVersion, false);
    GameObject::create("Wheel_Icons").addComponent<WheelIconsOnStart>();
    Transform& v = view.transform();
    std::array<GameObject*, 8> pages{};

    // 0: the first page.
    GameObject& main = page(v, "Customize_Main", "WHAT TO CHANGE");
    Transform& m = main.transform();
    entry(m, Controls::WheelsPage, "WHEELS", -60, 1);
    entry(m, Controls::PaintPage, "PAINT", -136, 2);
    entry(m, Controls::TuningMarker, "ENGINE", -212, 3);
    entry(m, Controls::SuspensionPage, "SUSPENSION", -288, 4);
    entry(m, Controls::Systems, "DRIVING AIDS", -364, 5);
    look::text(m, "Customize_Main_Hint", "Changes show on the car at once and are kept", 16, {0.5f, 0}, {0, 22},
               {400, 24}, TextAnchor::MiddleCenter, false, look::mutedText);
    pages[0] = &main;

    // 1: disks and tyres, wheel size and camber.
    GameObject& wheels = page(v, "Customize_Wheels", "WHEELS");
    Transform& w = wheels.transform();
    carousel(w, "Disk_List", "DISK", ChooseDisksAndTyres::DiskOrTyre::Disk, -105, Controls::DiskUp, Controls::DiskDown);
    carousel(w, "Tyre_List", "TYRE", ChooseDisksAndTyres::DiskOrTyre::Tyre, 105, Controls::TyreUp, Controls::TyreDown);
    columnDivider(w, "Customize_Wheels_Divider", -56, 260);
    auto& wheelUi = wheels.addComponent<WheelCustomizerUI>();
    wheelUi.wheelSizeSlider = Ref<Slider>(sliderRow(w, "Wheel_Size_Slider", "WHEEL SIZE", -322, wheelDiameter, 1, 2));
    wheelUi.chambersSlider = Ref<Slider>(sliderRow(w, "Camber_Slider", "CAMBER", -410, camberAngle));
    pages[1] = &wheels;

    // 2: which parts to paint.
    GameObject& paint = page(v, "Customize_Paint", "PAINT");
    entry(paint.transform(), Controls::CarAndGlass, "BODY AND GLASS", -64, 1);
    entry(paint.transform(), Controls::TyreAndDisk, "CALIPERS AND DISKS", -140, 2);
    look::text(paint.transform(), "Customize_Paint_Hint", "Drag on a colour wheel or tap a colour under it", 16,
               {0.5f, 0}, {0, 22}, {410, 24}, TextAnchor::MiddleCenter, false, look::mutedText);
    pages[2] = &paint;

    // 3, 4: the colour wheels.
    GameObject& bodyGlass = page(v, "Customize_Body_Glass", "BODY AND GLASS");
    colourWheel(bodyGlass.transform(), "Body_Color_Wheel", "BODY", Enums::Colors::Body, -105, "brightness");
    colourWheel(bodyGlass.transform(), "Glass_Color_Wheel", "GLASS", Enums::Colors::Glass, 105, "see-through  \xC2\xB7  solid");
    columnDivider(bodyGlass.transform(), "Customize_Body_Glass_Divider", -56, 404);
    const char* wheelKeys = "Tab or d-pad: pick a wheel \xC2\xB7 arrows or left stick: move it";
    look::text(bodyGlass.transform(), "Customize_Body_Glass_Hint", wheelKeys, 14, {0.5f, 0}, {0, 18}, {420, 22},
               TextAnchor::MiddleCenter, false, look::mutedText);
    pages[3] = &bodyGlass;
    GameObject& caliperDisk = page(v, "Customize_Caliper_Disk", "CALIPERS AND DISKS");
    colourWheel(caliperDisk.transform(), "Caliper_Color_Wheel", "CALIPERS", Enums::Colors::Caliper, -105, "brightness");
    colourWheel(caliperDisk.transform(), "Disk_Color_Wheel", "DISKS", Enums::Colors::Disk, 105, "brightness");
    columnDivider(caliperDisk.transform(), "Customize_Caliper_Disk_Divider", -56, 404);
    look::text(caliperDisk.transform(), "Customize_Caliper_Disk_Hint", wheelKeys, 14, {0.5f, 0}, {0, 18}, {420, 22},
               TextAnchor::MiddleCenter, false, look::mutedText);
    pages[4] = &caliperDisk;

    // 5: the engine.
    GameObject& tech = page(v, "Customize_Engine", "ENGINE");
    auto& panel = view.addComponent<RealTimeVehicleModification>();
    panel.enginePowerSlider = Ref<Slider>(upgradeRow(tech.transform(), "Engine_Power_Slider", "ENGINE POWER", -60, engineTorque));
    panel.turboSlider = Ref<Slider>(upgradeRow(tech.transform(), "Turbo_Slider", "TURBO", -160, turbo));
    panel.brakesSlider = Ref<Slider>(upgradeRow(tech.transform(), "Brakes_Slider", "BRAKES", -260, brakeTorque));
    panel.transmissionSlider = Ref<Slider>(upgradeRow(tech.transform(), "Transmission_Slider", "GEAR CHANGE", -360, gearChange));
    look::text(tech.transform(), "Customize_Engine_Hint", "Each + is one step up; every drive gets it", 16,
               {0.5f, 0}, {0, 22}, {410, 24}, TextAnchor::MiddleCenter, false, look::mutedText);
    pages[5] = &tech;

    // 6: heights, wheel width and suspension stiffness.
    GameObject& susp = page(v, "Customize_Suspension", "SUSPENSION");
    panel.frontHeightSlider = Ref<Slider>(sliderRow(susp.transform(), "Front_Height_Slider", "FRONT HEIGHT", -60, rideHeight(Enums::Sliders::FrontHeight)));
    panel.backHeightSlider = Ref<Slider>(sliderRow(susp.transform(), "Back_Height_Slider", "REAR HEIGHT", -160, rideHeight(Enums::Sliders::BackHeight)));
    auto& suspUi = susp.addComponent<SuspensionCustomizerUI>();
    suspUi.thicknessSlider = Ref<Slider>(sliderRow(susp.transform(), "Wheel_Width_Slider", "WHEEL WIDTH", -260, [](float v) { return percent(v + 1); }));
    suspUi.suspensionSlider = Ref<Slider>(sliderRow(susp.transform(), "Stiffness_Slider", "STIFFNESS", -360, springRate));
    pages[6] = &susp;

    // 7: driving aids.
    GameObject& aids = page(v, "Customize_Systems", "DRIVING AIDS");
    panel.antiRollSlider = Ref<Slider>(sliderRow(aids.transform(), "Anti_Roll_Slider", "STABILITY", -60, percent));
    panel.tcSlider = Ref<Slider>(sliderRow(aids.transform(), "Traction_Slider", "TRACTION CONTROL", -160, percent));
    panel.brakeAssistSlider = Ref<Slider>(sliderRow(aids.transform(), "Brake_Assist_Slider", "BRAKE ASSIST", -260, percent));
    panel.steeringAssistSlider = Ref<Slider>(sliderRow(aids.transform(), "Steering_Assist_Slider", "STEERING ASSIST", -360, percent));
    pages[7] = &aids;

    for (std::size_t i = 0; i < pages.size(); ++i) panel.menus[i] = Ref<GameObject>(*pages[i]);
    return panel;
}

}  // namespace content
