// The drive scene's pursuit pieces, on the HUD canvas "GameUI" (1280 x 720 reference):
//   top centre     the level display: level (or the top-level sign), countdown, six stars,
//                  the health bar
//   centre         the start lights and "GO!"; the refuel offer
//   upper centre   the level-passed pop-up: the level reached and its bonus over a burst
//   over all       the run-failed pop-up: the car, this run's results, the records
//   left           the fuel gauge (free drive and pursuit)
// and the start camera, and the director on the pursuit manager's object.
//
// Sections: pictures | level display | start lights | pop-ups | fuel | assembly
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "content/drive_content.h"
#include "content/drive_parts.h"
#include "content/menu_look.h"
#include "content/pursuit_content.h"
#include "controls/Controls.h"
#include "drive/GameScript.h"
#include "pickups/Pickups.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "pursuit/PursuitScreens.h"
#include "pursuit/RealTimePursuitLevelsManager.h"

namespace content::drive {

using namespace engine;
namespace look = content::look;

namespace {

/// Keeps a top-centre panel clear of the drive's top-right buttons: centred where the screen is
/// wide enough, moved left as far as it must be where it is not (1280x720, a 4:3 tablet).
class KeepClearOfTopRightButtons : public look::FitToParent {
public:
    static constexpr float kButtonsWidth = 476;  ///< from the right edge to RESET's left edge
    static constexpr float kGap = 12;
    static constexpr float kCentreOffset = -6;

protected:
    void place(RectTransform& rt, const RectTransform& area) override {
        const float rightmost = area.width() / 2 - kButtonsWidth - kGap - rt.width() / 2;
        const float x = std::min(kCentreOffset, rightmost);
        const Vec2 at = rt.anchoredPosition();
        if (at.x != x) rt.setAnchoredPosition({x, at.y});
    }
};

// ---- pictures ---------------------------------------------------------------------------------------

/// The traffic light with `lit` of its three lamps lit (red), drawn into a picture.
std::shared_ptr<Sprite> trafficLightSprite(int lit) {
    constexpr int w = 96, h = 256;
    auto t = std::make_shared<Texture2D>(w, h, Color32{0, 0, 0, 0});
    t->name = "traffic_light_" + std::to_string(lit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The housing: a rounded dark box.
            float dx = std::max(std::fabs(static_cast<float>(x) - 47.5f) - 30.0f, 0.0f);
            float dy = std::max(std::fabs(static_cast<float>(y) - 127.5f) - 110.0f, 0.0f);
            if (dx * dx + dy * dy > 16.0f * 16.0f) continue;
            Color c{0.06f, 0.07f, 0.09f, 0.95f};
            for (int i = 0; i < 3; ++i) {
                // Lamp 0 at the top (texture rows run upwards).
                float cy = 208.0f - 80.0f * static_cast<float>(i);
                float d = std::hypot(static_cast<float>(x) - 47.5f, static_cast<float>(y) - cy);
                bool on = i < lit;
                if (d < 30.0f) {
                    float rim = mathf::clamp01((30.0f - d) / 3.0f);
                    Color lamp = on ? Color{1.0f, 0.18f - 0.1f * (d / 30.0f), 0.12f, 1} : Color{0.20f, 0.05f, 0.05f, 1};
                    if (on && d < 12.0f) lamp = Color::lerp({1, 0.85f, 0.75f, 1}, lamp, d / 12.0f);
                    c = Color::lerp(c, lamp, rim);
                } else if (on && d < 38.0f) {
                    c = Color::lerp(c, {1, 0.2f, 0.1f, 1}, 0.35f * (38.0f - d) / 8.0f);
                }
            }
            t->setPixel(x, y, c);
        }
    t->apply();
    return Sprite::create(t);
}

// ---- level display ---------------------------------------------------------------------------------------

PursuitLevelInfoScript& levelDisplay(Transform& parent, Transform& uiPanel) {
    // Top centre, moved left as far as it must be to stay clear of the drive's top-right buttons
    // (RESET's left edge is 476 units from the right edge) on narrower screens.
    Image& card = look::panel(parent, "PursuitLevelInfo", look::card, {0.5f, 1}, {-6, -20}, {372, 112}, 16);
    card.gameObject().addComponent<KeepClearOfTopRightButtons>();
    card.outlineWidth = 1.5f;
    card.outlineColor = {look::amber.r, look::amber.g, look::amber.b, 0.5f};
    Transform& c = card.transform();
    auto& info = card.gameObject().addComponent<PursuitLevelInfoScript>();

    look::text(c, "Level_Label", "LEVEL", 15, {0, 1}, {18, -10}, {80, 22}, TextAnchor::MiddleLeft, true, look::amber);
    info.level = look::text(c, "Level_Text", "0", 34, {0, 1}, {80, -4}, {70, 38}, TextAnchor::MiddleLeft, true);
    Text& top = look::text(c, "Level_Top", "\xE2\x88\x9E", 38, {0, 1}, {80, -2}, {70, 40}, TextAnchor::MiddleLeft, true,
                           look::amber);
    info.infiniteLevel = top.gameObject();

    look::text(c, "Timer_Label", "TIME LEFT", 13, {1, 1}, {-18, -8}, {200, 18}, TextAnchor::MiddleRight, true,
               look::mutedText);
    info.timerMinutesText =
        look::text(c, "Timer_Minutes", "00:", 28, {1, 1}, {-110, -26}, {62, 32}, TextAnchor::MiddleRight, true);
    info.timerSecondsText =
        look::text(c, "Timer_Seconds", "00:", 28, {1, 1}, {-56, -26}, {56, 32}, TextAnchor::MiddleRight, true);
    info.timerMillisecondsText =
        look::text(c, "Timer_Milliseconds", "00", 22, {1, 1}, {-18, -30}, {38, 28}, TextAnchor::MiddleRight, true,
                   look::mutedText);

    for (int i = 0; i < 6; ++i) {
        Image& slot = look::panel(c, "Star_" + std::to_string(i), {1, 1, 1, 0.08f}, {0.5f, 1},
                                  {-100.0f + 40.0f * static_cast<float>(i), -50}, {32, 28}, 8);
        // Child 0: the earned star; over it a faint outline of the star still to earn.
        look::text(slot.transform(), "Star_Earned", "\xE2\x98\x85", 22, {0.5f, 0.5f}, {}, {32, 28},
                   TextAnchor::MiddleCenter, true, look::amber);
        look::text(slot.transform(), "Star_Empty", "\xE2\x98\x86", 22, {0.5f, 0.5f}, {}, {32, 28},
                   TextAnchor::MiddleCenter, false, {1, 1, 1, 0.3f});
        info.stars.push_back(Ref<Image>(slot));
    }

    look::text(c, "Health_Label", "HEALTH", 13, {0, 0}, {18, 12}, {80, 20}, TextAnchor::MiddleLeft, true, look::teal);
    Slider& health = look::progressBar(c, "Pursuit_Health", {0, 0}, {92, 16}, {260, 12});
    health.setMinValue(0);
    health.setMaxValue(1);
    health.setValue(1);
    info.healthSlider = Ref<Slider>(health);

    if (Transform* p = uiPanel.find(Controls::Pause)) info.pause = Ref<GameObject>(p->gameObject());
    if (Transform* r = uiPanel.find(Controls::Refresh)) info.refresh = Ref<GameObject>(r->gameObject());
    card.gameObject().setActive(false);
    return info;
}

// ---- start lights -------------------------------------------------------------------------------------------

PursuitStartTimerScript& startLights(Transform& parent) {
    // Centred: clear of the key hint line above and the speedometer below on a phone.
    RectTransform& holder = UiFactory::element(parent, "PursuitStartTimer", {0.5f, 0.5f}, {0, 0}, {400, 300});
    auto& lights = holder.gameObject().addComponent<PursuitStartTimerScript>();
    for (int lit = 1; lit <= 3; ++lit) lights.lightSprites.push_back(trafficLightSprite(lit));
    Image& light = UiFactory::image(holder.transform(), "Traffic_Light", lights.lightSprites[0], look::white);
    light.rectTransform()->setSizeDelta({96, 256});
    light.raycastTarget = false;
    lights.trafficLight = Ref<Image>(light);
    Text& go = look::text(holder.transform(), "Go", "GO!", 120, {0.5f, 0.5f}, {}, {400, 160}, TextAnchor::MiddleCenter,
                          true, {0.35f, 1.0f, 0.45f, 1});
    go.outlineWidth = 4;
    go.outlineColor = {0.02f, 0.1f, 0.04f, 0.9f};
    go.raycastTarget = false;
    go.gameObject().setActive(false);
    lights.go = Ref<GameObject>(go.gameObject());
    auto beep = AudioClip::load("Sounds/light_beep");
    lights.sounds = {beep, beep, beep, AudioClip::load("Sounds/light_go")};
    holder.gameObject().setActive(false);
    return lights;
}

// ---- pop-ups ------------------------------------------------------------------------------------------------------

PursuitLevelPassedPopUp& passedPopUp(Transform& parent) {
    RectTransform& holder = UiFactory::element(parent, "PursuitLevelPassed", {0.5f, 0.5f}, {0, 150}, {560, 150});
    auto& popup = holder.gameObject().addComponent<PursuitLevelPassedPopUp>();
    Image& burst = look::panel(holder.transform(), "Passed_Burst", {look::amber.r, look::amber.g, look::amber.b, 0.85f},
                               {0.5f, 0.5f}, {}, {560, 150}, 30);
    popup.background = Ref<GameObject>(burst.gameObject());
    Image& banner = look::panel(holder.transform(), "Passed_Banner", look::card, {0.5f, 0.5f}, {}, {460, 120}, 20);
    banner.outlineWidth = 2;
    banner.outlineColor = look::amber;
    look::text(banner.transform(), "Passed_Title", "LEVEL PASSED", 18, {0.5f, 1}, {0, -10}, {420, 24},
               TextAnchor::MiddleCenter, true, look::amber);
    popup.level = look::text(banner.transform(), "Passed_Level", "LEVEL 1", 46, {0.5f, 0.5f}, {0, -2}, {420, 54},
                             TextAnchor::MiddleCenter, true);
    popup.bonus = look::text(banner.transform(), "Passed_Bonus", "+0 $", 20, {0.5f, 0}, {0, 8}, {420, 26},
                             TextAnchor::MiddleCenter, true, look::teal);
    popup.levelUp = AudioClip::load("Sounds/level_up");
    holder.gameObject().setActive(false);
    return popup;
}

RecordsPanel& recordsColumn(Transform& parent, const std::string& name, const std::string& title, float x, Color accent) {
    RectTransform& col = UiFactory::element(parent, name, {0.5f, 1}, {x, -160}, {200, 210});
    auto& panel = col.gameObject().addComponent<RecordsPanel>();
    look::text(col.transform(), name + "_Title", title, 16, {0.5f, 1}, {0, 0}, {200, 24}, TextAnchor::MiddleCenter, true,
               accent);
    Ref<Text>* fields[5] = {&panel.level, &panel.passedTime, &panel.policeCarsCount, &panel.passedDistance,
                            &panel.earnedMoney};
    for (int i = 0; i < 5; ++i)
        *fields[i] = look::text(col.transform(), name + "_Value_" + std::to_string(i), "0000", 26, {0.5f, 1},
                                {0, -32.0f - 36.0f * static_cast<float>(i)}, {200, 32}, TextAnchor::MiddleCenter, true);
    return panel;
}

PursuitLevelFailedPopUpScript& failedPopUp(Transform& parent) {
    Image& dim = look::panel(parent, "PursuitLevelFailed", {0.0f, 0.02f, 0.05f, 0.7f}, {0.5f, 0.5f}, {}, {1280, 720}, 0,
                             true);
    dim.rectTransform()->stretch(0);
    auto& popup = dim.gameObject().addComponent<PursuitLevelFailedPopUpScript>();
    Image& cardImage = look::panel(dim.transform(), "Failed_Card", look::card, {0.5f, 0.5f}, {}, {820, 500}, 24);
    cardImage.outlineWidth = 2;
    cardImage.outlineColor = {1.0f, 0.3f, 0.25f, 0.7f};
    Transform& c = cardImage.transform();
    Text& title = look::text(c, "Failed_Title", "WRECKED", 52, {0.5f, 1}, {0, -20}, {700, 64}, TextAnchor::MiddleCenter,
                             true, {1.0f, 0.35f, 0.28f, 1});
    title.outlineWidth = 2;
    look::text(c, "Failed_Subtitle", "The police stopped your car", 20, {0.5f, 1}, {0, -84}, {700, 28},
               TextAnchor::MiddleCenter, false, look::mutedText);

    // The car's picture, one per car, on the left.
    RectTransform& icon = UiFactory::element(c, "Failed_Car", {0, 1}, {40, -200}, {220, 120});
    for (const std::string& name : carAssetNames())
        popup.carSprites.push_back(Ref<GameObject>(carPicture(icon.transform(), name, {220, 120})));
    popup.carIcon = Ref<GameObject>(icon.gameObject());

    // The rows: labels, this run, the records.
    RectTransform& labels = UiFactory::element(c, "Failed_Labels", {0.5f, 1}, {-60, -160}, {200, 210});
    const char* names[5] = {"LEVEL", "TIME", "POLICE CARS", "DISTANCE KM", "MONEY EARNED"};
    for (int i = 0; i < 5; ++i)
        look::text(labels.transform(), std::string("Failed_Label_") + std::to_string(i), names[i], 17, {0.5f, 1},
                   {0, -32.0f - 36.0f * static_cast<float>(i)}, {200, 32}, TextAnchor::MiddleRight, true, look::mutedText);
    popup.currentRecordsPanel = Ref<RecordsPanel>(recordsColumn(c, "Failed_Run", "THIS RUN", 120, look::white));
    popup.bestRecordsPanel = Ref<RecordsPanel>(recordsColumn(c, "Failed_Best", "BEST", 290, look::amber));
    look::text(c, "Failed_Footer", "Back to the garage in a moment\xE2\x80\xA6", 18, {0.5f, 0}, {0, 26}, {700, 26},
               TextAnchor::MiddleCenter, false, look::mutedText);
    dim.gameObject().setActive(false);
    return popup;
}

// ---- fuel ------------------------------------------------------------------------------------------------------------

void fuelGauge(Transform& uiPanel, Transform& canvas) {
    // The script's object stays active; the gauge is shown once the car's fuel use is on.
    RectTransform& holder = UiFactory::element(uiPanel, "Fuel", {0, 1}, {24, -278}, {150, 110});  // under LIGHTS
    auto& fuel = holder.gameObject().addComponent<FuelIndicatorScript>();
    Image& gauge = look::panel(holder.transform(), "Fuel_Gauge", look::card, {0.5f, 0.5f}, {}, {150, 110}, 16);
    gauge.outlineWidth = 1.5f;
    gauge.outlineColor = {look::teal.r, look::teal.g, look::teal.b, 0.35f};
    Transform& g = gauge.transform();
    fuel.fuel = Ref<GameObject>(gauge.gameObject());
    look::text(g, "Fuel_Label", "FUEL", 14, {0.5f, 0}, {0, 8}, {120, 20}, TextAnchor::MiddleCenter, true, look::teal);
    Image& dial = look::panel(g, "Fuel_Dial", {0.1f, 0, 0, 1}, {0.5f, 0.5f}, {0, 8}, {70, 70}, 35);
    dial.outlineWidth = 3;
    dial.outlineColor = {1, 1, 1, 0.5f};
    fuel.fuelIndicator = Ref<Image>(dial);
    look::text(g, "Fuel_E", "E", 14, {0.5f, 0.5f}, {-48, -14}, {20, 20}, TextAnchor::MiddleCenter, true, {1, 0.4f, 0.3f, 1});
    look::text(g, "Fuel_F", "F", 14, {0.5f, 0.5f}, {48, -14}, {20, 20}, TextAnchor::MiddleCenter, true, look::white);
    // The needle turns from -225 (full) to 45 (empty) about the screen axis; its holder is
    // turned a quarter so that empty points to the lower left and full to the lower right.
    RectTransform& turn = UiFactory::element(dial.transform(), "Fuel_Needle_Holder", {0.5f, 0.5f}, {}, {2, 2});
    turn.transform().setLocalEulerAngles({0, 0, 90});
    Image& needle = look::panel(turn.transform(), "Fuel_Needle", look::amber, {0.5f, 0.5f}, {}, {5, 32}, 2);
    needle.rectTransform()->setPivot({0.5f, 0.0f});
    fuel.fuelNeedle = Ref<GameObject>(needle.gameObject());
    look::panel(dial.transform(), "Fuel_Hub", look::white, {0.5f, 0.5f}, {}, {10, 10}, 5);

    // The refuel offer, centre, over the driving panel.
    Image& offer = look::panel(canvas, "Fuel_Offer", look::card, {0.5f, 0.5f}, {0, 0}, {560, 250}, 22, true);
    offer.outlineWidth = 2;
    offer.outlineColor = look::amber;
    Transform& o = offer.transform();
    look::text(o, "Fuel_Offer_Title", "OUT OF FUEL", 40, {0.5f, 1}, {0, -22}, {500, 50}, TextAnchor::MiddleCenter, true,
               look::amber);
    look::text(o, "Fuel_Offer_Text", "Fill the tank to drive on", 20, {0.5f, 1}, {0, -76}, {500, 28},
               TextAnchor::MiddleCenter, false, look::mutedText);
    Button& ad = look::button(o, Controls::Ad, "WATCH A VIDEO", look::ButtonStyle::Secondary, {0.5f, 0}, {-130, 32}, {240, 70}, 22);
    Button& money = look::button(o, Controls::FuelMoney, "REFUEL  100 $", look::ButtonStyle::Primary, {0.5f, 0}, {130, 32},
                                 {240, 70}, 22);
    fuel.adButton = Ref<GameObject>(ad.gameObject());
    fuel.moneyButton = Ref<GameObject>(money.gameObject());
    fuel.adPopup = Ref<GameObject>(offer.gameObject());
    offer.gameObject().setActive(false);
    gauge.gameObject().setActive(false);
}

}  // namespace

// ---- assembly --------------------------------------------------------------------------------------------------------

void buildPursuitHud(Transform& canvas, Transform& uiPanel, GameScript& drive, GameObject& pursuitManager) {
    PursuitLevelInfoScript& info = levelDisplay(uiPanel, uiPanel);
    drive.pursuitLevelInfoScript = Ref<GameObject>(info.gameObject());
    drive.pursuitStartTimerScript = Ref<GameObject>(startLights(canvas).gameObject());
    drive.pursuitLevelPassedPopUp = Ref<GameObject>(passedPopUp(canvas).gameObject());
    drive.pursuitLevelFailedPopUpScript = Ref<GameObject>(failedPopUp(canvas).gameObject());
    fuelGauge(uiPanel, canvas);

    GameObject& camObj = GameObject::create("PursuitCamera");
    Camera& cam = camObj.addComponent<Camera>();
    cam.fieldOfView = 60;
    cam.nearClipPlane = 0.3f;
    cam.farClipPlane = 1400;
    camObj.addComponent<PursuitCameraAnimationScript>();
    camObj.setActive(false);
    drive.policePursuitCameraScript = Ref<GameObject>(camObj);

    auto& director = pursuitManager.addComponent<RealTimePursuitLevelsManager>();
    director.repairItem = Resources::load(kRepairItemPath);
}

}  // namespace content::drive
