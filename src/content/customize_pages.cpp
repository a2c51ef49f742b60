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

/// A labelled slider row at `y` from the page's top, its value shown at the label's right.
Slider& sliderRow(Transform& pg, const std::string& name, const std::string& label, float y, Readout readout,
                  float min = 0, float max = 1) {
    look::text(pg, name + "_Label", label, 19, {0, 1}, {28, y}, {384, 26}, TextAnchor::MiddleLeft, true, look::white);
    Slider& s = UiFactory::slider(pg, name, min, max, min);
    // Pivot in the middle, so a press on the slider's own position lands half way.
    s.rectTransform()->place({0, 1}, {0, 1}, {0.5f, 0.5f}, {28 + 192, y - 30 - 17}, {384, 34});
    Text& value = look::text(pg, name + "_Value", "", 19, {0, 1}, {28, y}, {384, 26}, TextAnchor::MiddleRight, true,
                             look::amber);
    auto& r = s.gameObject().addComponent<SliderReadout>();
    r.slider = Ref<Slider>(s);
    r.text = Ref<Text>(value);
    r.format = std::move(readout);
    return s;
}

/// An entry of a page, with its number key shown at its left and pressing it.
/// A slider row with a "+" button that raises it by a tenth (the engine's upgrades).
Slider& upgradeRow(Transform& pg, const std::string& name, const std::string& label, float y, Readout readout) {
    Slider& s = sliderRow(pg, name, label, y, std::move(readout));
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
    // The ring that shows the wheel has the focus (its keys move the pointer).
    Image& focus = look::panel(pg, name + "_Focus", {0, 0, 0, 0}, {0.5f, 1}, {x, -89}, {d + 14, d + 14}, (d + 14) * 0.5f);
    focus.outlineWidth = 3;
    focus.outlineColor = look::amber;
    focus.raycastTarget = false;
    focus.gameObject().setActive(false);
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
    picker.focusRing = Ref<GameObject>(focus.gameObject());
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
    wheelUi.wheelSizeSlider = Ref<Slider>(sliderRow(w, "Wheel_Size_Slider", "WHEEL SIZE", -384, wheelDiameter, 1, 2));
    wheelUi.chambersSlider = Ref<Slider>(sliderRow(w, "Camber_Slider", "CAMBER", -440, camberAngle));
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
    const char* wheelKeys = "Tab or d-pad: pick a wheel \xC2\xB7 arrows or left stick: move it";
    look::text(bodyGlass.transform(), "Customize_Body_Glass_Hint", wheelKeys, 14, {0.5f, 0}, {0, 18}, {420, 22},
               TextAnchor::MiddleCenter, false, look::mutedText);
    pages[3] = &bodyGlass;
    GameObject& caliperDisk = page(v, "Customize_Caliper_Disk", "CALIPERS AND DISKS");
    colourWheel(caliperDisk.transform(), "Caliper_Color_Wheel", "CALIPERS", Enums::Colors::Caliper, -105, "brightness");
    colourWheel(caliperDisk.transform(), "Disk_Color_Wheel", "DISKS", Enums::Colors::Disk, 105, "brightness");
    look::text(caliperDisk.transform(), "Customize_Caliper_Disk_Hint", wheelKeys, 14, {0.5f, 0}, {0, 18}, {420, 22},
               TextAnchor::MiddleCenter, false, look::mutedText);
    pages[4] = &caliperDisk;

    // 5: the engine.
    GameObject& tech = page(v, "Customize_Engine", "ENGINE");
    auto& panel = view.addComponent<RealTimeVehicleModification>();
    panel.enginePowerSlider = Ref<Slider>(upgradeRow(tech.transform(), "Engine_Power_Slider", "ENGINE POWER", -72, engineTorque));
    panel.turboSlider = Ref<Slider>(upgradeRow(tech.transform(), "Turbo_Slider", "TURBO", -156, turbo));
    panel.brakesSlider = Ref<Slider>(upgradeRow(tech.transform(), "Brakes_Slider", "BRAKES", -240, brakeTorque));
    panel.transmissionSlider = Ref<Slider>(upgradeRow(tech.transform(), "Transmission_Slider", "GEAR CHANGE", -324, gearChange));
    look::text(tech.transform(), "Customize_Engine_Hint", "Each + is one step up; every drive gets it", 16,
               {0.5f, 0}, {0, 22}, {410, 24}, TextAnchor::MiddleCenter, false, look::mutedText);
    pages[5] = &tech;

    // 6: heights, wheel width and suspension stiffness.
    GameObject& susp = page(v, "Customize_Suspension", "SUSPENSION");
    panel.frontHeightSlider = Ref<Slider>(sliderRow(susp.transform(), "Front_Height_Slider", "FRONT HEIGHT", -72, rideHeight(Enums::Sliders::FrontHeight)));
    panel.backHeightSlider = Ref<Slider>(sliderRow(susp.transform(), "Back_Height_Slider", "REAR HEIGHT", -156, rideHeight(Enums::Sliders::BackHeight)));
    auto& suspUi = susp.addComponent<SuspensionCustomizerUI>();
    suspUi.thicknessSlider = Ref<Slider>(sliderRow(susp.transform(), "Wheel_Width_Slider", "WHEEL WIDTH", -240, [](float v) { return percent(v + 1); }));
    suspUi.suspensionSlider = Ref<Slider>(sliderRow(susp.transform(), "Stiffness_Slider", "STIFFNESS", -324, springRate));
    pages[6] = &susp;

    // 7: driving aids.
    GameObject& aids = page(v, "Customize_Systems", "DRIVING AIDS");
    panel.antiRollSlider = Ref<Slider>(sliderRow(aids.transform(), "Anti_Roll_Slider", "STABILITY", -72, percent));
    panel.tcSlider = Ref<Slider>(sliderRow(aids.transform(), "Traction_Slider", "TRACTION CONTROL", -156, percent));
    panel.brakeAssistSlider = Ref<Slider>(sliderRow(aids.transform(), "Brake_Assist_Slider", "BRAKE ASSIST", -240, percent));
    panel.steeringAssistSlider = Ref<Slider>(sliderRow(aids.transform(), "Steering_Assist_Slider", "STEERING ASSIST", -324, percent));
    pages[7] = &aids;

    for (std::size_t i = 0; i < pages.size(); ++i) panel.menus[i] = Ref<GameObject>(*pages[i]);
    return panel;
}

}  // namespace content
