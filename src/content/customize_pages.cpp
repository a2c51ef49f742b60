#include "content/customize_pages.h"

#include <algorithm>
#include <string>

#include "content/menu_look.h"
#include "content/wheel_icons.h"
#include "controls/Controls.h"
#include "controls/KeyShortcuts.h"
#include "garage/RealTimeVehicleModification.h"
#include "garage/ar_colorPicker.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "state/ChooseDisksAndTyres.h"

namespace content {

using namespace engine;

namespace {

constexpr Vec2 kPanelSize{440, 510};

/// Keeps a page inside the space between the top cards and the Back button on short screens
/// (a wide phone shows fewer canvas units of height): the page shrinks about its right edge.
class FitPageHeight : public Component {
public:
    void lateUpdate() override {
        Transform* parent = transform().parent();
        auto* rt = parent ? parent->gameObject().getComponent<RectTransform>() : nullptr;
        if (!rt) return;
        float room = rt->height() - 250.0f;  // top cards above, Back below
        float scale = std::clamp(room / kPanelSize.y, 0.55f, 1.0f);
        transform().setLocalScale({scale, scale, 1});
    }
};

/// A page: a card on the right of the screen with a title, hidden until opened.
GameObject& page(Transform& parent, const std::string& name, const std::string& title) {
    Image& card = look::panel(parent, name, look::card, {1, 0.5f}, {-24, -34}, kPanelSize, 18, true);
    card.outlineWidth = 1.5f;
    card.outlineColor = {look::teal.r, look::teal.g, look::teal.b, 0.4f};
    look::text(card.transform(), name + "_Title", title, 24, {0.5f, 1}, {0, -14}, {400, 34}, TextAnchor::MiddleCenter,
               true, look::teal);
    card.gameObject().addComponent<FitPageHeight>();
    card.gameObject().setActive(false);
    return card.gameObject();
}

/// A labelled slider row at `y` from the page's top.
Slider& sliderRow(Transform& pg, const std::string& name, const std::string& label, float y, float min = 0,
                  float max = 1) {
    look::text(pg, name + "_Label", label, 19, {0, 1}, {28, y}, {384, 26}, TextAnchor::MiddleLeft, true, look::white);
    Slider& s = UiFactory::slider(pg, name, min, max, min);
    // Pivot in the middle, so a press on the slider's own position lands half way.
    s.rectTransform()->place({0, 1}, {0, 1}, {0.5f, 0.5f}, {28 + 192, y - 30 - 17}, {384, 34});
    return s;
}

/// An entry of a page, with its number key shown at its left and pressing it.
/// A slider row with a "+" button that raises it by a tenth (the engine's upgrades).
Slider& upgradeRow(Transform& pg, const std::string& name, const std::string& label, float y) {
    Slider& s = sliderRow(pg, name, label, y);
    s.rectTransform()->place({0, 1}, {0, 1}, {0.5f, 0.5f}, {28 + 160, y - 30 - 17}, {320, 34});
    Button& up = look::button(pg, name + "_Up", "+", look::ButtonStyle::Round, {0, 1}, {364, y - 26}, {46, 42}, 26);
    Ref<Slider> target(s);
    up.onClick.addListener(up, [target] {
        if (Slider* sl = target.get()) sl->setValue(sl->value() + 0.1f);
    });
    return s;
}

Button& entry(Transform& pg, const char* name, const std::string& label, float y, int number) {
    Button& b = look::button(pg, name, label, look::ButtonStyle::Secondary, {0.5f, 1}, {0, y}, {380, 62}, 24);
    look::text(b.transform(), std::string(name) + "_Key", std::to_string(number), 18, {0, 0.5f}, {18, 0}, {30, 30},
               TextAnchor::MiddleCenter, true, look::mutedText);
    KeyShortcuts* keys = pg.gameObject().getComponent<KeyShortcuts>();
    if (!keys) keys = &pg.gameObject().addComponent<KeyShortcuts>();
    keys->press({static_cast<Key>(static_cast<int>(Key::Num0) + number)}, {}, b.gameObject());
    return b;
}

/// A colour wheel with its pointer, slider and swatch, centred at `x` across the page.
ar_colorPicker& colourWheel(Transform& pg, const std::string& name, const std::string& label, Enums::Colors part,
                            float x, const std::string& sliderLabel) {
    constexpr float d = 176;
    look::text(pg, name + "_Label", label, 20, {0.5f, 1}, {x, -62}, {200, 26}, TextAnchor::MiddleCenter, true);
    RectTransform& wheelRt = UiFactory::element(pg, name, {0.5f, 1}, {x, -96}, {d, d});
    RawImage& raw = wheelRt.gameObject().addComponent<RawImage>();
    raw.texture = ar_colorPicker::colorWheelPicture(256);
    RectTransform& ptr = UiFactory::element(wheelRt.transform(), name + "_Pointer", {0.5f, 0.5f}, {}, {22, 22});
    Image& ring = ptr.gameObject().addComponent<Image>();
    ring.color = {1, 1, 1, 0.15f};
    ring.cornerRadius = 11;
    ring.outlineWidth = 3;
    ring.outlineColor = {1, 1, 1, 1};
    ring.raycastTarget = false;
    look::text(pg, name + "_Slider_Label", sliderLabel, 16, {0.5f, 1}, {x, -284}, {200, 22}, TextAnchor::MiddleCenter,
               false, look::mutedText);
    Slider& s = UiFactory::slider(pg, name + "_Slider", 0.0001f, 1, 1);
    s.rectTransform()->placeAt({0.5f, 1}, {x, -310}, {180, 30});
    Image& swatch = look::panel(pg, name + "_Swatch", look::white, {0.5f, 1}, {x, -352}, {120, 40}, 10);
    swatch.outlineWidth = 1.5f;
    auto& picker = wheelRt.gameObject().addComponent<ar_colorPicker>();
    picker.colorParts = part;
    picker.pointer = Ref<GameObject>(ptr.gameObject());
    picker.m_SliderValue = Ref<Slider>(s);
    picker.sliderBackground = Ref<Image>(swatch);
    picker.texture = raw.texture;
    // Quick colours: a tap puts the pointer and the slider on that colour.
    struct Quick {
        const char* name;
        Color c;
    };
    const bool glass = part == Enums::Colors::Glass;
    const Quick quick[5] = {{"Red", {0.85f, 0.05f, 0.05f, glass ? 0.5f : 1}},
                            {"Yellow", {0.95f, 0.8f, 0.1f, glass ? 0.5f : 1}},
                            {"Blue", {0.1f, 0.3f, 0.9f, glass ? 0.5f : 1}},
                            {"White", {0.95f, 0.95f, 0.95f, glass ? 0.3f : 1}},
                            {"Black", {0.06f, 0.06f, 0.06f, glass ? 0.85f : 1}}};
    Ref<ar_colorPicker> target(picker);
    for (int i = 0; i < 5; ++i) {
        Button& b = look::button(pg, name + "_" + quick[i].name, "", look::ButtonStyle::Round, {0.5f, 1},
                                 {x - 76 + 38.0f * static_cast<float>(i), -396}, {30, 30}, 12);
        if (auto* img = b.gameObject().getComponent<Image>()) img->color = {quick[i].c.r, quick[i].c.g, quick[i].c.b, 1};
        Color c = quick[i].c;
        b.onClick.addListener(b, [target, c] {
            if (ar_colorPicker* p = target.get()) p->pickColour(c);
        });
    }
    return picker;
}

/// A vertical list of disks or tyres with its up and down buttons and its showcase.
ChooseDisksAndTyres& carousel(Transform& pg, const std::string& name, const std::string& label,
                              ChooseDisksAndTyres::DiskOrTyre kind, float x, const char* up, const char* down) {
    look::text(pg, name + "_Label", label, 20, {0.5f, 1}, {x, -50}, {190, 26}, TextAnchor::MiddleCenter, true);
    Button& upButton = look::button(pg, up, "\xE2\x96\xB2", look::ButtonStyle::Round, {0.5f, 1}, {x, -78}, {64, 36}, 20);
    // The list's window: only the entries around the centre mark show.
    Image& window = look::panel(pg, name + "_Window", {0.02f, 0.05f, 0.1f, 0.9f}, {0.5f, 1}, {x, -118}, {104, 150}, 12);
    window.gameObject().addComponent<RectMask>();
    Image& mark = look::panel(window.transform(), name + "_Center", {0, 0, 0, 0}, {0.5f, 0.5f}, {}, {100, 80}, 10);
    mark.outlineWidth = 2;
    mark.outlineColor = look::teal;
    RectTransform& content = UiFactory::element(window.transform(), name + "_Content", {0.5f, 1}, {0, 0}, {100, 100});
    auto& layout = content.gameObject().addComponent<LayoutGroup>();
    layout.axis = RectTransform::Axis::Vertical;
    layout.spacing = 10;
    layout.controlCrossSize = false;
    layout.paddingTop = 37;
    Button& downButton = look::button(pg, down, "\xE2\x96\xBC", look::ButtonStyle::Round, {0.5f, 1}, {x, -272}, {64, 36}, 20);
    // Keys: Q and A step the disks, E and D the tyres.
    bool disks = kind == ChooseDisksAndTyres::DiskOrTyre::Disk;
    KeyShortcuts* keys = pg.gameObject().getComponent<KeyShortcuts>();
    if (!keys) keys = &pg.gameObject().addComponent<KeyShortcuts>();
    keys->press({disks ? Key::Q : Key::E}, {}, upButton.gameObject());
    keys->press({disks ? Key::A : Key::D}, {}, downButton.gameObject());
    look::text(pg, name + "_Keys", disks ? "Q  \xC2\xB7  A" : "E  \xC2\xB7  D", 15, {0.5f, 1}, {x + 62, -78}, {60, 36},
               TextAnchor::MiddleLeft, false, look::mutedText);
    // The showcase: a frame (child 2) with the bigger picture, and the number.
    RectTransform& block = UiFactory::element(pg, name + "_Showcase", {0.5f, 1}, {x, -314}, {150, 56});
    Text& number = look::text(block.transform(), name + "_Number", "01", 30, {0, 0.5f}, {0, 0}, {60, 44},
                              TextAnchor::MiddleLeft, true, look::amber);
    Text& title = look::text(block.transform(), name + "_Name", "", 15, {0, 0}, {0, -16}, {150, 20},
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
    entry(m, Controls::WheelsPage, "WHEELS", -70, 1);
    entry(m, Controls::PaintPage, "PAINT", -144, 2);
    entry(m, Controls::TuningMarker, "ENGINE", -218, 3);
    entry(m, Controls::SuspensionPage, "SUSPENSION", -292, 4);
    entry(m, Controls::Systems, "DRIVING AIDS", -366, 5);
    look::text(m, "Customize_Main_Hint", "Changes show on the car at once and are kept", 16, {0.5f, 0}, {0, 22},
               {400, 24}, TextAnchor::MiddleCenter, false, look::mutedText);
    pages[0] = &main;

    // 1: disks and tyres, wheel size and camber.
    GameObject& wheels = page(v, "Customize_Wheels", "WHEELS");
    Transform& w = wheels.transform();
    carousel(w, "Disk_List", "DISK", ChooseDisksAndTyres::DiskOrTyre::Disk, -105, Controls::DiskUp, Controls::DiskDown);
    carousel(w, "Tyre_List", "TYRE", ChooseDisksAndTyres::DiskOrTyre::Tyre, 105, Controls::TyreUp, Controls::TyreDown);
    auto& wheelUi = wheels.addComponent<WheelCustomizerUI>();
    wheelUi.wheelSizeSlider = Ref<Slider>(sliderRow(w, "Wheel_Size_Slider", "WHEEL SIZE", -384, 1, 2));
    wheelUi.chambersSlider = Ref<Slider>(sliderRow(w, "Camber_Slider", "CAMBER", -440));
    pages[1] = &wheels;

    // 2: which parts to paint.
    GameObject& paint = page(v, "Customize_Paint", "PAINT");
    entry(paint.transform(), Controls::CarAndGlass, "BODY AND GLASS", -80, 1);
    entry(paint.transform(), Controls::TyreAndDisk, "CALIPERS AND DISKS", -154, 2);
    look::text(paint.transform(), "Customize_Paint_Hint", "Drag on a colour wheel; the slider sets the brightness", 16,
               {0.5f, 0}, {0, 22}, {410, 24}, TextAnchor::MiddleCenter, false, look::mutedText);
    pages[2] = &paint;

    // 3, 4: the colour wheels.
    GameObject& bodyGlass = page(v, "Customize_Body_Glass", "BODY AND GLASS");
    colourWheel(bodyGlass.transform(), "Body_Color_Wheel", "BODY", Enums::Colors::Body, -105, "brightness");
    colourWheel(bodyGlass.transform(), "Glass_Color_Wheel", "GLASS", Enums::Colors::Glass, 105, "see-through  \xC2\xB7  solid");
    pages[3] = &bodyGlass;
    GameObject& caliperDisk = page(v, "Customize_Caliper_Disk", "CALIPERS AND DISKS");
    colourWheel(caliperDisk.transform(), "Caliper_Color_Wheel", "CALIPERS", Enums::Colors::Caliper, -105, "brightness");
    colourWheel(caliperDisk.transform(), "Disk_Color_Wheel", "DISKS", Enums::Colors::Disk, 105, "brightness");
    pages[4] = &caliperDisk;

    // 5: the engine.
    GameObject& tech = page(v, "Customize_Engine", "ENGINE");
    auto& panel = view.addComponent<RealTimeVehicleModification>();
    panel.enginePowerSlider = Ref<Slider>(upgradeRow(tech.transform(), "Engine_Power_Slider", "ENGINE POWER", -72));
    panel.turboSlider = Ref<Slider>(upgradeRow(tech.transform(), "Turbo_Slider", "TURBO", -156));
    panel.brakesSlider = Ref<Slider>(upgradeRow(tech.transform(), "Brakes_Slider", "BRAKES", -240));
    panel.transmissionSlider = Ref<Slider>(upgradeRow(tech.transform(), "Transmission_Slider", "GEAR CHANGE", -324));
    look::text(tech.transform(), "Customize_Engine_Hint", "Each + is one step up; every drive gets it", 16,
               {0.5f, 0}, {0, 22}, {410, 24}, TextAnchor::MiddleCenter, false, look::mutedText);
    pages[5] = &tech;

    // 6: heights, wheel width and suspension stiffness.
    GameObject& susp = page(v, "Customize_Suspension", "SUSPENSION");
    panel.frontHeightSlider = Ref<Slider>(sliderRow(susp.transform(), "Front_Height_Slider", "FRONT HEIGHT", -72));
    panel.backHeightSlider = Ref<Slider>(sliderRow(susp.transform(), "Back_Height_Slider", "REAR HEIGHT", -156));
    auto& suspUi = susp.addComponent<SuspensionCustomizerUI>();
    suspUi.thicknessSlider = Ref<Slider>(sliderRow(susp.transform(), "Wheel_Width_Slider", "WHEEL WIDTH", -240));
    suspUi.suspensionSlider = Ref<Slider>(sliderRow(susp.transform(), "Stiffness_Slider", "STIFFNESS", -324));
    pages[6] = &susp;

    // 7: driving aids.
    GameObject& aids = page(v, "Customize_Systems", "DRIVING AIDS");
    panel.antiRollSlider = Ref<Slider>(sliderRow(aids.transform(), "Anti_Roll_Slider", "STABILITY", -72));
    panel.tcSlider = Ref<Slider>(sliderRow(aids.transform(), "Traction_Slider", "TRACTION CONTROL", -156));
    panel.brakeAssistSlider = Ref<Slider>(sliderRow(aids.transform(), "Brake_Assist_Slider", "BRAKE ASSIST", -240));
    panel.steeringAssistSlider = Ref<Slider>(sliderRow(aids.transform(), "Steering_Assist_Slider", "STEERING ASSIST", -324));
    pages[7] = &aids;

    for (std::size_t i = 0; i < pages.size(); ++i) panel.menus[i] = Ref<GameObject>(*pages[i]);
    return panel;
}

}  // namespace content
