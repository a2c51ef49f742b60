// "Garage", the first version of the hub: a showroom (floor, a turning platform with the spot
// "ShowroomSpot" where the selected car stands, light strips), the selected car's name and
// price, the player's name and money, and "Start_Button", which opens the free-drive world
// choice. The world choice stores the shown world as the drive's world; its start sets a free
// drive and loads "game".
//
// Sections: showroom | world pictures | behaviours | interface | registration
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "content/free_worlds.h"
#include "content/menu_look.h"
#include "content/menu_scenes.h"
#include "content/service_objects.h"
#include "controls/Controls.h"
#include "controls/InputManager.h"
#include "controls/KeyShortcuts.h"
#include "loading/LoadingProgress.h"
#include "multiplayer/VehicleScript.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "services/AdsController.h"
#include "services/StatisticsUtil.h"
#include "state/CarData.h"
#include "state/Enums.h"
#include "state/GameManager.h"
#include "state/Money.h"
#include "state/PlayerModel.h"

namespace content {

using namespace engine;

namespace {

// ---- showroom --------------------------------------------------------------------------------------------------

std::shared_ptr<Material> material(Color c, float smoothness, float metallic = 0.0f, Color emission = Color::black()) {
    auto m = Material::create(c);
    m->smoothness = smoothness;
    m->metallic = metallic;
    m->emission = emission;
    return m;
}

MeshRenderer& part(Transform* parent, const std::string& name, const std::shared_ptr<Mesh>& mesh,
                   const std::shared_ptr<Material>& m, Vec3 position, Vec3 scale = {1, 1, 1}) {
    GameObject& g = parent ? GameObject::create(name, *parent) : GameObject::create(name);
    g.transform().setLocalPosition(position);
    g.transform().setLocalScale(scale);
    auto& r = g.addComponent<MeshRenderer>();
    r.mesh = mesh;
    r.setSharedMaterial(m);
    return r;
}

/// Dark tiles with thin teal seams, 2 m per tile at the texture scale used below.
std::shared_ptr<Texture2D> floorTexture() {
    constexpr int size = 256;
    auto t = std::make_shared<Texture2D>(size, size);
    t->name = "showroom_floor";
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            bool seam = x < 3 || y < 3;
            float grain = 0.02f * static_cast<float>(((x * 7 + y * 13) ^ (x * y)) % 5) / 4.0f;
            Color c = seam ? Color{0.10f, 0.42f, 0.44f, 1} : Color{0.07f + grain, 0.085f + grain, 0.11f + grain, 1};
            t->setPixel(x, y, c);
        }
    t->apply();
    return t;
}

/// Turns its object about the vertical axis.
class Turntable : public Component {
public:
    float degreesPerSecond = 10.0f;
    void update() override { transform().rotate(Vec3::up(), degreesPerSecond * Time::deltaTime(), Space::World); }
};

/// Puts the selected car on the turntable: a copy of its template, standing on its bottom
/// point, engine off, not drivable, held kinematic and heavy (mass 10000) so nothing pushes it.
/// It is no player car: the driving package must not adopt it.
class ShowroomCar : public Component {
public:
    void start() override {
        auto prefab = Resources::load("Vehicles/" + PlayerModel::instance().SelectedCar());
        if (!prefab) return;
        GameObject* car = instantiate(*prefab, &transform());
        if (!car) return;
        car->setName(stripCloneSuffix(car->name()));
        car->setTag("Untagged");
        car->transform().setLocalPosition(Vec3::zero());
        car->transform().setLocalRotation(Quat::euler(0, 150, 0));
        if (auto* vs = car->getComponent<VehicleScript>(); vs && vs->bottom) {
            Vec3 lift = car->transform().position() - vs->bottom->transform().position();
            car->transform().setPosition(transform().position() + lift);
        }
        if (auto* rb = car->getComponent<Rigidbody>()) {
            rb->setMass(10000);
            rb->setIsKinematic(true);
        }
        if (auto* cc = car->getComponent<CarController>()) {
            cc->engineRunning = false;
            cc->canControl = false;
        }
        car->setActive(true);
    }
};

/// The showroom's light: dark, with a teal fog into the background. Puts the engine's
/// defaults back when the garage goes, so the next scene starts from them.
class ShowroomLighting : public Component {
public:
    void awake() override {
        auto& env = RenderSettings::environment();
        env.ambientSky = {0.30f, 0.42f, 0.55f, 1};
        env.ambientEquator = {0.16f, 0.22f, 0.28f, 1};
        env.ambientGround = {0.06f, 0.07f, 0.09f, 1};
        env.ambientIntensity = 0.9f;
        env.fog = true;
        env.fogMode = FogMode::Linear;
        env.fogColor = {0.02f, 0.06f, 0.10f, 1};
        env.fogStartDistance = 14.0f;
        env.fogEndDistance = 40.0f;
        env.stars = 0.0f;
    }
    void onDestroy() override { RenderSettings::resetToDefaults(); }
};

void buildShowroom() {
    GameObject& lighting = GameObject::create("Showroom_Lighting");
    lighting.addComponent<ShowroomLighting>();

    auto box = Mesh::box();
    auto cylinder = Mesh::cylinder(0.5f, 1.0f, 64);

    auto floorMat = material({1, 1, 1, 1}, 0.75f, 0.2f);
    floorMat->mainTexture = floorTexture();
    floorMat->textureScale = {40, 40};
    auto& floor = part(nullptr, "Showroom_Floor", Mesh::plane(80, 80), floorMat, {0, 0, 0});
    floor.castShadows = false;

    GameObject& table = GameObject::create("Turntable");
    table.addComponent<Turntable>();
    part(&table.transform(), "Turntable_Top", cylinder, material({0.09f, 0.11f, 0.14f, 1}, 0.85f, 0.6f), {0, 0.12f, 0},
         {6.6f, 0.24f, 6.6f});
    part(&table.transform(), "Turntable_Rim", cylinder,
         material(look::teal, 0.5f, 0.0f, {0.10f, 0.75f, 0.70f, 1}), {0, 0.05f, 0}, {6.95f, 0.10f, 6.95f});
    GameObject& spot = GameObject::create("ShowroomSpot", table.transform());
    spot.transform().setLocalPosition({0, 0.24f, 0});
    spot.addComponent<ShowroomCar>();

    // Light strips on the back wall and the sides.
    auto stripTeal = material({0.1f, 0.5f, 0.5f, 1}, 0.3f, 0.0f, {0.15f, 0.85f, 0.80f, 1});
    auto stripWhite = material({0.6f, 0.6f, 0.6f, 1}, 0.3f, 0.0f, {0.85f, 0.90f, 0.95f, 1});
    auto wallMat = material({0.05f, 0.07f, 0.10f, 1}, 0.2f);
    part(nullptr, "Back_Wall", box, wallMat, {0, 4, 14}, {40, 8, 0.5f});
    for (int i = -6; i <= 6; ++i) {
        float x = static_cast<float>(i) * 2.6f;
        float h = 3.2f + 1.6f * static_cast<float>(std::abs(i) % 3);
        part(nullptr, "Light_Strip", box, i % 2 == 0 ? stripTeal : stripWhite, {x, h * 0.5f + 0.4f, 13.6f},
             {0.18f, h, 0.12f});
    }
    part(nullptr, "Light_Bar", box, stripWhite, {0, 7.2f, 13.6f}, {34, 0.14f, 0.12f});
    for (int side : {-1, 1})
        part(nullptr, "Side_Strip", box, stripTeal, {static_cast<float>(side) * 11.0f, 0.06f, 2}, {0.12f, 0.06f, 24});

    GameObject& sun = GameObject::create("Key_Light");
    sun.transform().setEulerAngles({52, -28, 0});
    Light& key = sun.addComponent<Light>();
    key.type = LightType::Directional;
    key.intensity = 0.75f;
    key.color = {0.85f, 0.92f, 1.0f, 1};
    key.shadows = LightShadows::Soft;

    GameObject& top = GameObject::create("Top_Light");
    top.transform().setPosition({0, 9, 0});
    top.transform().setEulerAngles({90, 0, 0});
    Light& spotLight = top.addComponent<Light>();
    spotLight.type = LightType::Spot;
    spotLight.intensity = 3.2f;
    spotLight.range = 16.0f;
    spotLight.spotAngle = 64.0f;
    spotLight.color = {1.0f, 0.97f, 0.92f, 1};
    for (int side : {-1, 1}) {
        GameObject& fill = GameObject::create("Rim_Light");
        fill.transform().setPosition({static_cast<float>(side) * 5.0f, 4.5f, 2.0f});
        Light& l = fill.addComponent<Light>();
        l.type = LightType::Point;
        l.intensity = 0.9f;
        l.range = 10.0f;
        l.color = {0.25f, 0.85f, 0.85f, 1};
    }

    GameObject& cam = GameObject::create("Main Camera");
    cam.setTag("MainCamera");
    cam.transform().setPosition({0, 2.6f, -8.6f});
    cam.transform().lookAt({0, 0.7f, 0});
    Camera& camera = cam.addComponent<Camera>();
    camera.fieldOfView = 46;
    camera.clearFlags = CameraClearFlags::SolidColor;
    camera.backgroundColor = {0.02f, 0.06f, 0.10f, 1};
}

// ---- world pictures --------------------------------------------------------------------------------------------

/// A picture of a world built from panels: its sky and a skyline with lit windows.
GameObject& worldPicture(Transform& parent, const FreeWorld& w, int seed) {
    Image& sky = look::panel(parent, "World_Picture_" + Enums::toString(w.scene), w.skyTop, {0.5f, 0.5f}, {},
                             {560, 220}, 16);
    sky.bottomTint = {w.skyBottom.r / w.skyTop.r, w.skyBottom.g / w.skyTop.g, w.skyBottom.b / w.skyTop.b, 1};
    sky.gameObject().addComponent<RectMask>();
    Transform& pic = sky.transform();
    if (w.scene == Enums::Scenes::SanFrancisco) {
        // The sun behind the hills.
        look::panel(pic, "Sun", {1.0f, 0.82f, 0.45f, 0.9f}, {0.5f, 0}, {120, 40}, {110, 110}, 55);
        for (int i = 0; i < 3; ++i)
            look::panel(pic, "Hill", {w.skyline.r * 1.6f, w.skyline.g * 1.6f, w.skyline.b * 1.6f, 1}, {0.5f, 0},
                        {-220.0f + 220.0f * static_cast<float>(i), -150}, {420, 300}, 150);
    }
    std::uint32_t h = 2166136261u ^ static_cast<std::uint32_t>(seed);
    auto next = [&h] {
        h = h * 16777619u + 0x9E3779B9u;
        return static_cast<float>((h >> 8) & 0xFFFF) / 65535.0f;
    };
    float x = -280;
    while (x < 280) {
        float width = 34 + 40 * next();
        float height = 40 + (w.towerHeight - 40) * next();
        Image& tower = look::panel(pic, "Tower", w.skyline, {0.5f, 0}, {x + width * 0.5f, 0}, {width - 4, height}, 2);
        for (float wy = 12; wy < height - 10; wy += 16)
            for (float wx = 6; wx < width - 12; wx += 11)
                if (next() > 0.45f)
                    look::panel(tower.transform(), "Window", {w.windows.r, w.windows.g, w.windows.b, 0.75f}, {0, 0},
                                {wx, wy}, {5, 7}, 1);
        x += width;
    }
    return sky.gameObject();
}

// ---- behaviours ------------------------------------------------------------------------------------------------

/// The free-drive world choice: the arrows browse the worlds (wrapping both ways) and store
/// the shown one as the drive's world at once; start sets a free drive and loads "game";
/// back closes the panel.
class WorldChoicePanel : public Component {
public:
    Ref<Text> nameText;
    Ref<Text> infoText;
    std::vector<Ref<GameObject>> pictures;  ///< one per world, in freeDriveWorlds() order
    std::vector<Ref<Image>> dots;
    Ref<GameObject> garageBar;  ///< the garage's own controls, hidden while the panel is open
    Ref<GameObject> loadingRoot;
    Ref<Slider> loadingBar;
    int currentSceneIndex = 0;
    bool starting = false;

    void onEnable() override {
        int n = static_cast<int>(freeDriveWorlds().size());
        int stored = PlayerModel::instance().lastCoosedSceneIndex();
        select(stored >= 0 && stored < n ? stored : 0);
    }

    void update() override {
        if (starting) return;
        int n = static_cast<int>(freeDriveWorlds().size());
        if (InputManager::getSingleTouchBool(Controls::RightScene)) {
            look::click();
            select((currentSceneIndex + 1) % n);
        }
        if (InputManager::getSingleTouchBool(Controls::LeftScene)) {
            look::click();
            select((currentSceneIndex - 1 + n) % n);
        }
        if (InputManager::getSingleTouchBool(Controls::StartGame)) startGame();
        else if (InputManager::getSingleTouchBool(Controls::BackScene)) back();
    }

private:
    void select(int index) {
        currentSceneIndex = index;
        const FreeWorld& w = freeDriveWorlds()[static_cast<std::size_t>(index)];
        PlayerModel& profile = PlayerModel::instance();
        profile.setLastCoosedSceneIndex(index);
        std::string scene = Enums::toString(w.scene);
        GameManager::Instance().choosedSceneName = scene;
        profile.setSavedPositionSceneName(scene);
        if (Text* t = nameText.get()) t->setText(w.displayName);
        if (Text* t = infoText.get()) t->setText(w.info);
        for (std::size_t i = 0; i < pictures.size(); ++i)
            if (GameObject* p = pictures[i].get()) p->setActive(static_cast<int>(i) == index);
        for (std::size_t i = 0; i < dots.size(); ++i)
            if (Image* d = dots[i].get())
                d->color = static_cast<int>(i) == index ? look::teal : Color{1, 1, 1, 0.25f};
    }

    void startGame() {
        starting = true;
        GameManager& state = GameManager::Instance();
        StatisticsUtil::trackEvent(AnalyticsEvents::select_world_ + state.choosedSceneName);
        state.isOnline = false;
        look::click();
        state.gameType = Enums::GameType::Local;
        if (GameObject* l = loadingRoot.get()) l->setActive(true);
        auto op = SceneManager::loadSceneAsync("game", LoadSceneMode::Single);
        startSequence(showLoadProgress(op, loadingBar));
        AdsController::loadAndShowInterstitial(nullptr, "start_game", false);
    }

    void back() {
        look::click();
        GameManager::Instance().blockRaycast = false;
        if (GameObject* bar = garageBar.get()) bar->setActive(true);
        gameObject().setActive(false);
    }
};

/// The garage hub of this first version: fills in the texts, and opens the world choice on
/// "Start_Button".
class GarageShowroom : public Component {
public:
    Ref<Text> nicknameText;
    Ref<Text> playerMoney;
    Ref<Text> carNameText;
    Ref<Text> carPrice;
    Ref<GameObject> ownedBadge;
    Ref<GameObject> garageBar;
    Ref<GameObject> chooseSceneCanvas;

    void start() override {
        GameManager::Instance().initValues();
        MobileControls::setUILocked(false);
        PlayerModel& profile = PlayerModel::instance();
        std::string nickname = profile.PlayerName();
        if (Text* t = nicknameText.get()) t->setText(nickname.empty() ? profile.Character() : nickname);
        if (Text* t = playerMoney.get()) t->setText(Money::balanceText(profile.money()));
        std::shared_ptr<CarData> car = GameManager::Instance().carDataHolder();
        if (Text* t = carNameText.get()) t->setText(car ? car->carName : profile.SelectedCar());
        bool owned = car && car->isBoughtVehicle();
        if (Text* t = carPrice.get()) t->setText(car ? Money::priceText(car->price) : "");
        if (GameObject* b = ownedBadge.get()) b->setActive(owned);
    }

    void update() override {
        if (!InputManager::getSingleTouchBool(Controls::StartButton)) return;
        look::click();
        GameManager::Instance().blockRaycast = true;
        if (GameObject* bar = garageBar.get()) bar->setActive(false);
        if (GameObject* panel = chooseSceneCanvas.get()) panel->setActive(true);
    }
};

// ---- interface -------------------------------------------------------------------------------------------------

/// The player's name, top left.
void buildPlayerPanel(Transform& root, GarageShowroom& hub) {
    Image& player = look::panel(root, "Player_Panel", look::card, {0, 1}, {24, -24}, {300, 76}, 16);
    player.outlineWidth = 1.5f;
    player.outlineColor = {look::teal.r, look::teal.g, look::teal.b, 0.3f};
    look::text(player.transform(), "Garage_Label", "GARAGE", 15, {0, 1}, {20, -10}, {260, 22}, TextAnchor::MiddleLeft,
               true, look::teal);
    hub.nicknameText = look::text(player.transform(), "Nickname_Text", "", 28, {0, 1}, {20, -32}, {260, 36},
                                  TextAnchor::MiddleLeft, true);
}

/// The money, top right.
void buildMoneyPanel(Transform& root, GarageShowroom& hub) {
    Image& money = look::panel(root, "Money_Panel", look::card, {1, 1}, {-24, -24}, {260, 76}, 16);
    money.outlineWidth = 1.5f;
    money.outlineColor = {look::amber.r, look::amber.g, look::amber.b, 0.45f};
    look::text(money.transform(), "Money_Label", "MONEY", 15, {1, 1}, {-20, -10}, {220, 22}, TextAnchor::MiddleRight,
               true, look::amber);
    hub.playerMoney = look::text(money.transform(), "Money_Text", "", 30, {1, 1}, {-20, -32}, {220, 36},
                                 TextAnchor::MiddleRight, true);
}

/// The car's name and price and whether it is owned, top centre.
void buildCarPanel(Transform& root, GarageShowroom& hub) {
    Image& carCard = look::panel(root, "Car_Panel", look::card, {0.5f, 1}, {0, -24}, {520, 112}, 18);
    carCard.outlineWidth = 1.5f;
    carCard.outlineColor = {look::teal.r, look::teal.g, look::teal.b, 0.3f};
    Text& carName = look::text(carCard.transform(), "CarName_Text", "", 44, {0.5f, 1}, {0, -6}, {480, 60},
                               TextAnchor::MiddleCenter, true);
    carName.bestFit = true;
    carName.minSize = 24;
    hub.carNameText = carName;
    hub.carPrice = look::text(carCard.transform(), "CarPrice_Text", "", 26, {0.5f, 1}, {-92, -66}, {200, 34},
                              TextAnchor::MiddleRight, true, look::amber);
    Image& badge = look::panel(carCard.transform(), "Owned_Badge", {look::teal.r, look::teal.g, look::teal.b, 0.18f},
                               {0.5f, 1}, {82, -68}, {110, 30}, 15);
    badge.outlineWidth = 1.5f;
    badge.outlineColor = look::teal;
    look::text(badge.transform(), "Owned_Text", "OWNED", 16, {0.5f, 0.5f}, {}, {110, 30}, TextAnchor::MiddleCenter,
               true, look::teal);
    hub.ownedBadge = badge.gameObject();
}

/// The drive button, bottom centre; returns the button.
Button& buildDriveBar(Transform& root, GarageShowroom& hub) {
    RectTransform& bar = UiFactory::element(root, "Garage_Bar", {0.5f, 0}, {0, 0}, {1280, 170});
    Button& startButton =
        look::button(bar.transform(), Controls::StartButton, "DRIVE", look::ButtonStyle::Primary, {0.5f, 0}, {0, 62},
                     {340, 84}, 36);
    look::text(bar.transform(), "Start_Hint", "Enter  \xC2\xB7  gamepad A", 16, {0.5f, 0}, {0, 30}, {600, 24},
               TextAnchor::MiddleCenter, false, look::mutedText);
    hub.garageBar = bar.gameObject();
    return startButton;
}

/// The world choice over the garage, hidden until the drive button is pressed.
struct WorldChoice {
    GameObject* root = nullptr;
    WorldChoicePanel* panel = nullptr;
    Button* left = nullptr;
    Button* right = nullptr;
    Button* back = nullptr;
    Button* start = nullptr;
};

WorldChoice buildWorldChoice(Transform& root, GarageShowroom& hub, GameObject& garageBar) {
    Image& dim = look::panel(root, "World_Choice", {0.0f, 0.02f, 0.05f, 0.72f}, {0.5f, 0.5f}, {}, {1280, 720}, 0, true);
    dim.rectTransform()->stretch(0);
    Transform& choice = dim.transform();
    Image& cardImage = look::panel(choice, "World_Card", look::card, {0.5f, 0.5f}, {0, 0}, {780, 560}, 24);
    cardImage.outlineWidth = 1.5f;
    cardImage.outlineColor = {look::teal.r, look::teal.g, look::teal.b, 0.4f};
    Transform& card = cardImage.transform();
    look::text(card, "World_Header", "CHOOSE A WORLD", 30, {0.5f, 1}, {0, -22}, {700, 44}, TextAnchor::MiddleCenter, true);
    RectTransform& pictureHolder = UiFactory::element(card, "World_Pictures", {0.5f, 1}, {0, -80}, {560, 220});
    auto& panel = dim.gameObject().addComponent<WorldChoicePanel>();
    int seed = 7;
    for (const FreeWorld& w : freeDriveWorlds()) panel.pictures.push_back(worldPicture(pictureHolder.transform(), w, seed += 31));
    Button& left = look::button(card, Controls::LeftScene, "\xE2\x97\x80", look::ButtonStyle::Round, {0.5f, 1}, {-340, -160},
                                {64, 64}, 24);
    Button& right = look::button(card, Controls::RightScene, "\xE2\x96\xB6", look::ButtonStyle::Round, {0.5f, 1}, {340, -160},
                                 {64, 64}, 24);
    for (std::size_t i = 0; i < freeDriveWorlds().size(); ++i) {
        float x = (static_cast<float>(i) - (static_cast<float>(freeDriveWorlds().size()) - 1) * 0.5f) * 26.0f;
        panel.dots.push_back(look::panel(card, "World_Dot", {1, 1, 1, 0.25f}, {0.5f, 1}, {x, -312}, {12, 12}, 6));
    }
    panel.nameText = look::text(card, "World_Name", "", 40, {0.5f, 1}, {0, -334}, {700, 54}, TextAnchor::MiddleCenter, true);
    Text& info = look::text(card, "World_Info", "", 20, {0.5f, 1}, {0, -390}, {640, 56}, TextAnchor::UpperCenter, false,
                            look::mutedText);
    panel.infoText = info;
    Button& backButton =
        look::button(card, Controls::BackScene, "BACK", look::ButtonStyle::Secondary, {0.5f, 0}, {-150, 30}, {220, 66}, 26);
    Button& startGame =
        look::button(card, Controls::StartGame, "START", look::ButtonStyle::Primary, {0.5f, 0}, {140, 30}, {280, 66}, 28);
    panel.garageBar = &garageBar;
    hub.chooseSceneCanvas = dim.gameObject();
    return {&dim.gameObject(), &panel, &left, &right, &backButton, &startGame};
}

void buildGarage() {
    look::soundEffects();
    serviceObjects(true);
    buildShowroom();

    Canvas& canvas = look::canvas("Garage_UI");
    Transform& root = canvas.transform();
    auto& hub = canvas.gameObject().addComponent<GarageShowroom>();
    buildPlayerPanel(root, hub);
    buildMoneyPanel(root, hub);
    buildCarPanel(root, hub);
    Button& startButton = buildDriveBar(root, hub);
    const WorldChoice choice = buildWorldChoice(root, hub, *hub.garageBar);
    WorldChoicePanel& panel = *choice.panel;
    GameObject& dim = *choice.root;

    look::LoadingScreen loading = look::loadingScreen("Garage_Loading", "STARTING THE DRIVE");
    panel.loadingRoot = *loading.root;
    panel.loadingBar = *loading.bar;
    loading.root->setActive(false);
    dim.setActive(false);

    // Keys: the drive button in the garage; arrows, start and back in the world choice.
    canvas.gameObject().addComponent<KeyShortcuts>().press({Key::Enter, Key::Space}, {GamepadButton::A},
                                                            startButton.gameObject());
    auto& choiceKeys = dim.addComponent<KeyShortcuts>();
    choiceKeys.press({Key::Left, Key::A}, {GamepadButton::DPadLeft, GamepadButton::LeftShoulder}, choice.left->gameObject());
    choiceKeys.press({Key::Right, Key::D}, {GamepadButton::DPadRight, GamepadButton::RightShoulder}, choice.right->gameObject());
    choiceKeys.press({Key::Enter, Key::Space}, {GamepadButton::A}, choice.start->gameObject());
    choiceKeys.press({Key::Escape, Key::Backspace}, {GamepadButton::B, GamepadButton::Back}, choice.back->gameObject());
}

}  // namespace

void registerGarageScene() {
    SceneDef def;
    def.build = buildGarage;
    def.minimumFrames = 45;  // the garage's loading screen shows for three quarters of a second at least
    SceneManager::registerScene("Garage", std::move(def));
}

}  // namespace content
