// The drive scene "game": the drive controller and the world loader, the following camera,
// and the HUD with its pause menu, ready count and loading screen.
//
// HUD, on the canvas "GameUI" (1280 x 720 reference):
//   top left      money
//   top right     "Refresh" (reset), "SlowMo", "Switch Camera", "Pause"
//   left          "DriftMode" and "FrontLights" with their state
//   bottom centre speedometer (speed, unit) under the tachometer arc and its needle
//   bottom        the control-type panel: gas, brake and handbrake on the right; steering on
//                 the left (buttons, a tilt hint, or a steering wheel)
//   contracts     free drive: the board's pages and the running contract (contracts_content.cpp)
//   pause menu    "ContinueButton", "RestartButton", "BackToGarage"; steering "LR",
//                 "Gyroscope", "Wheel"
// Keys: W/S or arrows drive, A/D steer, Space handbrake, Esc pause (Esc again continues,
// Backspace goes to the garage), C camera, L lights, R reset, F drift, T slow motion.
// Gamepad: triggers and stick drive, A handbrake, Start pause (B or Start continues; the d-pad
// and A use the pause menu), Y camera, d-pad up lights, down reset, left drift, right slow
// motion.
//
// Sections: HUD behaviours | HUD pieces | HUD | scene
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "content/car_sounds.h"
#include "content/contracts_content.h"
#include "content/drive_content.h"
#include "content/drive_parts.h"
#include "content/free_worlds.h"
#include "content/menu_look.h"
#include "content/settings_panels.h"
#include "controls/ClickableItem.h"
#include "controls/Controls.h"
#include "controls/InputManager.h"
#include "controls/KeyShortcuts.h"
#include "controls/MobileController.h"
#include "content/pursuit_content.h"
#include "drive/GameScript.h"
#include "garage/MainMenuManager.h"
#include "garage/VehicleCustomizer.h"
#include "hud/CountDownTimer.h"
#include "hud/GameMenuManager.h"
#include "hud/ReadyPanelScript.h"
#include "hud/TimerUI.h"
#include "loading/AdditiveSceneManager.h"
#include "menus/SettingsPanelScript.h"
#include "platform/engine.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "pursuit/PolicePursuitManager.h"
#include "pursuit/PursuitLevelData.h"
#include "state/GameManager.h"
#include "state/PlayerModel.h"

namespace content::drive {

using namespace engine;
namespace look = content::look;

namespace {

// ---- HUD behaviours ----------------------------------------------------------------------------------

/// Lights the tachometer's arc up to the needle: teal, then amber, red near the limit.
class RevBar : public Component {
public:
    std::vector<Ref<Image>> dots;
    void lateUpdate() override {
        GameMenuManager* menu = GameMenuManager::instance();
        if (!menu) return;
        int lit = VehiclePackage::activePlayerVehicle() ? menu->arrayIndex : -1;
        int n = static_cast<int>(dots.size());
        for (int i = 0; i < n; ++i) {
            Image* d = dots[static_cast<std::size_t>(i)].get();
            if (!d) continue;
            float f = static_cast<float>(i) / static_cast<float>(n - 1);
            Color on = f < 0.6f ? look::teal : f < 0.85f ? look::amber : Color{1.0f, 0.22f, 0.18f, 1};
            d->color = i <= lit ? on : Color{1, 1, 1, 0.16f};
        }
    }
};

/// Turns the steering wheel's picture with the wheel's input.
class SteeringWheelLook : public Component {
public:
    Ref<OnScreenSteeringWheel> wheel;
    Ref<GameObject> picture;
    void lateUpdate() override {
        if (OnScreenSteeringWheel* w = wheel.get())
            if (GameObject* p = picture.get()) p->transform().setLocalEulerAngles({0, 0, -w->angle()});
    }
};

/// While the game runs slowed: the slow-motion button's label turns amber, an amber tint lies
/// over the screen and a "SLOW-MO" badge shows at the top.
class SlowMotionLook : public Component {
public:
    Ref<Text> label;
    Ref<GameObject> tint;
    Ref<GameObject> badge;
    void lateUpdate() override {
        const float s = Time::timeScale();
        const bool slowed = s > 0 && s < 1;
        if (Text* t = label.get()) t->color = slowed ? look::amber : look::white;
        for (const Ref<GameObject>& g : {tint, badge})
            if (GameObject* o = g.get(); o && o->activeSelf() != slowed) o->setActive(slowed);
    }
};

/// Keeps the key hint clear of the left column of buttons (DRIFT, LIGHTS, 172 units from the
/// left edge) and the same margin on the right: as wide as built where the screen has room,
/// narrower, its text smaller, on a 4:3 tablet's canvas (1150 units wide).
class FitBetweenSideButtons : public look::FitToParent {
public:
    static constexpr float kSideMargin = 190;
    float widest = 900;
    Ref<RectTransform> text;

protected:
    void place(RectTransform& rt, const RectTransform& area) override {
        const float w = std::max(0.0f, std::min(widest, area.width() - 2 * kSideMargin));
        if (rt.width() == w) return;
        rt.setSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, w);
        if (RectTransform* t = text.get()) t->setSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, w);
    }
};

/// A hint that stays for `showSeconds` of real time once the car is placed, then fades. It
/// comes back once, for the same time, when the driving panel returns from the first pause.
class FadingHint : public Component {
public:
    Ref<Text> text;
    Ref<Image> back;
    float showSeconds = 9.0f;
    float fadeSeconds = 1.5f;
    void onEnable() override {
        // The driving panel hides under the pause; its return after the hint has gone is the
        // first pause's end.
        if (!shownAgain_ && elapsed_ >= showSeconds + fadeSeconds) {
            shownAgain_ = true;
            elapsed_ = 0;
        }
    }
    void update() override {
        Text* t = text.get();
        if (!t) return;
        if (!GameManager::Instance().torq_CarController) return;
        elapsed_ += Time::unscaledDeltaTime();
        float a = 1.0f - mathf::clamp01((elapsed_ - showSeconds) / fadeSeconds);
        t->color.a = 0.9f * a;
        if (Image* b = back.get()) b->color.a = 0.62f * a;
    }

private:
    float elapsed_ = 0;
    bool shownAgain_ = false;
};

/// The gamepad rumbles when the player's car hits something: harder the more the hit changes
/// the car's speed; a touch or the wheels' rolling never does.
class HitRumble : public Component {
public:
    static constexpr float minSpeedChange = 1.5f;   ///< m/s a hit must take from the car
    static constexpr float fullSpeedChange = 10.0f;  ///< m/s for a full rumble
    void onCollisionEnter(const Collision& c) override {
        const Rigidbody* body = gameObject().getComponent<Rigidbody>();
        if (!body) return;
        const float speedChange = hitSpeedChange(*body, c);
        if (!(speedChange >= minSpeedChange)) return;
        const float strength = mathf::clamp(speedChange / fullSpeedChange, 0.25f, 1.0f);
        Input::rumble(strength, 0.08f + 0.22f * strength);
    }
};

// ---- HUD pieces -----------------------------------------------------------------------------------------

/// A HUD button: the look's button with its ClickableItem, kept out of the gamepad's focus
/// (the d-pad and A drive the car while the HUD is up).
Button& hudButton(Transform& parent, const std::string& name, const std::string& label, Vec2 anchor, Vec2 position,
                  Vec2 size, int fontSize = 18, look::ButtonStyle style = look::ButtonStyle::Secondary) {
    Button& b = look::button(parent, name, label, style, anchor, position, size, fontSize);
    b.navigable = false;
    return b;
}

/// An on-screen pedal or steering button of the vehicle package.
OnScreenControl& pedal(Transform& parent, const std::string& name, const std::string& label, OnScreenRole role,
                       Vec2 anchor, Vec2 position, Vec2 size, Color color) {
    Image& img = look::panel(parent, name, color, anchor, position, size, 18, true);
    img.outlineWidth = 2;
    img.outlineColor = {1, 1, 1, 0.35f};
    img.bottomTint = {0.7f, 0.7f, 0.75f, 1};
    look::text(img.transform(), name + "_Label", label, size.x > 110 ? 22 : 18, {0.5f, 0.5f}, {}, size,
               TextAnchor::MiddleCenter, true, {1, 1, 1, 0.92f})
        .raycastTarget = false;
    return img.gameObject().addComponent<OnScreenControl>(role);
}

/// One control-type panel: gas and brake on the right, the steering of its type on the left.
GameObject& controlPanel(Transform& parent, const std::string& name, Enums::ControlType type) {
    RectTransform& panel = UiFactory::element(parent, name, {0.5f, 0.5f});
    panel.stretch(0);
    Transform& p = panel.transform();
    auto& mobile = panel.gameObject().addComponent<MobileController>();
    OnScreenControl& gas =
        pedal(p, "Gas", "GAS", OnScreenRole::Gas, {1, 0}, {-34, 34}, {124, 190}, {0.10f, 0.55f, 0.35f, 0.82f});
    OnScreenControl& brake =
        pedal(p, "Brake", "BRAKE", OnScreenRole::Brake, {1, 0}, {-176, 34}, {118, 130}, {0.62f, 0.14f, 0.12f, 0.82f});
    mobile.gas = Ref<OnScreenControl>(gas);
    mobile.brake = Ref<OnScreenControl>(brake);
    switch (type) {
        case Enums::ControlType::LR:
            pedal(p, "SteerLeft", "\xE2\x97\x80", OnScreenRole::SteerLeft, {0, 0}, {34, 34}, {130, 130},
                  {0.05f, 0.12f, 0.20f, 0.78f});
            pedal(p, "SteerRight", "\xE2\x96\xB6", OnScreenRole::SteerRight, {0, 0}, {180, 34}, {130, 130},
                  {0.05f, 0.12f, 0.20f, 0.78f});
            break;
        case Enums::ControlType::Gyro: {
            Image& hint = look::panel(p, "Tilt_Hint", {0.05f, 0.12f, 0.20f, 0.7f}, {0, 0}, {34, 34}, {276, 80}, 18);
            hint.outlineWidth = 1.5f;
            hint.outlineColor = {look::teal.r, look::teal.g, look::teal.b, 0.5f};
            look::text(hint.transform(), "Tilt_Text", "TILT TO STEER", 22, {0.5f, 0.5f}, {}, {276, 80},
                       TextAnchor::MiddleCenter, true, look::teal);
            break;
        }
        case Enums::ControlType::Wheel: {
            RectTransform& area = UiFactory::element(p, "Steering_Wheel", {0, 0}, {34, 24}, {230, 230});
            Image& hit = UiFactory::panel(area.transform(), "Steering_Wheel_Area", {1, 1, 1, 0.01f});
            hit.rectTransform()->stretch(0);
            hit.cornerRadius = 115;
            auto& wheel = area.gameObject().addComponent<OnScreenSteeringWheel>();
            wheel.maximumSteeringAngle = 180;
            wheel.dragPixelsForFullLock = 160;
            // The picture: a round rim and hub, which look the same at any angle and so stay
            // upright (a turned panel loses its rounding), and the spokes with the amber top
            // mark between them, turned by SteeringWheelLook.
            Image& rim = look::panel(area.transform(), "Rim", {0.05f, 0.07f, 0.1f, 0.55f}, {0.5f, 0.5f}, {}, {220, 220}, 110);
            rim.outlineWidth = 16;
            rim.outlineColor = {0.85f, 0.88f, 0.92f, 0.92f};
            RectTransform& pic = UiFactory::element(area.transform(), "Steering_Wheel_Picture", {0.5f, 0.5f}, {}, {220, 220});
            for (float a : {90.0f, 180.0f, 270.0f}) {
                Image& spoke = look::panel(pic.transform(), "Spoke", {0.8f, 0.83f, 0.88f, 0.9f}, {0.5f, 0.5f}, {}, {14, 100}, 0);
                spoke.rectTransform()->setPivot({0.5f, 0.0f});
                spoke.transform().setLocalEulerAngles({0, 0, a});
            }
            look::panel(pic.transform(), "Top_Mark", look::amber, {0.5f, 1}, {0, -1}, {16, 17}, 0);
            look::panel(area.transform(), "Hub", look::amber, {0.5f, 0.5f}, {}, {48, 48}, 24);
            auto& lookC = area.gameObject().addComponent<SteeringWheelLook>();
            lookC.wheel = Ref<OnScreenSteeringWheel>(wheel);
            lookC.picture = Ref<GameObject>(pic.gameObject());
            break;
        }
    }
    panel.gameObject().setActive(false);
    return panel.gameObject();
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// ---- HUD --------------------------------------------------------------------------------------------------

struct Hud {
    GameMenuManager* menu = nullptr;
    GameObject* root = nullptr;
    Slider* loaderBar = nullptr;
    Text* loaderMessage = nullptr;
    GameObject* timer = nullptr;
    Slider* health = nullptr;
    Text* healthText = nullptr;
    GameObject* winPopup = nullptr;
    GameObject* losePopup = nullptr;
};

/// The money panel, top left.
void buildMoneyPanel(Transform& u, GameMenuManager& menu) {
    Image& money = look::panel(u, "Money_Panel", look::card, {0, 1}, {24, -24}, {250, 72}, 16);
    money.outlineWidth = 1.5f;
    money.outlineColor = {look::amber.r, look::amber.g, look::amber.b, 0.45f};
    look::text(money.transform(), "Money_Label", "MONEY", 14, {0, 1}, {18, -8}, {200, 20}, TextAnchor::MiddleLeft, true,
               look::amber);
    menu.moneyText = Ref<Text>(look::text(money.transform(), "Money_Text", "", 28, {0, 1}, {18, -28}, {220, 36},
                                          TextAnchor::MiddleLeft, true));
    menu.moneyPanel = Ref<GameObject>(money.gameObject());
}

/// The drive buttons the key shortcuts also press.
struct DriveButtons {
    Button* camera = nullptr;
    Button* slow = nullptr;
    Button* reset = nullptr;
    Button* drift = nullptr;
    Button* lights = nullptr;
};

/// Pause, camera, slow motion and reset top right; drift and lights on the left, each with
/// its state.
DriveButtons buildDriveButtons(Transform& u, GameMenuManager& menu) {
    // Every button is at least 68 units tall: 7 mm under a finger on a 6.4-inch 2340x1080 phone.
    hudButton(u, Controls::Pause, "II", {1, 1}, {-24, -24}, {68, 68}, 24, look::ButtonStyle::Round);
    // The labels leave a margin inside their buttons at every screen size.
    Button& camera = hudButton(u, Controls::SwitchCamera, "CAMERA", {1, 1}, {-104, -26}, {116, 68}, 15);
    Button& slow = hudButton(u, Controls::SlowMo, "SLOW-MO", {1, 1}, {-232, -26}, {116, 68}, 15);
    auto& slowLook = slow.gameObject().addComponent<SlowMotionLook>();
    if (Transform* label = slow.transform().find("Text")) slowLook.label = Ref<Text>(label->gameObject().getComponent<Text>());
    Button& reset = hudButton(u, Controls::Refresh, "RESET", {1, 1}, {-360, -26}, {116, 68}, 15);

    // The slowed screen: a light amber tint under the controls and a badge top centre.
    Image& tint = look::panel(u, "SlowMo_Tint", {look::amber.r, look::amber.g, look::amber.b, 0.16f}, {0.5f, 0.5f}, {},
                              {1280, 720}, 0);
    tint.rectTransform()->stretch(0);
    tint.raycastTarget = false;
    tint.transform().setSiblingIndex(0);
    tint.gameObject().setActive(false);
    Image& badge = look::panel(u, "SlowMo_Badge", {0.10f, 0.07f, 0.02f, 0.80f}, {0.5f, 1}, {0, -24}, {200, 44}, 22);
    badge.outlineWidth = 2.0f;
    badge.outlineColor = look::amber;
    badge.raycastTarget = false;
    Text& badgeText = look::text(badge.transform(), "SlowMo_Badge_Text", "SLOW-MO", 22, {0.5f, 0.5f}, {}, {200, 44},
                                 TextAnchor::MiddleCenter, true, look::amber);
    badgeText.raycastTarget = false;
    badge.gameObject().setActive(false);
    slowLook.tint = Ref<GameObject>(tint.gameObject());
    slowLook.badge = Ref<GameObject>(badge.gameObject());
    menu.refresh = Ref<GameObject>(reset.gameObject());

    Button& drift = hudButton(u, Controls::DriftMode, "DRIFT", {0, 1}, {24, -120}, {150, 68});
    Text& driftState = look::text(drift.transform(), "Drift_State", "OFF", 16, {1, 0.5f}, {-12, 0}, {50, 30},
                                  TextAnchor::MiddleRight, true, Color(GameMenuManager::driftOffColor));
    driftState.raycastTarget = false;
    if (Transform* label = drift.transform().find("Text")) label->gameObject().getComponent<RectTransform>()->setAnchoredPosition({-22, 0});
    menu.driftOnOff = Ref<Text>(driftState);
    Button& lights = hudButton(u, Controls::FrontLights, "LIGHTS", {0, 1}, {24, -198}, {150, 68});
    Text& lightState = look::text(lights.transform(), "Lights_State", "Off", 16, {1, 0.5f}, {-12, 0}, {50, 30},
                                  TextAnchor::MiddleRight, true, look::mutedText);
    lightState.raycastTarget = false;
    if (Transform* label = lights.transform().find("Text")) label->gameObject().getComponent<RectTransform>()->setAnchoredPosition({-22, 0});
    menu.lightsOnOff = Ref<Text>(lightState);
    return {&camera, &slow, &reset, &drift, &lights};
}

/// The speedometer and the tachometer (its needle runs on a Bezier path), bottom centre.
void buildSpeedometer(Transform& u, GameMenuManager& menu) {
    Image& dial = look::panel(u, "Speedometer", {0.02f, 0.05f, 0.10f, 0.72f}, {0.5f, 0}, {0, 18}, {300, 168}, 26);
    dial.outlineWidth = 1.5f;
    dial.outlineColor = {look::teal.r, look::teal.g, look::teal.b, 0.35f};
    Transform& d = dial.transform();
    RectTransform& tacho = UiFactory::element(d, "Tachometer", {0.5f, 0}, {0, 0}, {300, 168});
    Transform& t = tacho.transform();
    auto point = [&](const char* name, Vec2 at) {
        RectTransform& pt = UiFactory::element(t, name, {0.5f, 0.5f}, at, {2, 2});
        // The menu reads the points' local positions when it wakes, before the first layout.
        pt.applyLayout();
        return Ref<GameObject>(pt.gameObject());
    };
    // The path: a quadratic Bezier curve from the lower left over the top to the lower right.
    const Vec2 p0{-118, -30}, p1{0, 120}, p2{118, -30};
    menu.point0 = point("Tacho_Point0", p0);
    menu.point1 = point("Tacho_Point1", p1);
    menu.point2 = point("Tacho_Point2", p2);
    auto& rev = tacho.gameObject().addComponent<RevBar>();
    for (int i = 1; i <= 25; ++i) {
        float s = static_cast<float>(i) / 25.0f, k = 1 - s;
        Vec2 at = p0 * (k * k) + p1 * (2 * k * s) + p2 * (s * s);
        Image& dot = look::panel(t, "Tacho_Dot", {1, 1, 1, 0.16f}, {0.5f, 0.5f}, at, {9, 9}, 4.5f);
        rev.dots.push_back(Ref<Image>(dot));
    }
    Image& needle = look::panel(t, "Tacho_Needle", {1, 1, 1, 1}, {0.5f, 0.5f}, p0, {8, 26}, 3);
    needle.outlineWidth = 1.5f;
    needle.outlineColor = look::amber;
    menu.arrow = Ref<GameObject>(needle.gameObject());
    look::text(t, "Tacho_Label", "RPM", 11, {0.5f, 0.5f}, {0, 27}, {80, 16}, TextAnchor::MiddleCenter, true, look::mutedText);
    menu.speedometer =
        Ref<Text>(look::text(d, "Speed_Text", "0", 56, {0.5f, 0}, {0, 44}, {220, 64}, TextAnchor::MiddleCenter, true));
    menu.kmOrMiPerhour = Ref<Text>(
        look::text(d, "Speed_Unit", "Km/h", 18, {0.5f, 0}, {0, 18}, {120, 26}, TextAnchor::MiddleCenter, true, look::teal));
}

/// The three control-type panels, and a handbrake for all of them.
void buildControlPanels(Transform& u, GameMenuManager& menu) {
    menu.controlTypeMenus[0] = Ref<GameObject>(controlPanel(u, "Controls_LR", Enums::ControlType::LR));
    menu.controlTypeMenus[1] = Ref<GameObject>(controlPanel(u, "Controls_Tilt", Enums::ControlType::Gyro));
    menu.controlTypeMenus[2] = Ref<GameObject>(controlPanel(u, "Controls_Wheel", Enums::ControlType::Wheel));
    pedal(u, "Handbrake", "HAND\nBRAKE", OnScreenRole::Handbrake, {1, 0}, {-176, 176}, {118, 68},
          {0.25f, 0.22f, 0.30f, 0.82f});
}

/// A short key guide while the drive starts.
void buildKeyHint(Transform& u) {
    // In a pursuit the level display takes the top centre; the hint goes under it.
    const float hintY = GameManager::Instance().gameType == Enums::GameType::Pursuit ? -150.0f : -100.0f;
    Image& hintBack = look::panel(u, "Key_Hint", {0.02f, 0.05f, 0.10f, 0.62f}, {0.5f, 1}, {0, hintY}, {900, 34}, 17);
    hintBack.raycastTarget = false;
    GameObject& hintRoot = hintBack.gameObject();
    Text& hint = look::text(hintRoot.transform(), "Key_Hint_Text",
                            "W/S drive  \xC2\xB7  A/D steer  \xC2\xB7  Space handbrake  \xC2\xB7  F drift  \xC2\xB7  "
                            "T slow-mo  \xC2\xB7  C camera  \xC2\xB7  L lights  \xC2\xB7  R reset  \xC2\xB7  Esc pause",
                            15, {0.5f, 0.5f}, {}, {900, 34}, TextAnchor::MiddleCenter, false, look::white);
    hint.raycastTarget = false;
    // One line, its size fitted to the width it is given.
    hint.horizontalOverflow = TextOverflow::Overflow;
    hint.bestFit = true;
    hint.minSize = 11;
    hintRoot.addComponent<FitBetweenSideButtons>().text = Ref<RectTransform>(*hint.rectTransform());
    auto& fading = hintRoot.addComponent<FadingHint>();
    fading.text = Ref<Text>(hint);
    fading.back = Ref<Image>(hintBack);
}

/// The keyboard and gamepad press the drive buttons too.
void addDriveKeys(GameObject& ui, const DriveButtons& b) {
    auto& keys = addDrivePauseKeys(ui);
    keys.press({Key::C}, {GamepadButton::Y}, b.camera->gameObject())
        .press({Key::L}, {GamepadButton::DPadUp}, b.lights->gameObject())
        .press({Key::R}, {GamepadButton::DPadDown}, b.reset->gameObject())
        .press({Key::F}, {GamepadButton::DPadLeft}, b.drift->gameObject())
        .press({Key::T}, {GamepadButton::DPadRight}, b.slow->gameObject());
}

/// The ready count of the free drives.
void buildReadyCount(Transform& root, Enums::GameType type) {
    if (type == Enums::GameType::Local || type == Enums::GameType::Traffic) {
        RectTransform& ready = UiFactory::element(root, "ReadyPanel", {0.5f, 0.5f}, {0, 90}, {600, 140});
        Text& readyText = look::text(ready.transform(), "Ready_Text", "", 96, {0.5f, 0.5f}, {}, {600, 140},
                                     TextAnchor::MiddleCenter, true, look::amber);
        readyText.outlineWidth = 3;
        readyText.outlineColor = {0.02f, 0.04f, 0.08f, 0.9f};
        readyText.raycastTarget = false;
        ready.gameObject().addComponent<ReadyPanelScript>().mainText = Ref<Text>(readyText);
    }
}

/// An online race with no room service to find an opponent: after a short search the notice
/// says so, gives the entry fee back at once, and returns to the garage (by its button, or by
/// itself after a few seconds).
class NoOpponentNotice : public Component {
public:
    Ref<GameObject> notice;
    float searchSeconds = 2.5f;   ///< real time before the notice shows
    float returnSeconds = 6.0f;   ///< real time the notice shows before the garage loads
    void start() override { startSequence(run()); }
    void update() override {
        if (!leaving_ && shown_ && InputManager::getSingleTouchBool("Online_Back_To_Garage")) leave();
    }

private:
    bool shown_ = false, leaving_ = false;
    Sequence run() {
        co_await waitRealSeconds(searchSeconds);
        GameManager& state = GameManager::Instance();
        if (state.onlineEntryFeePaid > 0) PlayerModel::instance().earnCurrency(state.onlineEntryFeePaid, Enums::Currency::Money);
        state.onlineEntryFeePaid = 0;
        // The notice takes the place of the loading screen that stood while the search ran.
        if (GameMenuManager* menu = GameMenuManager::instance()) menu->setLoader(false);
        if (GameObject* n = notice.get()) n->setActive(true);
        shown_ = true;
        co_await waitRealSeconds(returnSeconds);
        leave();
    }
    void leave() {
        if (leaving_) return;
        leaving_ = true;
        look::click();
        if (GameMenuManager* menu = GameMenuManager::instance()) menu->Garage();
        else SceneManager::loadSceneAsync("Garage");
    }
};

/// The notice of an online race that found no opponent, over everything.
void buildOnlineNotice() {
    Canvas& canvas = look::canvas("Online_Notice_UI", 80);
    Image& dim = look::panel(canvas.transform(), "No_Opponent", {0.01f, 0.03f, 0.06f, 0.97f}, {0.5f, 0.5f}, {}, {1280, 720}, 0,
                             true);
    dim.rectTransform()->stretch(0);
    Image& cardImage = look::panel(dim.transform(), "No_Opponent_Card", look::card, {0.5f, 0.5f}, {}, {640, 340}, 24);
    cardImage.outlineWidth = 1.5f;
    cardImage.outlineColor = {look::amber.r, look::amber.g, look::amber.b, 0.5f};
    Transform& c = cardImage.transform();
    look::text(c, "No_Opponent_Title", "NO OPPONENT FOUND", 36, {0.5f, 1}, {0, -34}, {580, 50}, TextAnchor::MiddleCenter, true);
    look::text(c, "No_Opponent_Text", "Nobody is online to race right now.\nYour entry fee has been given back.", 22,
               {0.5f, 1}, {0, -100}, {580, 70}, TextAnchor::MiddleCenter, false, look::mutedText);
    Button& back = look::button(c, "Online_Back_To_Garage", "BACK TO GARAGE", look::ButtonStyle::Primary, {0.5f, 0}, {0, 36},
                                {340, 70}, 26);
    dim.gameObject().addComponent<KeyShortcuts>().press({Key::Enter, Key::Escape}, {GamepadButton::A}, back.gameObject());
    dim.gameObject().setActive(false);
    canvas.gameObject().addComponent<NoOpponentNotice>().notice = dim.gameObject();
}

/// The networked drives' pieces, shown by their own steps: the waiting notice, the countdown,
/// the health bar.
void buildNetworkedPieces(Transform& root, GameMenuManager& menu, Hud& hud) {
    Image& waiting = look::panel(root, "WaitingForPlayers", look::card, {0.5f, 0.5f}, {0, 120}, {520, 70}, 18);
    look::text(waiting.transform(), "Waiting_Text", "WAITING FOR PLAYERS\xE2\x80\xA6", 26, {0.5f, 0.5f}, {}, {520, 70},
               TextAnchor::MiddleCenter, true, look::teal);
    waiting.gameObject().setActive(false);
    menu.waitingForPlayers = Ref<GameObject>(waiting.gameObject());

    RectTransform& timer = UiFactory::element(root, "Timer", {0.5f, 0.5f}, {0, 60}, {200, 200});
    Image& steps = UiFactory::image(timer.transform(), "Timer_Steps", nullptr, look::white);
    steps.rectTransform()->stretch(0);
    steps.gameObject().setActive(false);
    timer.gameObject().addComponent<CountDownTimer>().timeStepsHolderImage = Ref<Image>(steps);
    timer.gameObject().setActive(false);
    hud.timer = &timer.gameObject();

    Image& healthBar = look::panel(root, "HealthBar", look::card, {0.5f, 1}, {0, -24}, {340, 50}, 14);
    Slider& health = look::progressBar(healthBar.transform(), "Health_Slider", {0.5f, 0.5f}, {-30, 0}, {240, 16});
    health.setMaxValue(100);
    health.setValue(100);
    hud.health = &health;
    hud.healthText = &look::text(healthBar.transform(), "Health_Text", "100%", 18, {1, 0.5f}, {-14, 0}, {70, 30},
                                 TextAnchor::MiddleRight, true);
    healthBar.gameObject().setActive(false);
}

/// The pause menu: continue, restart, back to the garage and the settings.
void buildPauseMenu(Transform& root, GameMenuManager& menu) {
    Image& dim = look::panel(root, "PausedPanel", {0.0f, 0.02f, 0.05f, 0.74f}, {0.5f, 0.5f}, {}, {1280, 720}, 0, true);
    dim.rectTransform()->stretch(0);
    Transform& pm = dim.transform();
    Image& card = look::panel(pm, "Pause_Card", look::card, {0.5f, 0.5f}, {}, {560, 560}, 24);
    card.outlineWidth = 1.5f;
    card.outlineColor = {look::teal.r, look::teal.g, look::teal.b, 0.4f};
    Transform& c = card.transform();
    look::text(c, "Pause_Title", "PAUSED", 44, {0.5f, 1}, {0, -26}, {500, 56}, TextAnchor::MiddleCenter, true);
    Button& cont = look::button(c, Controls::ContinueButton, "CONTINUE", look::ButtonStyle::Primary, {0.5f, 1}, {0, -104},
                                {380, 74}, 30);
    look::button(c, Controls::RestartButton, "RESTART", look::ButtonStyle::Secondary, {0.5f, 1}, {0, -190}, {380, 68}, 26);
    Button& garage = look::button(c, Controls::BackToGarage, "BACK TO GARAGE", look::ButtonStyle::Secondary, {0.5f, 1},
                                  {0, -268}, {380, 68}, 26);
    Button& settings = look::button(c, Controls::Settings, "SETTINGS", look::ButtonStyle::Secondary, {0.5f, 1}, {0, -346},
                                    {380, 68}, 26);
    GameObject& settingsPanel = buildDriveSettingsPanel(pm, card.gameObject());
    Ref<GameObject> panelRef(settingsPanel);
    Ref<GameObject> cardRef(card.gameObject());
    settings.onClick.addPersistentListener([panelRef, cardRef] {
        if (GameObject* g = cardRef.get()) g->setActive(false);
        if (GameObject* g = panelRef.get()) g->setActive(true);
    });
    look::text(c, "Pause_Keys",
               "Esc continue  \xC2\xB7  Backspace garage\n"
               "W/S drive  \xC2\xB7  A/D steer  \xC2\xB7  Space handbrake  \xC2\xB7  F drift\n"
               "T slow-mo  \xC2\xB7  C camera  \xC2\xB7  L lights  \xC2\xB7  R reset",
               14, {0.5f, 0}, {0, 18}, {520, 62}, TextAnchor::MiddleCenter, false, look::mutedText);
    dim.gameObject()
        .addComponent<KeyShortcuts>()
        .press({Key::Escape}, {GamepadButton::B, GamepadButton::Start}, cont.gameObject())
        .press({Key::Backspace}, {}, garage.gameObject());
    dim.gameObject().setActive(false);
    menu.pausedPanel = Ref<GameObject>(dim.gameObject());
}

/// The loading screen, over everything.
void buildLoadingScreen(Enums::GameType type, GameMenuManager& menu, Hud& hud, const std::string& title) {
    std::string world = worldDisplayName(PlayerModel::instance().savedPositionSceneName());
    if (type == Enums::GameType::Pursuit) world = "the pursuit";
    if (!title.empty()) world = title;
    look::LoadingScreen loading = look::loadingScreen("Drive_Loading", upper("Loading " + world), 60);
    loading.title->bestFit = true;
    menu.loader = Ref<GameObject>(loading.root);
    hud.loaderBar = loading.bar;
    hud.loaderMessage = loading.message;
}

Hud buildHud(const std::string& loadingTitle) {
    Hud hud;
    const Enums::GameType type = GameManager::Instance().gameType;
    Canvas& canvas = look::canvas("GameUI", 10);
    canvas.gameObject().setTag("GameUI");
    hud.root = &canvas.gameObject();
    Transform& root = canvas.transform();
    auto& menu = canvas.gameObject().addComponent<GameMenuManager>();
    hud.menu = &menu;

    // The driving panel.
    RectTransform& ui = UiFactory::element(root, "UIPanel", {0.5f, 0.5f});
    ui.stretch(0);
    Transform& u = ui.transform();
    menu.uiPanel = Ref<GameObject>(ui.gameObject());
    buildMoneyPanel(u, menu);
    const DriveButtons buttons = buildDriveButtons(u, menu);
    buildSpeedometer(u, menu);
    buildControlPanels(u, menu);
    buildKeyHint(u);
    addDriveKeys(ui.gameObject(), buttons);

    buildReadyCount(root, type);
    buildNetworkedPieces(root, menu, hud);
    if (type == Enums::GameType::Local) buildContractsHud(root);
    buildPauseMenu(root, menu);
    buildLoadingScreen(type, menu, hud, loadingTitle);
    if (type == Enums::GameType::Online) buildOnlineNotice();
    return hud;
}

// ---- scene ---------------------------------------------------------------------------------------------------

/// The drive controller meets the modules beside and above it: the garage hub takes the car it
/// makes, the pursuit follows it, and the world loader gets the pursuit's worlds.
void connectDrive(GameScript& drive) {
    drive.onPlayerCarCreated.subscribe(drive, [](GameObject& car) {
        car.addComponent<HitRumble>();
        if (auto* customizer = car.getComponent<VehicleCustomizer>())
            MainMenuManager::Instance().setCurrentCustomizableVehicle(customizer);
        if (auto* controller = car.getComponent<CarController>()) SettingsPanelScript::applyStoredAids(*controller);
    });
    PolicePursuitManager::followDrive(drive);
    std::vector<std::string> worlds;
    if (GameManager::Instance().gameType == Enums::GameType::Pursuit)
        if (auto levels = Resources::loadAsset<PursuitLevelData>(PursuitLevelData::resourcePath)) worlds = levels->scenes;
    AdditiveSceneManager::pursuitWorlds = std::move(worlds);
}

void buildDriveScene() {
    DriveRig rig = buildDriveRig();
    GameObject& loaderObj = GameObject::create("AdditiveSceneManager");
    auto& loader = loaderObj.addComponent<AdditiveSceneManager>();
    loader.loaderSlider = Ref<Slider>(rig.loaderBar);
    loader.loaderMessage = Ref<Text>(rig.loaderMessage);
}

}  // namespace

DriveRig buildDriveRig(const std::string& loadingTitle) {
    nameLayers();
    look::soundEffects();

    GameObject& cam = GameObject::create("Main Camera");
    cam.setTag("MainCamera");
    Camera& camera = cam.addComponent<Camera>();
    camera.fieldOfView = 60;
    camera.nearClipPlane = 0.3f;
    camera.farClipPlane = 1400;
    cam.transform().setPosition({0, 6, -12});
    auto& follow = cam.addComponent<FollowCamera>();
    follow.distance = 7.0f;
    follow.height = 2.4f;
    cam.addComponent<PostProcessLayer>();
    cam.addComponent<AudioListener>();
    GameObject& post = GameObject::create("PostProcess");
    auto& volume = post.addComponent<PostProcessVolume>();
    volume.bloomIntensity = 0.45f;
    volume.vignette = 0.25f;

    Hud hud = buildHud(loadingTitle);

    GameObject& police = GameObject::create("PoliceHolder");
    GameObject& pursuit = GameObject::create("PursuitManager");
    pursuit.setActive(false);

    GameObject& driveObj = GameObject::create("GameScript");
    auto& drive = driveObj.addComponent<GameScript>();
    if (GameMenuManager* m = hud.menu)
        if (GameObject* panel = m->uiPanel.get()) buildPursuitHud(hud.root->transform(), panel->transform(), drive, pursuit);
    drive.gameMenuPanel = Ref<GameObject>(hud.root);
    drive.torqCamera = Ref<GameObject>(cam);
    drive.policeHolder = Ref<GameObject>(police);
    drive.pursuitManager = Ref<GameObject>(pursuit);
    drive.Timer = Ref<GameObject>(hud.timer);
    drive.healthSlider = Ref<Slider>(hud.health);
    drive.healthText = Ref<Text>(hud.healthText);
    connectDrive(drive);

    DriveRig rig;
    rig.camera = &camera;
    rig.drive = &drive;
    rig.menu = hud.menu;
    rig.hudRoot = hud.root;
    rig.loaderBar = hud.loaderBar;
    rig.loaderMessage = hud.loaderMessage;
    return rig;
}

void registerDriveScene() {
    SceneDef def;
    def.build = buildDriveScene;
    def.minimumFrames = 20;
    SceneManager::registerScene("game", std::move(def));
}

}  // namespace content::drive
