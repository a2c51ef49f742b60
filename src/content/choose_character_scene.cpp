// "ChooseCharacter": the driver choice, in one of two styles, set by the scene's setting
// characterScreenStyle ("browse", the default, or "row"):
//
//   browse  one driver at a time on a lit platform, arrows either side, a form with the
//           driver's nickname, age and country, and (until the player has a name) the name
//           prompt with random suggestions; "Start" confirms
//   row     every driver standing in a row; a tap selects one, the glow and the camera glide
//           to it; "Choose_character" confirms
//
// Both store the driver and go on to "preLoader".
//
// Sections: setting | stage | browse style | row style | registration
#include <string>
#include <vector>

#include "content/character_figure.h"
#include "content/menu_look.h"
#include "content/menu_scenes.h"
#include "controls/Controls.h"
#include "controls/KeyShortcuts.h"
#include "controls/test.h"
#include "menus/CharacterData.h"
#include "menus/ChooseCharacter.h"
#include "menus/ChooseCharacterSceneManager.h"
#include "menus/ChooseCharacterUiScript.h"
#include "menus/TypeYourNameScript.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "state/GameLayers.h"
#include "state/PlayerModel.h"
#include "state/Pref.h"
#include "state/SoundEffects.h"

namespace content {

using namespace engine;

// ---- setting -------------------------------------------------------------------------------------------------

/// How the character screen starts: "browse" (one driver at a time, with the name form) or
/// "row" (all drivers in a row, tap one).
inline constexpr Pref<const char*> characterScreenStyle{"character_screen_style", "browse",
                                                        "style of the character screen: \"browse\" or \"row\""};

namespace {

// ---- stage ---------------------------------------------------------------------------------------------------

std::shared_ptr<Material> lit(Color c, float smoothness, Color emission = Color::black()) {
    // Each call makes a fresh material, so a loop that calls this gives each object its own. The
    // default black emission adds no light of its own; the strips, the rim and the glow disc pass
    // a colour to shine.
    auto m = Material::create(c);
    m->smoothness = smoothness;
    m->emission = emission;
    return m;
}

// With a parent, `at` and `scale` are local to it; with null the object is a scene root and `at`
// is a world position. The renderer is returned so that a caller can still change it, as the floor
// does to stop casting shadows.
MeshRenderer& solid(Transform* parent, const std::string& name, const std::shared_ptr<Mesh>& mesh,
                    const std::shared_ptr<Material>& m, Vec3 at, Vec3 scale) {
    GameObject& g = parent ? GameObject::create(name, *parent) : GameObject::create(name);
    g.transform().setLocalPosition(at);
    g.transform().setLocalScale(scale);
    auto& r = g.addComponent<MeshRenderer>();
    r.mesh = mesh;
    r.setSharedMaterial(m);
    return r;
}

/// Turns its object slowly about the vertical axis.
class SlowTurn : public Component {
public:
    float degreesPerSecond = 14.0f;
    // Scaling by the frame time keeps the speed the same at any frame rate: at 14 degrees per
    // second a full turn takes about 26 seconds. World space keeps the axis vertical even if the
    // object is tilted.
    void update() override { transform().rotate(Vec3::up(), degreesPerSecond * Time::deltaTime(), Space::World); }
};

/// The stage's one sun (the renderer lights with the brightest directional light only), from
/// `yaw` degrees: it should fall on the drivers' faces from the camera's side.
void stageLight(float yaw) {
    // These settings are global and not owned by the scene, so they would carry over into the next
    // one. Both styles therefore also call floorAndWall, whose StageReset object restores the
    // defaults when it is destroyed.
    auto& env = RenderSettings::environment();
    env.ambientSky = {0.34f, 0.46f, 0.60f, 1};
    env.ambientEquator = {0.18f, 0.24f, 0.30f, 1};
    env.ambientGround = {0.06f, 0.07f, 0.09f, 1};
    env.fog = true;
    env.fogMode = FogMode::Linear;
    // The same colour as the camera's background in stageCamera, so distant parts of the floor
    // fade into the backdrop without an edge. Change both together. In browse style the back wall,
    // roughly 14.6 m from the camera, is a little over a third fogged: (14.6 - 8) / 18.
    env.fogColor = {0.02f, 0.06f, 0.10f, 1};
    env.fogStartDistance = 8.0f;
    env.fogEndDistance = 26.0f;
    GameObject& key = GameObject::create("Key_Light");
    key.transform().setEulerAngles({48, yaw, 0});
    Light& l = key.addComponent<Light>();
    l.type = LightType::Directional;
    l.intensity = 0.95f;
    l.color = {1.0f, 0.96f, 0.90f, 1};
    l.shadows = LightShadows::Soft;
}

/// Keeps the screen's own keys quiet while the name prompt covers it.
class KeysUnlessCovered : public Component {
public:
    Ref<KeyShortcuts> keys;
    Ref<GameObject> cover;
    // The state is read anew each frame, so whoever opens or closes the cover need not tell this
    // component. A cover that is gone counts as closed, which gives the keys back rather than
    // leaving them off.
    void update() override {
        GameObject* c = cover.get();
        if (KeyShortcuts* k = keys.get()) k->setEnabled(!(c && c->activeInHierarchy()));
    }
    // The negative order puts this check ahead of components with the default order. In the frame
    // where Enter closes the prompt the screen's keys are still off, so the same press does not
    // also start the game.
    int executionOrder() const override { return -50; }
};

/// Keeps a label under a figure of the row: its name, and amber while it is the chosen one.
class NameTag : public Component {
public:
    Ref<GameObject> figure;
    Ref<Canvas> canvas;
    // Placed in lateUpdate so that the label follows where the figure and the camera ended up
    // after this frame's updates, not where they were a frame ago.
    void lateUpdate() override {
        GameObject* f = figure.get();
        Camera* cam = Camera::main();
        Canvas* c = canvas.get();
        RectTransform* rt = gameObject().getComponent<RectTransform>();
        if (!f || !cam || !c || !rt) return;
        // The point is 2.05 m above the figure's feet, just over the head of a driver of the
        // standard 1.78 m. With the label's bottom-centre pivot, set in buildRow, the text stands
        // on that point.
        Vec3 p = cam->worldToScreenPoint(f->transform().position() + Vec3{0, 2.05f, 0});
        // Screen points are in pixels but anchored positions are in canvas units: at a scale
        // factor of 1.5, pixel 960 becomes 640. A factor of zero or less is replaced by 1 to avoid
        // dividing by it.
        float scale = c->scaleFactor() > 0 ? c->scaleFactor() : 1.0f;
        rt->setAnchoredPosition({p.x / scale, p.y / scale});
        // The choice is recognised by comparing the object's name with the stored driver, so each
        // figure must carry the bare character name. Reading it every frame recolours the tags
        // without any message from the chooser.
        if (Text* t = gameObject().getComponent<Text>())
            t->color = f->name() == PlayerModel::instance().Character() ? look::amber : look::white;
    }
};

/// Puts the engine's light back when the screen goes.
class StageReset : public Component {
public:
    void onDestroy() override { RenderSettings::resetToDefaults(); }
};

// The set both styles share. The reset object comes along with it, so any style that builds this
// stage also gives the global light and fog back when the scene's objects are destroyed.
void floorAndWall() {
    GameObject::create("Stage_Reset").addComponent<StageReset>();
    solid(nullptr, "Stage_Floor", Mesh::plane(60, 60), lit({0.06f, 0.08f, 0.11f, 1}, 0.6f), {0, 0, 0}, {1, 1, 1}).castShadows =
        false;
    solid(nullptr, "Stage_Wall", Mesh::box(), lit({0.04f, 0.07f, 0.10f, 1}, 0.2f), {0, 4, 9}, {40, 8, 0.4f});
    // Eleven glowing strips, 2.2 m apart from x = -11 to 11. They are centred at z 8.7 and 0.1 m
    // deep, which leaves them 5 cm clear of the wall's front face at 8.8, so the two surfaces do
    // not flicker.
    for (int i = -5; i <= 5; ++i)
        solid(nullptr, "Stage_Strip", Mesh::box(), lit({0.1f, 0.5f, 0.5f, 1}, 0.3f, {0.15f, 0.80f, 0.76f, 1}),
              {static_cast<float>(i) * 2.2f, 2.6f, 8.7f}, {0.12f, 4.4f, 0.1f});
}

// A name whose data does not load is left out, so the result holds no null entries but may be
// shorter than characterNames(). Do not use an index from one list in the other.
std::vector<std::shared_ptr<CharacterData>> characterAssets() {
    std::vector<std::shared_ptr<CharacterData>> list;
    for (const std::string& name : characterNames())
        if (auto data = CharacterData::load(name)) list.push_back(data);
    return list;
}

// Both points are in world space, even with a parent. In the row style the rig stands at x = 2 and
// the camera at x = -3.2, so the camera keeps a local offset of -5.2 as the rig moves. The
// position is set before lookAt, which needs it to find the direction.
Camera& stageCamera(Transform* parent, Vec3 at, Vec3 lookAt) {
    GameObject& cam = parent ? GameObject::create("Main Camera", *parent) : GameObject::create("Main Camera");
    cam.setTag("MainCamera");
    cam.transform().setPosition(at);
    cam.transform().lookAt(lookAt);
    Camera& camera = cam.addComponent<Camera>();
    camera.fieldOfView = 40;
    camera.clearFlags = CameraClearFlags::SolidColor;
    camera.backgroundColor = {0.02f, 0.06f, 0.10f, 1};
    return camera;
}

Image& card(Transform& parent, const std::string& name, Vec2 anchor, Vec2 at, Vec2 size) {
    Image& c = look::panel(parent, name, look::card, anchor, at, size, 22);
    c.outlineWidth = 1.5f;
    c.outlineColor = {look::teal.r, look::teal.g, look::teal.b, 0.35f};
    return c;
}

// `y` is the label's offset from the top of the card, negative downwards, and the box starts 26
// units lower. Nickname at -70 puts its box from -96 to -164, which leaves 8 units before the next
// label at -172; the fields must stay at least 102 apart.
InputField& formField(Transform& parent, const std::string& name, const std::string& label, float y,
                      InputField::ContentType type, int limit) {
    look::text(parent, name + "_Label", label, 15, {0, 1}, {28, y}, {300, 22}, TextAnchor::MiddleLeft, true, look::teal);
    InputField& f = UiFactory::inputField(parent, name, label);
    RectTransform* rt = f.gameObject().getComponent<RectTransform>();
    // Both anchors sit on the same corner, so the size set below is the box's real size and does
    // not grow with the card.
    rt->setAnchorMin({0, 1});
    rt->setAnchorMax({0, 1});
    rt->setPivot({0, 1});
    rt->setAnchoredPosition({28, y - 26});
    rt->setSizeDelta({324, 68});
    f.contentType = type;
    f.characterLimit = limit;
    if (Text* t = f.textComponent.get()) t->fontSize = 24;
    return f;
}

// ---- browse style --------------------------------------------------------------------------------------------

void buildBrowse() {
    // This camera looks along +z, so a yaw of -30 brings the light from behind it and a little
    // from the right, onto the faces of drivers turned towards the camera.
    stageLight(-30);
    floorAndWall();
    // The disc is one unit wide and one unit high, so a scale reads directly as diameter and
    // thickness. The platform, 0.12 thick and centred at 0.06, has its top at 0.12, the height of
    // the spawn point below. The rim is 2.36 wide against 2.2, so 8 cm of it shows all round.
    auto disc = Mesh::cylinder(0.5f, 1.0f, 48);
    solid(nullptr, "Platform", disc, lit({0.09f, 0.11f, 0.14f, 1}, 0.8f), {-0.9f, 0.06f, 0}, {2.2f, 0.12f, 2.2f});
    solid(nullptr, "Platform_Rim", disc, lit(look::teal, 0.4f, {0.10f, 0.70f, 0.66f, 1}), {-0.9f, 0.02f, 0},
          {2.36f, 0.04f, 2.36f});
    GameObject& spawn = GameObject::create("CharacterSpawnPosition");
    spawn.transform().setPosition({-0.9f, 0.12f, 0});
    // Figures are built facing +z; 180 degrees turns them to the camera and the other 8 give a
    // slight angle.
    spawn.transform().setRotation(Quat::euler(0, 188, 0));
    // Speed 0 replaces the default of 14, so the spawn point keeps the heading set above.
    spawn.addComponent<SlowTurn>().degreesPerSecond = 0;
    // The camera aims at x = 0.2 while the driver stands at x = -0.9, which moves the driver left
    // of centre and leaves the right side of the screen to the form.
    stageCamera(nullptr, {0.2f, 1.4f, -5.8f}, {0.2f, 0.95f, 0});

    Canvas& canvas = look::canvas("ChooseCharacter_UI");
    Transform& root = canvas.transform();
    look::text(root, "Header_Text", "CHOOSE YOUR DRIVER", 36, {0.5f, 1}, {0, -30}, {1000, 52}, TextAnchor::MiddleCenter, true);
    look::panel(root, "Header_Rule", look::amber, {0.5f, 1}, {0, -86}, {120, 5}, 2.5f);

    // Arrows either side of the driver.
    Button& left = look::button(root, Controls::CharacterLeft, "<", look::ButtonStyle::Round, {0.5f, 0.5f}, {-420, 10}, {72, 72}, 34);
    Button& right = look::button(root, Controls::CharacterRight, ">", look::ButtonStyle::Round, {0.5f, 0.5f}, {-20, 10}, {72, 72}, 34);

    // The form.
    Image& formCard = card(root, "Character_Form", {1, 0.5f}, {-60, 20}, {380, 400});
    Transform& form = formCard.transform();
    look::text(form, "Form_Title", "DRIVER", 26, {0, 1}, {28, -18}, {320, 36}, TextAnchor::MiddleLeft, true);
    auto& ui = canvas.gameObject().addComponent<ChooseCharacterUiScript>();
    // The limit of 16 matches the one on the prompt's name field, so a name accepted there also
    // fits here.
    ui.nameInput = formField(form, "Nickname_Input", "NICKNAME", -70, InputField::ContentType::Standard, 16);
    ui.ageInput = formField(form, "Age_Input", "AGE", -172, InputField::ContentType::IntegerNumber, 3);
    ui.nationInput = formField(form, "Country_Input", "COUNTRY", -274, InputField::ContentType::Standard, 24);

    Button& start = look::button(root, Controls::Start, "START", look::ButtonStyle::Primary, {0.5f, 0}, {0, 56}, {320, 76}, 32);
    ui.startButton = start;
    look::text(root, "Start_Hint", "Left / Right change driver  \xC2\xB7  Enter start", 16, {0.5f, 0}, {0, 24},
               {600, 24}, TextAnchor::MiddleCenter, false, look::mutedText);

    // The name prompt, over everything, until the player has a name.
    Image& dim = look::panel(root, "TypeYourName", {0.0f, 0.02f, 0.05f, 0.78f}, {0.5f, 0.5f}, {}, {1280, 720}, 0, true);
    // Stretching with no margin replaces the 1280 x 720 given above, so the dimming also covers
    // screens of other shapes.
    dim.rectTransform()->stretch(0);
    Image& promptCard = card(dim.transform(), "Name_Card", {0.5f, 0.5f}, {}, {560, 320});
    Transform& pc = promptCard.transform();
    look::text(pc, "Name_Title", "WHAT'S YOUR NAME?", 30, {0.5f, 1}, {0, -26}, {500, 44}, TextAnchor::MiddleCenter, true);
    look::text(pc, "Name_Hint", "Type a name or take a suggestion", 17, {0.5f, 1}, {0, -66}, {500, 26},
               TextAnchor::MiddleCenter, false, look::mutedText);
    InputField& nameField = UiFactory::inputField(pc, "Name_Input", "Your name");
    RectTransform* nrt = nameField.gameObject().getComponent<RectTransform>();
    nrt->setAnchorMin({0.5f, 1});
    nrt->setAnchorMax({0.5f, 1});
    nrt->setPivot({0.5f, 1});
    // The field is 370 wide and centred at -54, so it spans -239 to 131 and leaves the right of
    // the card to the NEW button at 200.
    nrt->setAnchoredPosition({-54, -104});
    nrt->setSizeDelta({370, 68});
    nameField.characterLimit = 16;
    if (Text* t = nameField.textComponent.get()) t->fontSize = 26;
    look::button(pc, Controls::NewName, "NEW", look::ButtonStyle::Secondary, {0.5f, 1}, {200, -104}, {90, 68}, 18);
    Button& cont = look::button(pc, Controls::NameContinue, "CONTINUE", look::ButtonStyle::Primary, {0.5f, 0}, {0, 30}, {300, 68}, 28);
    auto& prompt = dim.gameObject().addComponent<TypeYourNameScript>();
    prompt.names = {"Nova", "Blaze", "Kestrel", "Rook", "Ember", "Drift King", "Comet", "Vega", "Onyx", "Raven"};
    prompt.nameInputField = nameField;
    // The script hides the object it sits on. The card, the voice and the prompt's own shortcuts
    // go with it, so nothing of the prompt reacts once it is closed.
    prompt.typeYourName = dim.gameObject();
    auto& voice = dim.gameObject().addComponent<AudioSource>();
    voice.clip = AudioClip::load(SoundEffects::buttonClick2Path);
    // The click is heard even while the audio listener is paused.
    voice.ignoreListenerPause = true;
    prompt.audioSource = voice;

    GameObject& managerObject = GameObject::create("ChooseCharacterSceneManager");
    auto& manager = managerObject.addComponent<ChooseCharacterSceneManager>();
    manager.characters = characterAssets();
    manager.characterSpawnPosition = spawn;
    auto& keys = managerObject.addComponent<KeyShortcuts>();
    keys.press({Key::Left}, {GamepadButton::DPadLeft, GamepadButton::LeftShoulder}, left.gameObject());
    keys.press({Key::Right}, {GamepadButton::DPadRight, GamepadButton::RightShoulder}, right.gameObject());
    keys.press({Key::Enter, Key::Space}, {GamepadButton::A}, start.gameObject());
    auto& quiet = managerObject.addComponent<KeysUnlessCovered>();
    quiet.keys = keys;
    quiet.cover = dim.gameObject();
    // Enter and A are bound to Start as well. These shortcuts live on the prompt's object, so they
    // listen only while it is shown, which is when KeysUnlessCovered silences the others. Space is
    // not bound here, as a typed name may contain one.
    dim.gameObject().addComponent<KeyShortcuts>().press({Key::Enter}, {GamepadButton::A}, cont.gameObject());
    // Done last, when everything on the prompt is wired. A player who already has a name begins
    // with the prompt hidden, and KeysUnlessCovered then leaves the screen's keys on.
    dim.gameObject().setActive(!PlayerModel::instance().isNameSet());
}

// ---- row style -----------------------------------------------------------------------------------------------

void buildRow() {
    stageLight(62);  // the camera looks along +x at the row, which faces it
    floorAndWall();
    Layers::setName(GameLayers::CharacterRow, GameLayers::CharacterRowName);
    GameObject& rig = GameObject::create("Character_Rig");
    // The rig starts level with the middle of the row. The camera and the fill light are its
    // children, so moving the rig along z slides the view past the drivers at a constant distance
    // and angle.
    rig.transform().setPosition({2, 0, 0});
    auto& chooser = rig.addComponent<ChooseCharacter>();
    chooser.transitionSpeed = 7.0f;
    stageCamera(&rig.transform(), {-3.2f, 1.5f, 0}, {2, 1.0f, 0});
    // A cool lamp over the camera's shoulder softens the shadow side of the faces.
    GameObject& fill = GameObject::create("Fill_Light", rig.transform());
    fill.transform().setLocalPosition({-2.4f, 2.6f, 1.6f});
    Light& fl = fill.addComponent<Light>();
    fl.type = LightType::Point;
    fl.range = 9.0f;
    fl.intensity = 1.1f;
    fl.color = {0.80f, 0.90f, 1.0f, 1};

    std::vector<std::string> names = characterNames();
    auto disc = Mesh::cylinder(0.5f, 1.0f, 40);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Centres the row on z = 0 with 1.7 m between drivers. Four names give -2.55, -0.85, 0.85
        // and 2.55; a single one stands at 0.
        float z = (static_cast<float>(i) - (static_cast<float>(names.size()) - 1) * 0.5f) * 1.7f;
        solid(nullptr, "Row_Platform", disc, lit({0.09f, 0.11f, 0.14f, 1}, 0.8f), {2, 0.04f, z}, {1.2f, 0.08f, 1.2f});
        GameObject* figure = instantiate("Characters/Moulds/" + names[i], {2, 0.08f, z}, Quat::euler(0, -90, 0));
        // A figure that cannot be made leaves its platform empty. The others keep their places,
        // because z comes from the index in `names` and not from the number of figures built.
        if (!figure) continue;
        // The bare name matters: the tags print it, and NameTag compares it with the stored driver
        // to pick the amber one.
        figure->setName(names[i]);
        figure->setLayer(GameLayers::CharacterRow);
        auto& box = figure->addComponent<BoxCollider>();
        // A box from the feet up to 1.9 m, easier to hit than the thin limbs. At 0.8 m wide in a
        // row spaced 1.7 m apart, neighbouring boxes stay 0.9 m clear of each other.
        box.setSize({0.8f, 1.9f, 0.8f});
        box.setCenter({0, 0.95f, 0});
        figure->setActive(true);
        chooser.charArray.emplace_back(*figure);
    }
    // The glow's own scale is 1 (its tap pulse ends at scale 1); the flat disc is its child.
    GameObject& glow = GameObject::create("Glow_Panel");
    // The disc is 2 cm thick around this height, so its top at 0.095 lies above the platforms' top
    // at 0.08. It is 1.3 wide against their 1.2, which leaves an amber rim 5 cm wide.
    glow.transform().setPosition({2, 0.085f, 0});
    solid(&glow.transform(), "Glow_Disc", disc, lit(look::amber, 0.3f, {1.0f, 0.62f, 0.12f, 1}), {}, {1.3f, 0.02f, 1.3f});
    chooser.glowPanel = glow;

    Canvas& canvas = look::canvas("ChooseCharacter_UI");
    Transform& root = canvas.transform();
    // Made before the header and the buttons, so it lies beneath them and they get a tap first;
    // what they leave reaches this full-screen area.
    RectTransform& area = UiFactory::element(root, "Row_Drag_Area", {0.5f, 0.5f});
    area.stretch(0);
    Image& hit = area.gameObject().addComponent<Image>();
    // Fully transparent, but still needed: the area has to carry a graphic for pointer events to
    // land on it.
    hit.color = {0, 0, 0, 0};
    area.gameObject().addComponent<test>();
    look::text(root, "Header_Text", "TAP YOUR DRIVER", 36, {0.5f, 1}, {0, -30}, {1000, 52}, TextAnchor::MiddleCenter, true);
    look::panel(root, "Header_Rule", look::amber, {0.5f, 1}, {0, -86}, {120, 5}, 2.5f);
    Button& choose =
        look::button(root, Controls::ChooseCharacter, "CHOOSE", look::ButtonStyle::Primary, {0.5f, 0}, {0, 56}, {320, 76}, 32);
    chooser.startButton = choose;
    // The arrows step along the row, as the arrow keys do.
    Button& left = look::button(root, Controls::CharacterLeft, "<", look::ButtonStyle::Round, {0.5f, 0}, {-250, 60},
                                {72, 72}, 34);
    Button& right = look::button(root, Controls::CharacterRight, ">", look::ButtonStyle::Round, {0.5f, 0}, {250, 60},
                                 {72, 72}, 34);
    look::text(root, "Row_Hint", "Tap a driver  \xC2\xB7  Left / Right  move  \xC2\xB7  Enter  choose", 16, {0.5f, 0},
               {0, 22}, {700, 24}, TextAnchor::MiddleCenter, false, look::mutedText)
        .raycastTarget = false;
    RectTransform& holder = UiFactory::element(root, "Loader_Holder", {1, 0}, {-70, 70}, {60, 60});
    chooser.loaderIcon = look::spinner(holder.transform(), "Loader_Icon", {0.5f, 0.5f}, {}, 48);
    canvas.gameObject()
        .addComponent<KeyShortcuts>()
        .press({Key::Enter, Key::Space}, {GamepadButton::A}, choose.gameObject())
        .press({Key::Left}, {GamepadButton::DPadLeft, GamepadButton::LeftShoulder}, left.gameObject())
        .press({Key::Right}, {GamepadButton::DPadRight, GamepadButton::RightShoulder}, right.gameObject());
    // Goes through the figures actually built and not the names, so a driver without a figure gets
    // no tag. The tags are anchored at the canvas's lower left corner because NameTag writes
    // positions measured from there.
    for (const auto& f : chooser.charArray) {
        GameObject* g = f.get();
        if (!g) continue;
        Text& tag = look::text(root, g->name() + "_Tag", g->name(), 26, {0, 0}, {}, {240, 36}, TextAnchor::MiddleCenter, true);
        tag.gameObject().getComponent<RectTransform>()->setPivot({0.5f, 0});
        auto& follow = tag.gameObject().addComponent<NameTag>();
        follow.figure = f;
        follow.canvas = canvas;
    }
}

void buildChooseCharacter() {
    look::soundEffects();
    // Any value other than "row", a misspelt one included, gives the browse style.
    if (characterScreenStyle.get() == "row") buildRow();
    else buildBrowse();
}

}  // namespace

// Only hands the builder over; the stage itself is built when the scene is loaded. `def` is moved
// from in the last step, so set all its fields before that.
void registerChooseCharacterScene() {
    SceneDef def;
    def.build = buildChooseCharacter;
    def.minimumFrames = 30;  // the title's loading screen shows for half a second at least
    SceneManager::registerScene("ChooseCharacter", std::move(def));
}

}  // namespace content
