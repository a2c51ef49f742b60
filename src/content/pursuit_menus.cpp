// The garage's pursuit screens, over the garage (1280 x 720 reference), and the car pictures
// they and the drive's failed pop-up show.
//
//   difficulty  "CHOOSE THE HEAT": the car's name, a picture of the difficulty's world with
//               what it means, "EasyMode" / "MediumMode" / "HardMode" (the chosen one amber),
//               "Back" and "Play"
//   start       the car's picture and the difficulty, the car's records on it, the held
//               "Start_Pursuit" and a back button; a loading screen over all when it starts
// Keys: difficulty 1/2/3 choose, Enter play, Esc back; start Enter (held) starts, Esc back.
//
// Sections: pictures | difficulty | start | assembly
#include <string>
#include <vector>

#include "content/drive_content.h"
#include "content/menu_look.h"
#include "content/pursuit_content.h"
#include "controls/Controls.h"
#include "controls/KeyShortcuts.h"
#include "menus/ChoosePolicePursuit.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "pursuit/PursuitScreens.h"
#include "state/CarData.h"
#include "state/GameData.h"

namespace content {

using namespace engine;

// ---- pictures ----------------------------------------------------------------------------------------

GameObject& carPicture(Transform& parent, const std::string& carName, Vec2 size) {
    // Offsets and sizes below are fractions of `size`, so the same drawing serves the failed
    // pop-up at 220 x 120 and the start screen at 320 x 170. The lights' corner radius of 3 is the
    // one fixed length.
    RectTransform& pic = UiFactory::element(parent, carName, {0.5f, 0.5f}, {}, size);
    Transform& p = pic.transform();
    auto registry = Vantori::GameData::instance();
    // Without a registry, or when it has no data for this car, the picture falls back to a red
    // body. The colour is read once, here; a later change of the stored colour does not reach a
    // picture that is already built.
    std::shared_ptr<CarData> data = registry ? registry->getCarData(carName) : nullptr;
    Color body = data ? data->getCarSpecificColor(Enums::Colors::Body) : Color{0.7f, 0.12f, 0.1f, 1};
    // Forces the body opaque, since a stored alpha below 1 would let the shadow and the backdrop
    // show through.
    body.a = 1;
    // The cabin takes a darker shade of the body colour so that the two stay distinct: the
    // fallback red (0.7, 0.12, 0.1) gives about (0.39, 0.07, 0.06).
    Color dark{body.r * 0.55f, body.g * 0.55f, body.b * 0.55f, 1};
    const float w = size.x, h = size.y;
    // Ground shadow, body, cabin with its windows, lights and wheels, seen from the side.
    look::panel(p, "Shadow", {0, 0, 0, 0.35f}, {0.5f, 0}, {0, h * 0.06f}, {w * 0.92f, h * 0.1f}, h * 0.05f);
    // Panels are added from back to front, because later siblings are drawn over earlier ones. The
    // body reaches from 0.2 to 0.52 of the height and the cabin starts at 0.48, so they overlap
    // and leave no gap.
    Image& lower = look::panel(p, "Body", body, {0.5f, 0}, {0, h * 0.2f}, {w * 0.9f, h * 0.32f}, h * 0.1f);
    lower.bottomTint = {0.7f, 0.7f, 0.72f, 1};
    look::panel(p, "Cabin", dark, {0.5f, 0}, {-w * 0.04f, h * 0.48f}, {w * 0.52f, h * 0.26f}, h * 0.1f);
    look::panel(p, "Window_Front", {0.55f, 0.72f, 0.85f, 0.9f}, {0.5f, 0}, {w * 0.09f, h * 0.52f}, {w * 0.2f, h * 0.17f},
                h * 0.05f);
    look::panel(p, "Window_Rear", {0.55f, 0.72f, 0.85f, 0.9f}, {0.5f, 0}, {-w * 0.16f, h * 0.52f}, {w * 0.2f, h * 0.17f},
                h * 0.05f);
    look::panel(p, "Headlight", {1, 0.95f, 0.75f, 1}, {0.5f, 0}, {w * 0.42f, h * 0.38f}, {w * 0.05f, h * 0.07f}, 3);
    look::panel(p, "Taillight", {0.9f, 0.1f, 0.08f, 1}, {0.5f, 0}, {-w * 0.43f, h * 0.38f}, {w * 0.04f, h * 0.07f}, 3);
    // The diameter comes from the height alone, and the corner radius is half of it, so wheels
    // stay round at any aspect ratio: at 220 x 120 a tyre is 43.2 across with radius 21.6. The rim
    // is the tyre's child and stays centred on it.
    for (float x : {-0.27f, 0.29f}) {
        Image& tyre = look::panel(p, "Tyre", {0.05f, 0.05f, 0.06f, 1}, {0.5f, 0}, {w * x, h * 0.06f}, {h * 0.36f, h * 0.36f},
                                  h * 0.18f);
        look::panel(tyre.transform(), "Rim", {0.72f, 0.74f, 0.78f, 1}, {0.5f, 0.5f}, {}, {h * 0.18f, h * 0.18f}, h * 0.09f);
    }
    return pic.gameObject();
}

namespace {

/// A picture of a pursuit world, built from panels, with a caption of what the difficulty means.
GameObject& worldPicture(Transform& parent, int type) {
    struct Look {
        const char* name;
        Color skyTop, skyBottom, ground, shape;
        const char* caption;
    };
    // The index is the difficulty: 0 easy, 1 medium, 2 hard, the same order as the buttons in
    // difficultyScreen. The captions are fixed text, so the police car counts in them must be
    // edited by hand when the levels change.
    const Look looks[3] = {
        {"Pursuit_Picture_Easy", {0.30f, 0.50f, 0.78f, 1}, {0.72f, 0.82f, 0.92f, 1}, {0.35f, 0.36f, 0.38f, 1},
         {0.55f, 0.60f, 0.68f, 1}, "City loop  \xC2\xB7  1 police car, one more each level"},
        {"Pursuit_Picture_Medium", {0.85f, 0.50f, 0.25f, 1}, {0.98f, 0.82f, 0.58f, 1}, {0.86f, 0.70f, 0.48f, 1},
         {0.62f, 0.40f, 0.26f, 1}, "Desert loop  \xC2\xB7  1 police car, two more each level"},
        {"Pursuit_Picture_Hard", {0.32f, 0.30f, 0.52f, 1}, {0.95f, 0.62f, 0.45f, 1}, {0.30f, 0.45f, 0.28f, 1},
         {0.36f, 0.34f, 0.40f, 1}, "Mountain loop  \xC2\xB7  4 police cars, three more each level"},
    };
    // `type` must be 0, 1 or 2, as it indexes the table directly; difficultyScreen passes its loop
    // counter.
    const Look& l = looks[type];
    RectTransform& holder = UiFactory::element(parent, l.name, {0.5f, 0.5f}, {}, {600, 230});
    Image& sky = look::panel(holder.transform(), "Sky", l.skyTop, {0.5f, 1}, {0, 0}, {600, 200}, 16);
    // The bottom tint multiplies the panel's own colour, so the wanted bottom colour is divided by
    // the top one. For the easy sky that is 0.72 / 0.30 = 2.4 in red and 0.82 / 0.50 = 1.64 in
    // green. No channel of a skyTop may be 0.
    sky.bottomTint = {l.skyBottom.r / l.skyTop.r, l.skyBottom.g / l.skyTop.g, l.skyBottom.b / l.skyTop.b, 1};
    // Clips the scenery to the sky's rectangle; without it the last tower and the turned peaks
    // would stick out past its edges.
    sky.gameObject().addComponent<RectMask>();
    Transform& s = sky.transform();
    if (type == 0) {
        float x = -300;
        int k = 0;
        // Fills the 600 units from left to right with towers whose widths repeat as 40, 82, 68,
        // 54. The tenth starts at 228 and would end at 310, beyond the edge at 300, where the mask
        // cuts it. The pattern is fixed, so the skyline is the same on each build.
        while (x < 300) {
            float width = 40.0f + 14.0f * static_cast<float>((k * 7) % 4);
            float height = 60.0f + 22.0f * static_cast<float>((k * 5) % 5);
            // Drawn 4 units narrower than its slot, which leaves a strip of sky between
            // neighbours.
            look::panel(s, "Tower", l.shape, {0.5f, 0}, {x + width * 0.5f, 30}, {width - 4, height}, 2);
            x += width;
            ++k;
        }
    } else if (type == 1) {
        // Added before the mesas so that the last one, centred at x = 200, covers part of its
        // lower edge. A radius of half the side makes the square a disc.
        look::panel(s, "Sun", {1.0f, 0.9f, 0.6f, 0.95f}, {0.5f, 0}, {150, 70}, {90, 90}, 45);
        for (int k = 0; k < 4; ++k)
            look::panel(s, "Mesa", l.shape, {0.5f, 0}, {-220.0f + 140.0f * static_cast<float>(k), 30},
                        {90.0f + 20.0f * static_cast<float>(k % 2), 50.0f + 20.0f * static_cast<float>(k % 3)}, 6);
    } else {
        for (int k = 0; k < 5; ++k) {
            Image& peak = look::panel(s, "Peak", l.shape, {0.5f, 0}, {-260.0f + 130.0f * static_cast<float>(k), -40},
                                      {150, 150}, 8);
            // A square turned by 45 degrees becomes a pointed peak. Its diagonal is about 212
            // units against a spacing of 130, so neighbours overlap into one ridge.
            peak.transform().setLocalEulerAngles({0, 0, 45});
        }
    }
    // Added after the scenery to cover its feet: towers and mesas start at height 30 and the
    // ground reaches 34, so no sky shows between them.
    look::panel(s, "Ground", l.ground, {0.5f, 0}, {0, 0}, {600, 34}, 0);
    look::panel(s, "Road", {0.12f, 0.12f, 0.13f, 1}, {0.5f, 0}, {0, 10}, {600, 10}, 0);
    // The caption belongs to the holder and not to the sky, whose mask would clip it. The sky
    // takes the top 200 of the holder's 230 units, which leaves 30 for this line of 26.
    look::text(holder.transform(), "Caption", l.caption, 18, {0.5f, 0}, {0, 0}, {600, 26}, TextAnchor::MiddleCenter,
               false, look::mutedText);
    return holder.gameObject();
}

Image& dimmer(Transform& parent, const std::string& name) {
    Image& dim = look::panel(parent, name, {0.0f, 0.02f, 0.05f, 0.74f}, {0.5f, 0.5f}, {}, {1280, 720}, 0, true);
    // Stretches the panel over its whole parent, so it also covers canvases that are not 1280 x
    // 720.
    dim.rectTransform()->stretch(0);
    return dim;
}

Transform& card(Transform& parent, const std::string& name, Vec2 size) {
    Image& c = look::panel(parent, name, look::card, {0.5f, 0.5f}, {}, size, 24);
    c.outlineWidth = 1.5f;
    c.outlineColor = {look::amber.r, look::amber.g, look::amber.b, 0.5f};
    return c.transform();
}

// ---- difficulty -------------------------------------------------------------------------------------------------

ChoosePolicePursuitTypeScript& difficultyScreen(Transform& canvas) {
    // The dimmer is the root of the screen: the script, the shortcuts and the card all hang on it,
    // so switching this one object on or off opens or closes everything.
    Image& dim = dimmer(canvas, "PolicePursuitType");
    auto& screen = dim.gameObject().addComponent<ChoosePolicePursuitTypeScript>();
    Transform& c = card(dim.transform(), "Pursuit_Type_Card", {820, 600});
    look::text(c, "Pursuit_Type_Header", "POLICE PURSUIT", 34, {0.5f, 1}, {0, -22}, {760, 44}, TextAnchor::MiddleCenter,
               true, look::amber);
    Text& car = look::text(c, "Pursuit_Car_Name", "", 22, {0.5f, 1}, {0, -66}, {760, 30}, TextAnchor::MiddleCenter, false,
                           look::mutedText);
    screen.carName = Ref<Text>(car);
    RectTransform& pictures = UiFactory::element(c, "Pursuit_Pictures", {0.5f, 1}, {0, -108}, {600, 230});
    // The three pictures lie on the same spot, and nothing here hides any of them. Their index
    // must match the difficulty order of `modes` and `targets` below.
    for (int i = 0; i < 3; ++i) screen.sceneSprites.push_back(Ref<GameObject>(worldPicture(pictures.transform(), i)));
    // Each pair is the object's name, taken from Controls, and the label shown. Keep the names
    // when changing a label.
    const std::pair<const char*, const char*> modes[3] = {{Controls::EasyMode, "EASY"}, {Controls::MediumMode, "MEDIUM"}, {Controls::HardMode, "HARD"}};
    // Points at the script's fields so that the loop can fill them; entry i must belong to button
    // i, or the wrong button would be marked as chosen.
    Ref<Image>* targets[3] = {&screen.easyChoosed, &screen.mediumChoosed, &screen.hardChoosed};
    std::vector<Button*> modeButtons;
    for (int i = 0; i < 3; ++i) {
        Button& b = look::button(c, modes[i].first, modes[i].second, look::ButtonStyle::Secondary, {0.5f, 1},
                                 {-200.0f + 200.0f * static_cast<float>(i), -368}, {180, 68}, 24);
        *targets[i] = Ref<Image>(b.gameObject().getComponent<Image>());
        modeButtons.push_back(&b);
    }
    look::text(c, "Pursuit_Type_Hint", "Outlast each countdown. Police rams cost health; repair kits come from level 2.", 17, {0.5f, 1}, {0, -446}, {740, 26}, TextAnchor::MiddleCenter, false, look::mutedText);
    Button& back = look::button(c, Controls::Back, "BACK", look::ButtonStyle::Secondary, {0.5f, 0}, {-150, 30}, {220, 68}, 26);
    Button& play = look::button(c, Controls::Play, "NEXT", look::ButtonStyle::Primary, {0.5f, 0}, {140, 30}, {280, 68}, 28);
    // Both pursuit screens bind Enter and Escape. Each set sits on its own screen's root, which is
    // inactive while that screen is closed, so the two should not be open together.
    dim.gameObject()
        .addComponent<KeyShortcuts>()
        .press({Key::Num1}, {}, modeButtons[0]->gameObject())
        .press({Key::Num2}, {}, modeButtons[1]->gameObject())
        .press({Key::Num3}, {}, modeButtons[2]->gameObject())
        .press({Key::Enter, Key::Space}, {GamepadButton::A}, play.gameObject())
        .press({Key::Escape, Key::Backspace}, {GamepadButton::B, GamepadButton::Back}, back.gameObject());
    dim.gameObject().setActive(false);
    return screen;
}

// ---- start ----------------------------------------------------------------------------------------------------

ChoosePolicePursuitMode& startScreen(Transform& canvas) {
    Image& dim = dimmer(canvas, "PolicePursuitStart");
    auto& screen = dim.gameObject().addComponent<ChoosePolicePursuitMode>();
    Transform& c = card(dim.transform(), "Pursuit_Start_Card", {860, 600});
    look::text(c, "Pursuit_Start_Header", "READY FOR THE CHASE", 34, {0.5f, 1}, {0, -22}, {760, 44},
               TextAnchor::MiddleCenter, true, look::amber);
    screen.difficultyText = look::text(c, "Pursuit_Difficulty", "EASY", 22, {0.5f, 1}, {0, -66}, {760, 30},
                                       TextAnchor::MiddleCenter, true, look::teal);

    RectTransform& logo = UiFactory::element(c, "Pursuit_Car", {0, 1}, {60, -130}, {320, 170});
    // One picture per car, all on the same spot and in the order of carAssetNames(), each carrying
    // its car's name.
    for (const std::string& name : drive::carAssetNames())
        screen.cars.push_back(Ref<GameObject>(carPicture(logo.transform(), name, {320, 170})));
    screen.carLogo = Ref<GameObject>(logo.gameObject());

    // The records on this car and difficulty.
    Image& rec = look::panel(c, "Pursuit_Records", {1, 1, 1, 0.05f}, {1, 1}, {-50, -116}, {400, 260}, 16);
    Transform& r = rec.transform();
    look::text(r, "Records_Title", "YOUR RECORDS", 18, {0.5f, 1}, {0, -10}, {360, 26}, TextAnchor::MiddleCenter, true,
               look::amber);
    auto& panel = rec.gameObject().addComponent<RecordsPanel>();
    const char* labels[5] = {"LEVEL", "TIME", "POLICE CARS", "DISTANCE KM", "MONEY EARNED"};
    // Runs parallel to `labels`: entry i of both makes one row, so reordering one alone would put
    // values beside the wrong label.
    Ref<Text>* fields[5] = {&panel.level, &panel.passedTime, &panel.policeCarsCount, &panel.passedDistance,
                            &panel.earnedMoney};
    for (int i = 0; i < 5; ++i) {
        // Rows start at -48, -88, -128, -168 and -208. The last ends at -240 inside the 260 high
        // panel, so a sixth row would need a taller one.
        float y = -48.0f - 40.0f * static_cast<float>(i);
        look::text(r, std::string("Records_Label_") + std::to_string(i), labels[i], 17, {0, 1}, {24, y}, {200, 32},
                   TextAnchor::MiddleLeft, true, look::mutedText);
        *fields[i] = look::text(r, std::string("Records_Value_") + std::to_string(i), "0000", 26, {1, 1}, {-24, y},
                                {150, 32}, TextAnchor::MiddleRight, true);
    }
    screen.currentRecordsPanel = Ref<RecordsPanel>(panel);

    Button& start = look::button(c, Controls::StartPursuit, "HOLD TO START", look::ButtonStyle::Primary, {0.5f, 0}, {140, 34},
                                 {340, 76}, 28);
    Button& back = look::button(c, Controls::BackPursuit, "BACK", look::ButtonStyle::Secondary, {0.5f, 0}, {-190, 38}, {220, 68}, 26);
    // The lambda keeps a reference to `screen`, which is a component of the dimmer that also holds
    // this button, so both belong to one object tree.
    back.onClick.addListener(screen, [&screen] { screen.onBack(); });
    look::text(c, "Pursuit_Start_Hint", "Hold the button (or Enter) to start the run", 16, {0.5f, 0}, {0, 118}, {700, 24},
               TextAnchor::MiddleCenter, false, look::mutedText);
    dim.gameObject()
        .addComponent<KeyShortcuts>()
        .press({Key::Enter, Key::Space}, {GamepadButton::A}, start.gameObject())
        .press({Key::Escape, Key::Backspace}, {GamepadButton::B, GamepadButton::Back}, back.gameObject());

    // The loading screen is created without the canvas or the dimmer as parent, so hiding the
    // dimmer does not hide it and it is switched off separately below.
    look::LoadingScreen loading = look::loadingScreen("Pursuit_Loading", "STARTING THE PURSUIT");
    screen.loader = Ref<GameObject>(*loading.root);
    screen.loaderBar = Ref<Slider>(*loading.bar);
    loading.root->setActive(false);
    dim.gameObject().setActive(false);
    return screen;
}

}  // namespace

// ---- assembly ------------------------------------------------------------------------------------------------------

void buildPursuitMenus(Transform& canvas, const std::vector<GameObject*>& roomControls) {
    ChoosePolicePursuitTypeScript& type = difficultyScreen(canvas);
    ChoosePolicePursuitMode& start = startScreen(canvas);
    // Each screen refers to the other, so both must be built before either link can be set.
    type.choosePolicePursuitCanvas = Ref<GameObject>(start.gameObject());
    start.choosePolicePursuitTypeCanvas = Ref<GameObject>(type.gameObject());
    // Both scripts get the same list, as either screen can be the one that is open. Null entries
    // are skipped, and an empty list leaves nothing to hide.
    for (GameObject* g : roomControls)
        if (g) {
            type.roomControls.push_back(Ref<GameObject>(*g));
            start.roomControls.push_back(Ref<GameObject>(*g));
        }
    // Publishes the new screens in the slots their classes share. Building the menus again points
    // these slots at the newer pair.
    ChoosePolicePursuitTypeScript::screen() = Ref<GameObject>(type.gameObject());
    ChoosePolicePursuitMode::screen() = Ref<GameObject>(start.gameObject());
}

}  // namespace content
