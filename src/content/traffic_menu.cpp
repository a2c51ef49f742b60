// The traffic world choice: a card with one tile per traffic world, the one-way high score,
// the day and night choice and back; and the garage's "Traffic" target that opens it.
#include <string>

#include "content/menu_look.h"
#include "content/traffic_content.h"
#include "controls/Controls.h"
#include "controls/InputManager.h"
#include "controls/KeyShortcuts.h"
#include "menus/ChooseTrafficMenu.h"
#include "platform/ui.h"

namespace content::traffic {

using namespace engine;
namespace look = content::look;

namespace {

/// A small picture of a world: sky, its horizon, the road running into it.
void worldPicture(Transform& parent, const std::string& scene) {
    // Only this exact scene name gets the coast; any other world is drawn as a city at dusk, so a
    // new world needs its own branch to look different.
    const bool coast = scene == "CoastalHighway";
    RectTransform& pic = UiFactory::element(parent, "Picture", {0.5f, 1}, {0, -12}, {300, 150});
    Transform& p = pic.transform();
    Image& sky = look::panel(p, "Sky", coast ? Color{0.36f, 0.62f, 0.90f, 1} : Color{0.20f, 0.22f, 0.40f, 1}, {0.5f, 0.5f},
                             {}, {300, 150}, 12);
    sky.bottomTint = coast ? Color{1.0f, 0.95f, 0.85f, 1} : Color{1.0f, 0.70f, 0.55f, 1};
    if (coast) {
        look::panel(p, "Sea", {0.10f, 0.40f, 0.58f, 1}, {1, 0}, {0, 0}, {150, 62}, 0);
        look::panel(p, "Cliff", {0.55f, 0.48f, 0.40f, 1}, {0, 0}, {0, 0}, {90, 86}, 0);
        look::panel(p, "Sun", {1.0f, 0.92f, 0.55f, 1}, {1, 1}, {-40, -22}, {28, 28}, 14);
    } else {
        // Towers are 32 wide and 38 apart, so the eighth ends at 298 of the picture's 300. The
        // tallest reaches 40 + 104 = 144, below the top at 150.
        const float heights[] = {62, 90, 52, 104, 78, 58, 96, 70};
        for (int i = 0; i < 8; ++i)
            look::panel(p, "Tower", {0.12f, 0.14f, 0.24f, 1}, {0, 0}, {static_cast<float>(i) * 38.0f, 40}, {32, heights[i]},
                        2);
    }
    // Added after the scenery so that it covers the lower part: 20 of the sea's 62 units and 44 of
    // the cliff's 86 stay in view. The towers start at 40, 2 units below the ground's top edge, so
    // no sky shows under them.
    look::panel(p, "Ground", coast ? Color{0.30f, 0.45f, 0.22f, 1} : Color{0.30f, 0.30f, 0.32f, 1}, {0.5f, 0}, {0, 0},
                {300, 42}, 0);
    Image& road = look::panel(p, "Road", {0.16f, 0.16f, 0.18f, 1}, {0.5f, 0}, {0, 0}, {120, 42}, 0);
    road.outlineWidth = 2;
    road.outlineColor = {0.9f, 0.9f, 0.85f, 0.8f};
    // Marks at -20 and 20 split the 120 wide road into three lanes of 40.
    for (float x : {-20.0f, 20.0f}) look::panel(p, "Lane_Mark", {0.9f, 0.9f, 0.85f, 0.9f}, {0.5f, 0}, {x, 14}, {4, 12}, 0);
}

/// The garage's "Traffic" press opens the menu.
class TrafficTarget : public Component {
public:
    Ref<ChooseTrafficMenu> menu;
    void update() override {
        // The press is polled by control name on each update, so the button needs no click
        // listener; the name must stay the one `addTrafficTarget` gives its button.
        if (!InputManager::getSingleTouchBool(Controls::Traffic)) return;
        look::click();
        if (ChooseTrafficMenu* m = menu.get()) m->open();
    }
};

}  // namespace

ChooseTrafficMenu& buildChooseTrafficMenu(Transform& canvasRoot, const std::vector<GameObject*>& hiddenWhileOpen) {
    Image& dim = look::panel(canvasRoot, "ChooseTrafficMenu", {0.0f, 0.02f, 0.05f, 0.74f}, {0.5f, 0.5f}, {}, {1280, 720}, 0,
                             true);
    dim.rectTransform()->stretch(0);
    auto& menu = dim.gameObject().addComponent<ChooseTrafficMenu>();
    // Null entries are dropped here, and the rest are kept as Refs, so the caller's pointers
    // aren't stored.
    for (GameObject* g : hiddenWhileOpen)
        if (g) menu.hiddenWhileOpen.push_back(Ref<GameObject>(*g));

    Image& cardImage = look::panel(dim.transform(), "Traffic_Card", look::card, {0.5f, 0.5f}, {}, {860, 600}, 24);
    cardImage.outlineWidth = 1.5f;
    cardImage.outlineColor = {look::teal.r, look::teal.g, look::teal.b, 0.4f};
    Transform& card = cardImage.transform();
    look::text(card, "Traffic_Header", "TRAFFIC", 34, {0.5f, 1}, {0, -22}, {700, 46}, TextAnchor::MiddleCenter, true);
    look::text(card, "Traffic_Subtitle", "One way. Drive fast, pass close, don't crash.", 18, {0.5f, 1}, {0, -66},
               {700, 26}, TextAnchor::MiddleCenter, false, look::mutedText);
    menu.highScore = look::text(card, "HighScore_Text", "", 26, {0.5f, 1}, {0, -100}, {700, 36}, TextAnchor::MiddleCenter,
                                false, look::white);

    // One tile per world; its button loads the world.
    const auto& worlds = trafficWorlds();
    // One component on the layer collects the shortcuts for worlds, time of day and back.
    auto& keys = dim.gameObject().addComponent<KeyShortcuts>();
    for (std::size_t i = 0; i < worlds.size(); ++i) {
        const TrafficWorld& w = worlds[i];
        // Centres the row of tiles: two worlds land at -195 and 195, one at 0. Two tiles reach 365
        // either side of the middle, inside the card's 430; three would reach 560, so a third
        // world needs a wider card or a smaller step.
        float x = (static_cast<float>(i) - (static_cast<float>(worlds.size()) - 1) * 0.5f) * 390.0f;
        Image& tile = look::panel(card, "World_" + w.scene, {0.02f, 0.06f, 0.12f, 0.9f}, {0.5f, 1}, {x, -150}, {340, 270}, 18);
        tile.outlineWidth = 1.5f;
        tile.outlineColor = {look::teal.r, look::teal.g, look::teal.b, 0.35f};
        worldPicture(tile.transform(), w.scene);
        look::text(tile.transform(), "World_Info", w.info, 16, {0.5f, 0}, {0, 84}, {320, 22}, TextAnchor::MiddleCenter,
                   false, look::mutedText);
        // The scene name is part of the button's name, so each world's button has a name of its
        // own as long as the scenes differ.
        Button& b = look::button(tile.transform(), Controls::TrafficWorldPrefix + w.scene, w.displayName, look::ButtonStyle::Primary,
                                 {0.5f, 0}, {0, 12}, {300, 68}, 22);
        Ref<ChooseTrafficMenu> self(menu);
        // The listener keeps its own copy of the scene name, so it doesn't depend on the list
        // entry or the loop variable when it is pressed later.
        std::string scene = w.scene;
        b.onClick.addListener(menu, [self, scene] {
            if (ChooseTrafficMenu* m = self.get()) m->onChooseTrafficScene(scene);
        });
        look::text(tile.transform(), "World_Key", std::to_string(i + 1), 14, {1, 1}, {-8, -2}, {20, 18},
                   TextAnchor::MiddleRight, true, look::mutedText)
            .raycastTarget = false;
        // Counts on the digit keys following each other in `Key`: the second world gets Num1 + 1,
        // matching the "2" on its tile. This works for nine worlds at most.
        keys.press({static_cast<Key>(static_cast<int>(Key::Num1) + static_cast<int>(i))}, {}, b.gameObject());
    }

    // Day or night.
    look::text(card, "DayNight_Label", "TIME OF DAY", 15, {0.5f, 0}, {0, 132}, {300, 22}, TextAnchor::MiddleCenter, true,
               look::teal);
    Button& day = look::button(card, Controls::Day, "DAY", look::ButtonStyle::Secondary, {0.5f, 0}, {-95, 58}, {170, 68}, 22);
    Button& night = look::button(card, Controls::Night, "NIGHT", look::ButtonStyle::Secondary, {0.5f, 0}, {95, 58}, {170, 68}, 22);
    // The frame is 8 units larger than its 170 by 68 button, so it shows 4 on each side. It is a
    // child lying over the button, so it must not take raycasts or it would catch the button's
    // presses.
    auto highlight = [](Button& b) {
        Image& h = look::panel(b.transform(), "Chosen", {look::amber.r, look::amber.g, look::amber.b, 0.14f}, {0.5f, 0.5f},
                               {}, {178, 76}, 16);
        h.outlineWidth = 3.5f;
        h.outlineColor = look::amber;
        h.raycastTarget = false;
        return Ref<GameObject>(h.gameObject());
    };
    // The menu gets a separate frame for each choice, so it can show one and hide the other
    // without touching the buttons.
    menu.dayChosen = highlight(day);
    menu.nightChosen = highlight(night);

    Button& back = look::button(card, Controls::BackTraffic, "BACK", look::ButtonStyle::Secondary, {0, 0}, {28, 24}, {170, 68}, 22);
    Ref<ChooseTrafficMenu> self(menu);
    // Back goes through the menu's `onBack` instead of hiding the layer here, because the menu
    // holds the list of objects hidden while it is open.
    back.onClick.addListener(menu, [self] {
        if (ChooseTrafficMenu* m = self.get()) m->onBack();
    });
    menu.backButton = Ref<Button>(back);
    look::text(card, "Traffic_Keys", "1 / 2  world  \xC2\xB7  \xE2\x97\x80 \xE2\x96\xB6  day or night  \xC2\xB7  Esc  back", 14,
               {1, 0}, {-28, 40}, {360, 20}, TextAnchor::MiddleRight, false, look::mutedText);
    // Left and right follow the buttons' places on the card, day at -95 and night at 95.
    keys.press({Key::Left}, {GamepadButton::DPadLeft}, day.gameObject());
    keys.press({Key::Right}, {GamepadButton::DPadRight}, night.gameObject());
    keys.press({Key::Escape, Key::Backspace}, {GamepadButton::B, GamepadButton::Back}, back.gameObject());

    // The loading screen isn't given the layer as its parent, so it is hidden separately; the menu
    // keeps its root and bar for when a world loads.
    look::LoadingScreen loading = look::loadingScreen("Traffic_Loading", "STARTING THE DRIVE");
    menu.loader = Ref<GameObject>(loading.root);
    menu.loaderBar = Ref<Slider>(loading.bar);
    loading.root->setActive(false);
    // Hidden only once everything is built and handed over; `TrafficTarget` shows it later through
    // `open`.
    dim.gameObject().setActive(false);
    return menu;
}

GameObject& addTrafficTarget(Transform& parent, Vec2 position, ChooseTrafficMenu& menu) {
    Button& b = look::button(parent, Controls::Traffic, "TRAFFIC", look::ButtonStyle::Secondary, {0.5f, 0}, position, {200, 64}, 26);
    // The target keeps a Ref, so if the menu has gone a press still clicks but opens nothing.
    b.gameObject().addComponent<TrafficTarget>().menu = Ref<ChooseTrafficMenu>(menu);
    // T and Y are bound to this same button's object, so keyboard and gamepad need no opening code
    // of their own.
    b.gameObject().addComponent<KeyShortcuts>().press({Key::T}, {GamepadButton::Y}, b.gameObject());
    return b.gameObject();
}

}  // namespace content::traffic
