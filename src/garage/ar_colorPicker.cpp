/*
 * Turns a pointer position on a hue and saturation picture, together with a slider value, into the
 * colour of one car part. Drags, presses, keys, the stick and quick colours all end in
 * movePointerTo, which clamps and places the pointer, samples the picture and applies the result.
 * A slider move skips the sampling and applies the last sample again. Positions are held in wheel
 * units and become canvas units only at the pointer's own transform. onEnable binds the car and
 * its customizer and restores the saved state, so it has to run before a colour can reach the car.
 */
#include "garage/ar_colorPicker.h"

#include <cmath>
#include <map>
#include <numbers>

#include "garage/MainMenuManager.h"
#include "garage/VehicleCustomizer.h"
#include "platform/log.h"
#include "platform/time.h"
#include "state/CarData.h"
#include "state/GameManager.h"

using namespace engine;

// The static map keeps each picture for the rest of the program, and wheels of one size share the
// texture, so drawing into it would change them all. The map has no lock: call this from one
// thread at a time.
std::shared_ptr<Texture2D> ar_colorPicker::colorWheelPicture(int size) {
    static std::map<int, std::shared_ptr<Texture2D>> made;
    auto& slot = made[size];
    if (slot) return slot;
    auto t = std::make_shared<Texture2D>(size, size, Color32{0, 0, 0, 0});
    t->name = "Colour_Wheel";
    t->wrapMode = TextureWrapMode::Clamp;
    const float c = static_cast<float>(size) * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Measured from the pixel's middle, hence the 0.5. At size 256 (c = 128), pixel (255,
            // 128) has dx = 127.5 / 128, so r is about 0.996 and its alpha about 0.5.
            float dx = (static_cast<float>(x) + 0.5f - c) / c, dy = (static_cast<float>(y) + 0.5f - c) / c;
            float r = std::sqrt(dx * dx + dy * dy);
            if (r > 1.0f) continue;
            float hue = std::atan2(dy, dx) / (2 * std::numbers::pi_v<float>);
            // atan2 is negative for the lower half of the wheel; a quarter turn clockwise gives
            // -0.25, which becomes hue 0.75.
            if (hue < 0) hue += 1;
            Color col = Color::hsvToRgb(hue, std::min(r, 1.0f), 1.0f);
            // A soft edge one pixel wide.
            col.a = std::clamp((1.0f - r) * c, 0.0f, 1.0f);
            t->setPixel(x, y, col);
        }
    t->apply();
    slot = t;
    return t;
}

Vec2 ar_colorPicker::clampToWheel(Vec2 local, float radius) {
    float d = local.length();
    if (d <= radius || d <= 0) return local;
    // Shortens the vector without turning it: {300, 400} has length 500, so with radius 100 it
    // becomes {60, 80}.
    return local * (radius / d);
}

Color ar_colorPicker::sampleAt(const Texture2D& picture, Vec2 local, float diameter) {
    if (diameter <= 0) return Color::white();
    float rx = static_cast<float>(picture.width()) / diameter, ry = static_cast<float>(picture.height()) / diameter;
    // From the centre to the picture's lower-left corner, then to whole pixels (toward zero).
    float px = (local.x + diameter * 0.5f) * rx, py = (local.y + diameter * 0.5f) * ry;
    // With 256 pixels over a diameter of 348, the centre falls on pixel 128, and x = 174 on the
    // rim gives 256, which the clamp brings back to the last column, 255.
    int ix = std::clamp(static_cast<int>(px), 0, picture.width() - 1);
    int iy = std::clamp(static_cast<int>(py), 0, picture.height() - 1);
    Color c = picture.getPixel(ix, iy);
    // Pixels at the rim are partly transparent; that softness belongs to the picture and must not
    // reach the paint.
    c.a = 1;
    return c;
}

Color ar_colorPicker::applied(Enums::Colors part, Color sampled, float slider) {
    if (part == Enums::Colors::Glass) return {sampled.r, sampled.g, sampled.b, slider};
    float h = 0, s = 0, v = 0;
    Color::rgbToHsv(sampled, h, s, v);
    return Color::hsvToRgb(h, s, slider);
}

void ar_colorPicker::awake() {
    Selectable::awake();
    if (!texture) texture = colorWheelPicture();
    if (auto* raw = gameObject().getComponent<RawImage>()) raw->texture = texture;
    if (Slider* s = m_SliderValue.get()) {
        // At brightness 0 every hue turns black, and hue and saturation could not be read back
        // from the colour.
        s->setMinValue(0.0001f);
        s->setMaxValue(1.0f);
    }
    if (colorParts == Enums::Colors::Glass) radius = 174;
}

void ar_colorPicker::onEnable() {
    Selectable::onEnable();
    MainMenuManager* hub = MainMenuManager::running();
    vehicleCustomizer_ = Ref<VehicleCustomizer>(hub ? hub->CurrentCustomizableVehicle() : nullptr);
    car_ = Ref<CarController>(hub ? hub->Torq_CarController() : nullptr);
    auto car = GameManager::Instance().carDataHolder();
    if (!car) return;
    newColor = car->getCarSpecificColor(colorParts);
    sampled_ = newColor;
    if (Image* bg = sliderBackground.get()) bg->color = {newColor.r, newColor.g, newColor.b, 1};
    if (Slider* s = m_SliderValue.get()) {
        // The wheel can be opened repeatedly; clearing first keeps one listener per slider, but
        // also drops listeners added elsewhere.
        s->onValueChanged.removeAllListeners();
        s->onValueChanged.addListener(*this, [this](float) { applyColour(); });
    }
    placePointer(clampToWheel(car->getColorPickerPointerPosition(colorParts), radius));
    // Restoring must not notify: the listener would call applyColour, which counts as the player's
    // first change and clears untouched_.
    if (Slider* s = m_SliderValue.get()) s->setValueWithoutNotify(car->getColorPickerSliderPointerPosition(colorParts));
    if (colorParts == Enums::Colors::Disk)
        if (CarController* c = car_.get()) c->setWheelSmokeParticles(true);
    untouched_ = !car->hasColorPickerPointerPosition(colorParts);
    if (!untouched_) sample();
}

void ar_colorPicker::onDisable() {
    Selectable::onDisable();
    if (GameObject* ring = focusRing.get()) ring->setActive(false);
    if (colorParts == Enums::Colors::Disk)
        if (CarController* c = car_.get()) c->setWheelSmokeParticles(false);
    if (Slider* s = m_SliderValue.get()) s->onValueChanged.removeAllListeners();
    auto car = GameManager::Instance().carDataHolder();
    // Leaving an untouched part unsaved keeps a mere look at the page from storing a colour or
    // pointer for it.
    if (!car || untouched_) return;
    car->setCarSpecificColor(colorParts, newColor);
    car->setColorPickerPointerPosition(colorParts, pointerLocal());
    if (Slider* s = m_SliderValue.get()) car->setColorPickerSliderPointerPosition(colorParts, s->value());
}

float ar_colorPicker::displayScale() const {
    auto* rt = gameObject().getComponent<RectTransform>();
    if (!rt || radius <= 0 || rt->width() <= 0) return 1.0f;
    // A wheel drawn 522 units wide with radius 174 gives 261 / 174 = 1.5. The result is above zero
    // in every case, so callers may divide by it.
    return rt->width() * 0.5f / radius;
}

Vec2 ar_colorPicker::pointerLocal() const {
    if (GameObject* p = pointer.get())
        if (auto* rt = p->getComponent<RectTransform>()) return rt->anchoredPosition() * (1.0f / displayScale());
    return {};
}

void ar_colorPicker::placePointer(Vec2 local) {
    GameObject* p = pointer.get();
    if (!p) return;
    Vec2 at = local * displayScale();
    if (auto* rt = p->getComponent<RectTransform>()) rt->setAnchoredPosition(at);
    else p->transform().setLocalPosition({at.x, at.y, 0});
}

Vec2 ar_colorPicker::screenToLocal(Vec2 screen) const {
    auto* rt = gameObject().getComponent<RectTransform>();
    if (!rt) return {};
    auto corners = rt->worldCorners();  // bottom left, top left, top right, bottom right
    Vec2 centre = (corners[0] + corners[2]) * 0.5f;
    float w = rt->width(), h = rt->height();
    // Screen units per canvas unit, taken from the rectangle's edges, so the wheel must not be
    // rotated. If 348 canvas units span 696 on screen, sx is 2, and a press 100 right of the
    // centre lies at 50 before the display scale is divided out.
    float sx = w > 0 ? (corners[3].x - corners[0].x) / w : 1.0f;
    float sy = h > 0 ? (corners[1].y - corners[0].y) / h : 1.0f;
    float k = displayScale();
    return {sx != 0 ? (screen.x - centre.x) / sx / k : 0, sy != 0 ? (screen.y - centre.y) / sy / k : 0};
}

void ar_colorPicker::onDrag(PointerEventData& e) { movePointerTo(screenToLocal(e.position)); }
void ar_colorPicker::onPointerDown(PointerEventData& e) {
    Selectable::onPointerDown(e);
    // Enter or the A button on the focused wheel is no touch at its centre.
    if (e.pointerId != Ui::submitPointerId) movePointerTo(screenToLocal(e.position));
}

ar_colorPicker* ar_colorPicker::focusedWheel() {
    auto* wheel = dynamic_cast<ar_colorPicker*>(Ui::focused());
    return wheel && wheel->isInteractableNow() ? wheel : nullptr;
}

void ar_colorPicker::steerPointer(Vec2 direction, float seconds) {
    // Keys and stick add up and diagonals are longer than 1, so only the excess is cut; a
    // half-tilted stick keeps half speed. At radius 174 full speed is 139.2 units per second, or
    // 2.32 in a frame of 1/60 s.
    if (float len = direction.length(); len > 1.0f) direction = direction * (1.0f / len);
    movePointerTo(pointerLocal() + direction * (radius * kPointerSpeed * seconds));
}

void ar_colorPicker::update() {
    Selectable::update();
    const bool focused = focusedWheel() == this;
    if (GameObject* ring = focusRing.get(); ring && ring->activeSelf() != focused) ring->setActive(focused);
    if (!focused) return;
    Vec2 d{};
    if (Input::getKey(Key::Left)) d.x -= 1;
    if (Input::getKey(Key::Right)) d.x += 1;
    if (Input::getKey(Key::Up)) d.y += 1;
    if (Input::getKey(Key::Down)) d.y -= 1;
    // The stick's rest is not a move: a small dead zone.
    Vec2 stick{Input::getGamepadAxis(GamepadAxis::LeftX), -Input::getGamepadAxis(GamepadAxis::LeftY)};
    if (stick.length() > 0.2f) d = d + stick;
    // Unscaled time keeps the pointer moving when the game's time is slowed or stopped.
    if (d.x != 0 || d.y != 0) steerPointer(d, Time::unscaledDeltaTime());
}

void ar_colorPicker::movePointerTo(Vec2 local) {
    placePointer(clampToWheel(local, radius));
    sample();
}

void ar_colorPicker::sample() {
    if (!texture) return;
    sampled_ = sampleAt(*texture, pointerLocal(), radius * 2);
    applyColour();
}

void ar_colorPicker::applyColour() {
    // When the slider moves first, sampled_ still holds the car's own colour from onEnable, so its
    // hue and saturation are kept and only brightness, or alpha for glass, changes.
    untouched_ = false;
    if (CarController* c = car_.get()) {
        // The car stands still while it is painted.
        c->engineRunning = false;
        c->canControl = false;
    }
    float slider = m_SliderValue.get() ? m_SliderValue.get()->value() : 1.0f;
    newColor = applied(colorParts, sampled_, slider);
    if (VehicleCustomizer* v = vehicleCustomizer_.get()) v->setColorByType(colorParts, newColor);
    auto car = GameManager::Instance().carDataHolder();
    if (car) {
        car->setColorPickerPointerPosition(colorParts, pointerLocal());
        car->setColorPickerSliderPointerPosition(colorParts, slider);
    }
    if (Image* bg = sliderBackground.get()) bg->color = {newColor.r, newColor.g, newColor.b, 1};
}

// The inverse of the picture's layout: pure red with radius 174 lands at {168.78, 0}, and white,
// grey and black, having no saturation, land at the centre.
Vec2 ar_colorPicker::pointerFor(Color c, float radius) {
    float h = 0, s = 0, v = 0;
    Color::rgbToHsv(c, h, s, v);
    float a = h * 2 * std::numbers::pi_v<float>;
    // A little inside the rim, so the sampled pixel is the wheel's and not its soft edge.
    float r = s * radius * 0.97f;
    return {std::cos(a) * r, std::sin(a) * r};
}

void ar_colorPicker::pickColour(Color c) {
    float h = 0, s = 0, v = 0;
    Color::rgbToHsv(c, h, s, v);
    // The slider goes first because movePointerTo ends in applyColour, which reads it. Staying
    // silent avoids painting the car for a moment with the old sample at the new brightness. Black
    // is raised to the slider's minimum.
    if (Slider* slider = m_SliderValue.get())
        slider->setValueWithoutNotify(colorParts == Enums::Colors::Glass ? c.a : std::max(v, 0.0001f));
    movePointerTo(pointerFor(c, radius));
}
