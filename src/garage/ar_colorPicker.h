// A colour wheel of the paint pages: a picture with hue around the centre and saturation
// outwards, a pointer the player drags over it and a slider for brightness (for glass: for how
// see-through it is). The garage car is repainted while the pointer moves; the pointer and
// slider are stored at every change, the colour when the wheel closes.
#pragma once

#include <memory>

#include "platform/input.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "state/Enums.h"

class VehicleCustomizer;
class ColorPickerHolder;

/// The wheel is also a control of its own: the d-pad or Tab focuses it like a button, and
/// while it has the focus the arrow keys and the left stick move its pointer (kPointerSpeed).
class ar_colorPicker : public engine::Selectable, public engine::IDragHandler {
public:
    /// How fast the keys and the stick move the pointer: wheel radii per second at full tilt.
    static constexpr float kPointerSpeed = 0.8f;
    Enums::Colors colorParts = Enums::Colors::Body;
    /// The draggable marker; its local position is relative to the wheel's centre.
    engine::Ref<engine::GameObject> pointer;
    /// Brightness, or transparency for glass: 0.0001 .. 1.
    engine::Ref<engine::Slider> m_SliderValue;
    /// Shows the chosen colour at full opacity; may be empty.
    engine::Ref<engine::Image> sliderBackground;
    /// How far the pointer may go from the centre, in wheel units: the stored pointer
    /// positions use this scale whatever size the wheel is drawn at.
    float radius = 174;
    std::shared_ptr<engine::Texture2D> texture;
    engine::Color newColor{1, 1, 1, 1};
    /// Shown while the wheel has the focus; may be empty.
    engine::Ref<engine::GameObject> focusRing;

    /// The wheel's picture, `size` pixels square: hue around (red at the right, turning
    /// anticlockwise), saturation from 0 at the centre to 1 at the rim, full brightness, and
    /// transparent outside the circle. Made once per size.
    static std::shared_ptr<engine::Texture2D> colorWheelPicture(int size = 256);
    /// A pointer position clamped onto the wheel: inside it stays, outside it goes back onto
    /// the rim along its direction.
    static engine::Vec2 clampToWheel(engine::Vec2 local, float radius);
    /// The colour of the picture under a pointer at `local` (canvas units from the centre) on
    /// a wheel drawn `diameter` units across.
    static engine::Color sampleAt(const engine::Texture2D& picture, engine::Vec2 local, float diameter);
    /// The colour applied for a sampled colour and a slider value: brightness replaced by the
    /// slider (opaque), or for glass the slider as the alpha.
    static engine::Color applied(Enums::Colors part, engine::Color sampled, float slider);

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDrag(engine::PointerEventData& e) override;
    void onPointerDown(engine::PointerEventData& e) override;
    /// The keys and the stick while focused.
    void update() override;

    /// The colour wheel that has the focus now (its keys are not the camera's), or nullptr.
    static ar_colorPicker* focusedWheel();
    /// Moves the pointer along `direction` (x right, y up; length up to 1) for `seconds` at
    /// kPointerSpeed, and applies the colour under it.
    void steerPointer(engine::Vec2 direction, float seconds);

    /// Puts the pointer where the wheel shows `c`'s hue and saturation and the slider at its
    /// brightness (for glass: at its alpha), and applies it (the quick colours under a wheel).
    void pickColour(engine::Color c);
    /// Where on the wheel (wheel units from the centre) a hue and saturation lie.
    static engine::Vec2 pointerFor(engine::Color c, float radius);
    /// Moves the pointer to `local` (clamped) and applies the colour under it.
    void movePointerTo(engine::Vec2 local);

private:
    engine::Ref<engine::CarController> car_;
    engine::Ref<VehicleCustomizer> vehicleCustomizer_;
    engine::Color sampled_{1, 1, 1, 1};
    /// Opened on a part the player never painted: it keeps the car's own colour (which the
    /// wheel may not hold, such as dark glass) until the pointer or the slider first moves.
    bool untouched_ = false;
    void sample();
    void applyColour();
    engine::Vec2 pointerLocal() const;
    /// Canvas units per wheel unit (the drawn wheel's half width over radius).
    float displayScale() const;
    void placePointer(engine::Vec2 local);
    engine::Vec2 screenToLocal(engine::Vec2 screen) const;
};

/// The vehicle package's own customisation panel with its four UI steps switched off, so it
/// never checks, opens or closes anything of the garage's.
class Torq_CustomizerOverrided : public engine::CustomizerPanel {
public:
    void checkButtons() override {}
    void toggleCustomizationMode(bool) override {}
    void closeAllMenus() override {}
    void openMenu(int) override {}
};
