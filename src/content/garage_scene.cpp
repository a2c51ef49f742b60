// "Garage", the hub: a showroom room the player's driver walks (on-screen joystick, WASD, a
// gamepad stick), the showroom cars on the turntable, the display circle in front of it
// (a trigger on layer 10) where the car panel opens (arrows, name, price, buy, customise), the
// customise markers around the car (layer 9, names ending in "customize"), and the buttons
// of every mode. The hub itself is MainMenuManager; the driver carries GaragePlayerScript;
// the camera carries CameraController under the driver's follow camera. Over the room open the
// free-drive world choice (ChooseSceneScript), the traffic choice, the online entry
// (ChooseOnlineScript) and the settings panel; each hides the room's own controls while open.
//
// Sections: room | world pictures | world choice | behaviours | interface | registration
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/character_figure.h"
#include "content/free_worlds.h"
#include "content/menu_look.h"
#include "content/traffic_content.h"
#include "menus/ChooseOnlineScript.h"
#include "menus/ChooseSceneScript.h"
#include "menus/ChooseTrafficMenu.h"
#include "content/menu_scenes.h"
#include "content/service_objects.h"
#include "content/settings_panels.h"
#include "garage/CameraController.h"
#include "garage/ar_colorPicker.h"
#include "garage/GaragePlayerScript.h"
#include "garage/MenuItemScript.h"
#include "garage/VehicleCustomizer.h"
#include "garage/RealTimeVehicleModification.h"
#include "content/customize_pages.h"
#include "controls/Controls.h"
#include "controls/InputManager.h"
#include "controls/KeyShortcuts.h"
#include "garage/MainMenuManager.h"
#include "loading/LoadingProgress.h"
#include "content/pursuit_content.h"
#include "menus/ChoosePolicePursuit.h"
#include "multiplayer/VehicleScript.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/third_person_camera.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "services/AdsController.h"
#include "services/StatisticsUtil.h"
#include "state/CarData.h"
#include "state/Enums.h"
#include "state/GameLayers.h"
#include "state/GameData.h"
#include "state/GameManager.h"
#include "state/Money.h"
#include "state/PlayerModel.h"

namespace content {

using namespace engine;

/// The showroom cars in the order the arrows step through them: cheapest first, the owned
/// starter car at index 0.
const std::vector<std::string>& showroomCars() {
    static const std::vector<std::string> names{"Jeep Wrangler", "Pica Hatch",  "Sable Sedan",
                                                "Bison Pickup",  "Kestrel GT", "Vortex R"};
    return names;
}

namespace {

// ---- room ------------------------------------------------------------------------------------------------------

constexpr int kCustomizeLayer = GameLayers::CustomizeMarker;
constexpr int kCircleLayer = GaragePlayerScript::circleLayer;
const Vec3 kTurntableAt{0, 0, 3.4f};
const Vec3 kCircleAt{0, 0, -2.1f};
// The customise view: the orbit around the car, and the point the camera glides to, which is
// the orbit's pose at its starting input, so the first drag turns on from where the glide ended.
constexpr float kOrbitDistance = 7.0f;     ///< m from the orbit's centre
constexpr float kOrbitLookHeight = 1.0f;   ///< m above the spot
const Vec2 kOrbitStart{-40.0f, -16.0f};    ///< degrees around, degrees up (negative looks down)
constexpr float kCircleRadius = 1.35f;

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

/// A solid box the driver cannot walk through.
void wall(const std::string& name, const std::shared_ptr<Material>& m, Vec3 at, Vec3 size) {
    MeshRenderer& r = part(nullptr, name, Mesh::box(), m, at, size);
    r.gameObject().addComponent<BoxCollider>();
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

/// Bobs its object up and down and turns it: the customise markers.
class Hover : public Component {
public:
    float phase = 0;
    void awake() override { base_ = transform().localPosition(); }
    void update() override {
        phase += Time::deltaTime();
        transform().setLocalPosition(base_ + Vec3{0, 0.08f * std::sin(phase * 2.2f), 0});
        transform().rotate(Vec3::up(), 60.0f * Time::deltaTime(), Space::World);
    }

private:
    Vec3 base_{};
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
        env.fogStartDistance = 16.0f;
        env.fogEndDistance = 44.0f;
        env.stars = 0.0f;
    }
    void onDestroy() override { RenderSettings::resetToDefaults(); }
};

struct Room {
    GameObject* spot = nullptr;
    GameObject* rig = nullptr;
    GameObject* camera = nullptr;
    GameObject* customizePoint = nullptr;
    std::vector<GameObject*> markers;
};

Room buildRoom() {
    Room room;
    Layers::setName(GameLayers::CustomizeMarker, GameLayers::CustomizeMarkerName);
    Layers::setName(GameLayers::DisplayCircle, GameLayers::DisplayCircleName);
    GameObject& lighting = GameObject::create("Showroom_Lighting");
    lighting.addComponent<ShowroomLighting>();

    auto box = Mesh::box();
    auto cylinder = Mesh::cylinder(0.5f, 1.0f, 64);

    auto floorMat = material({1, 1, 1, 1}, 0.75f, 0.2f);
    floorMat->mainTexture = floorTexture();
    floorMat->textureScale = {30, 30};
    auto& floor = part(nullptr, "Showroom_Floor", Mesh::plane(60, 60), floorMat, {0, 0, 0});
    floor.castShadows = false;

    // The turntable with the showroom spot; a round blocker keeps the driver off it.
    GameObject& table = GameObject::create("Turntable");
    table.transform().setPosition(kTurntableAt);
    table.addComponent<Turntable>();
    part(&table.transform(), "Turntable_Top", cylinder, material({0.09f, 0.11f, 0.14f, 1}, 0.85f, 0.6f), {0, 0.12f, 0},
         {6.6f, 0.24f, 6.6f});
    part(&table.transform(), "Turntable_Rim", cylinder,
         material(look::teal, 0.5f, 0.0f, {0.10f, 0.75f, 0.70f, 1}), {0, 0.05f, 0}, {6.95f, 0.10f, 6.95f});
    GameObject& blocker = GameObject::create("Turntable_Blocker");
    blocker.transform().setPosition(kTurntableAt);
    auto& round = blocker.addComponent<CapsuleCollider>();
    round.setRadius(3.5f);
    round.setHeight(7.0f);
    GameObject& spot = GameObject::create("ShowroomSpot", table.transform());
    spot.transform().setLocalPosition({0, 0.24f, 0});
    room.spot = &spot;

    // The display circle: a glowing ring on the floor with a trigger the driver stands in.
    auto glow = material({0.2f, 0.9f, 0.85f, 1}, 0.2f, 0.0f, {0.25f, 1.1f, 1.0f, 1});
    GameObject& circle = GameObject::create("Display_Circle");
    circle.setLayer(kCircleLayer);
    circle.transform().setPosition(kCircleAt);
    part(&circle.transform(), "Display_Circle_Ring", cylinder, glow, {0, 0.012f, 0},
         {kCircleRadius * 2, 0.02f, kCircleRadius * 2});
    part(&circle.transform(), "Display_Circle_Floor", cylinder, material({0.03f, 0.10f, 0.13f, 1}, 0.9f, 0.3f),
         {0, 0.02f, 0}, {kCircleRadius * 2 - 0.16f, 0.02f, kCircleRadius * 2 - 0.16f});
    auto& area = circle.addComponent<BoxCollider>();
    area.setIsTrigger(true);
    area.setSize({kCircleRadius * 1.6f, 2.0f, kCircleRadius * 1.6f});
    area.setCenter({0, 1.0f, 0});

    // Customise markers around the car, above head height so nobody bumps into them.
    auto markerMat = material(look::amber, 0.4f, 0.0f, {1.0f, 0.55f, 0.08f, 1});
    struct MarkerDef {
        const char* name;
        Vec3 at;
    };
    for (const MarkerDef& m : {MarkerDef{"Wheels_customize", {-3.0f, 1.5f, 3.0f}},
                               MarkerDef{"Paint_customize", {3.0f, 1.8f, 3.6f}},
                               MarkerDef{"Tuning_customize", {0.0f, 2.6f, 7.2f}}}) {
        GameObject& g = GameObject::create(m.name);
        g.setLayer(kCustomizeLayer);
        g.transform().setPosition(m.at);
        part(&g.transform(), "Marker_Gem", Mesh::sphere(0.5f, 8, 4), markerMat, {}, {0.42f, 0.6f, 0.42f});
        g.addComponent<SphereCollider>().setRadius(0.45f);
        g.addComponent<Hover>().phase = m.at.x;
        room.markers.push_back(&g);
    }

    // Walls with light strips.
    auto stripTeal = material({0.1f, 0.5f, 0.5f, 1}, 0.3f, 0.0f, {0.15f, 0.85f, 0.80f, 1});
    auto stripWhite = material({0.6f, 0.6f, 0.6f, 1}, 0.3f, 0.0f, {0.85f, 0.90f, 0.95f, 1});
    auto wallMat = material({0.05f, 0.07f, 0.10f, 1}, 0.2f);
    wall("Back_Wall", wallMat, {0, 4, 13}, {28, 8, 0.5f});
    wall("Front_Wall", wallMat, {0, 4, -15}, {28, 8, 0.5f});
    for (int side : {-1, 1}) wall(side < 0 ? "Left_Wall" : "Right_Wall", wallMat, {side * 12.0f, 4, -1}, {0.5f, 8, 28});
    for (int i = -4; i <= 4; ++i) {
        float x = static_cast<float>(i) * 2.6f;
        float h = 3.2f + 1.6f * static_cast<float>(std::abs(i) % 3);
        part(nullptr, "Light_Strip", box, i % 2 == 0 ? stripTeal : stripWhite, {x, h * 0.5f + 0.4f, 12.7f},
             {0.18f, h, 0.12f});
    }
    part(nullptr, "Light_Bar", box, stripWhite, {0, 7.2f, 12.7f}, {24, 0.14f, 0.12f});
    for (int side : {-1, 1})
        part(nullptr, "Side_Strip", box, stripTeal, {static_cast<float>(side) * 11.7f, 0.06f, -1}, {0.12f, 0.06f, 27});

    GameObject& sun = GameObject::create("Key_Light");
    sun.transform().setEulerAngles({52, -28, 0});
    Light& key = sun.addComponent<Light>();
    key.type = LightType::Directional;
    key.intensity = 0.75f;
    key.color = {0.85f, 0.92f, 1.0f, 1};
    key.shadows = LightShadows::Soft;

    GameObject& top = GameObject::create("Top_Light");
    top.transform().setPosition(kTurntableAt + Vec3{0, 9, 0});
    top.transform().setEulerAngles({90, 0, 0});
    Light& spotLight = top.addComponent<Light>();
    spotLight.type = LightType::Spot;
    spotLight.intensity = 3.2f;
    spotLight.range = 16.0f;
    spotLight.spotAngle = 64.0f;
    spotLight.color = {1.0f, 0.97f, 0.92f, 1};
    for (int side : {-1, 1}) {
        GameObject& fill = GameObject::create("Rim_Light");
        fill.transform().setPosition(kTurntableAt + Vec3{static_cast<float>(side) * 5.0f, 4.5f, -2.0f});
        Light& l = fill.addComponent<Light>();
        l.type = LightType::Point;
        l.intensity = 0.9f;
        l.range = 10.0f;
        l.color = {0.25f, 0.85f, 0.85f, 1};
    }

    // Where the driver comes in, facing the car.
    GameObject& startPos = GameObject::create("Garage_Start");
    startPos.setTag("StartPosition");
    startPos.transform().setPosition({0, 0, -7.5f});

    // The camera hangs 0.8 m under its follow rig; the customise view glides it to a point
    // beside the car.
    GameObject& rig = GameObject::create("Camera_Rig");
    auto& follow = rig.addComponent<ThirdPersonCamera>();
    follow.distance = 5.6f;
    follow.height = 3.4f;
    follow.lookHeight = 0.5f;
    follow.lookAhead = 3.0f;
    GameObject& cam = GameObject::create("Main Camera", rig.transform());
    cam.setTag("MainCamera");
    cam.transform().setLocalPosition({0, 0.8f, 0});
    Camera& camera = cam.addComponent<Camera>();
    camera.fieldOfView = 50;
    camera.clearFlags = CameraClearFlags::SolidColor;
    camera.backgroundColor = {0.02f, 0.06f, 0.10f, 1};
    room.rig = &rig;
    room.camera = &cam;

    GameObject& point = GameObject::create("Customize_Camera_Point");
    Quat orbit = Quat::euler(-kOrbitStart.y, kOrbitStart.x, 0);
    Vec3 centre = spot.transform().position() + Vec3{0, kOrbitLookHeight, 0};
    point.transform().setPosition(centre - (orbit * Vec3::forward()) * kOrbitDistance);
    point.transform().setRotation(orbit);
    room.customizePoint = &point;
    return room;
}

// ---- world pictures --------------------------------------------------------------------------------------------

/// A picture of a world built from panels: its sky and a skyline with lit windows; at night a
/// dark sky, the moon and more windows lit.
GameObject& worldPicture(Transform& parent, const FreeWorld& day, int seed, bool night) {
    FreeWorld w = day;
    if (night) {
        auto dim = [](Color c, float f) { return Color{c.r * f, c.g * f, c.b * f, c.a}; };
        w.skyTop = {0.02f, 0.03f, 0.09f, 1};
        w.skyBottom = {0.08f, 0.10f, 0.22f, 1};
        w.skyline = dim(day.skyline, 0.45f);
        w.windows = {1.0f, 0.86f, 0.45f, 1};
    }
    Image& sky = look::panel(parent, "World_Picture_" + Enums::toString(w.scene) + (night ? "_Night" : "_Day"), w.skyTop,
                             {0.5f, 0.5f}, {}, {560, 220}, 16);
    sky.bottomTint = {w.skyBottom.r / w.skyTop.r, w.skyBottom.g / w.skyTop.g, w.skyBottom.b / w.skyTop.b, 1};
    sky.gameObject().addComponent<RectMask>();
    Transform& pic = sky.transform();
    if (night) look::panel(pic, "Moon", {0.92f, 0.94f, 1.0f, 0.9f}, {0.5f, 1}, {200, -26}, {44, 44}, 22);
    if (w.scene == Enums::Scenes::SanFrancisco) {
        // The sun behind the hills.
        if (!night) look::panel(pic, "Sun", {1.0f, 0.82f, 0.45f, 0.9f}, {0.5f, 0}, {120, 40}, {110, 110}, 55);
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
                if (next() > (night ? 0.30f : 0.45f))
                    look::panel(tower.transform(), "Window", {w.windows.r, w.windows.g, w.windows.b, 0.75f}, {0, 0},
                                {wx, wy}, {5, 7}, 1);
        x += width;
    }
    return sky.gameObject();
}

// ---- world choice ----------------------------------------------------------------------------------------------

/// The world choice's dots: the shown world's dot is teal.
class WorldDots : public Component {
public:
    std::vector<Ref<Image>> dots;
    Ref<ChooseSceneScript> choice;
    void update() override {
        const ChooseSceneScript* c = choice.get();
        for (std::size_t i = 0; i < dots.size(); ++i)
            if (Image* d = dots[i].get())
                d->color = c && static_cast<int>(i) == c->currentSceneIndex ? look::teal : Color{1, 1, 1, 0.25f};
    }
};

/// A panel over the room (the world choice, the online entry, the settings): the room's own
/// controls hide while it is open, so their keys rest too; reveal() brings them back when the
/// panel closes, lets the driver walk again and shows the money, which the panel may have spent.
class RoomCover : public Component {
public:
    std::vector<Ref<GameObject>> hidden;
    void onEnable() override {
        for (auto& h : hidden)
            if (GameObject* g = h.get()) g->setActive(false);
    }
    void reveal() {
        GameManager::Instance().blockRaycast = false;
        for (auto& h : hidden)
            if (GameObject* g = h.get()) g->setActive(true);
        if (MainMenuManager* hub = MainMenuManager::running()) hub->showMoney();
    }
    /// What the covering panel calls when it closes.
    std::function<void()> closer() {
        Ref<RoomCover> self(this);
        return [self] {
            if (RoomCover* c = self.get()) c->reveal();
        };
    }
};

// ---- behaviours ------------------------------------------------------------------------------------------------

GaragePlayerScript* garagePlayer() {
    MainMenuManager* hub = MainMenuManager::running();
    GameObject* p = hub ? hub->person.get() : nullptr;
    return p ? p->getComponent<GaragePlayerScript>() : nullptr;
}

/// Ties the room to the hub once the hub has started: the driver stands still while a
/// screen covers the room, the showroom cars stand on their wheels, and the hint under the
/// room says where to go.
class GarageRoom : public Component {
public:
    Ref<GameObject> circleHint;
    Ref<GameObject> garageBar;
    Ref<Text> lockPrice;  ///< the lock panel repeats the car's price

    void start() override {
        MainMenuManager* hub = MainMenuManager::running();
        if (!hub) return;
        if (GameObject* p = hub->person.get())
            if (auto* walker = p->getComponent<CharacterWalker>())
                walker->mayWalk = [] { return !GameManager::Instance().blockRaycast; };
        for (auto& ref : hub->cars)
            if (GameObject* car = ref.get())
                if (auto* vs = car->getComponent<VehicleScript>(); vs && vs->bottom) {
                    float lift = car->transform().position().y - vs->bottom->transform().position().y;
                    car->transform().setLocalPosition({0, lift, 0});
                    car->transform().setLocalRotation(Quat::euler(0, 150, 0));
                }
    }

    void update() override {
        GaragePlayerScript* player = garagePlayer();
        bool covered = GameManager::Instance().blockRaycast;
        if (GameObject* h = circleHint.get()) h->setActive(player && !player->isInCirlce && !covered);
        MainMenuManager* hub = MainMenuManager::running();
        if (Text* t = lockPrice.get(); t && hub)
            if (Text* price = hub->carPrice.get(); price && t->text() != price->text()) t->setText(price->text());
    }
};

/// The customise markers: a tap on one (registered by the garage camera) opens the customise
/// view, as the customise button does; a car not owned yet says so instead.
class CustomizeMarkers : public Component {
public:
    std::vector<std::string> names;
    void update() override {
        for (const std::string& n : names) {
            if (!InputManager::getSingleTouchBool(n)) continue;
            MainMenuManager& hub = MainMenuManager::Instance();
            std::shared_ptr<CarData> data = hub.carDataAt(hub.carIndex);
            if (!data || !data->isBoughtVehicle()) {
                hub.showMessage("Buy this car to customise it");
                continue;
            }
            if (GaragePlayerScript* p = garagePlayer()) p->customize();
            // Each marker opens its own page (the wheels, the paint, the engine).
            if (RealTimeVehicleModification* panel = RealTimeVehicleModification::running())
                panel->setActiveSubmenu(static_cast<int>(pageOf(n)));
        }
    }
    static Enums::Menus pageOf(const std::string& marker) {
        if (marker == Controls::WheelsMarker) return Enums::Menus::ChooseWheelsPage;
        if (marker == Controls::PaintMarker) return Enums::Menus::PaintPage;
        if (marker == Controls::TuningMarker) return Enums::Menus::TechnicalPage;
        return Enums::Menus::Main;
    }
};

/// The customise view: the camera glides beside the car (MenuItemScript), dragging the slide
/// area, the arrow keys or the right stick turn it around the car, and Back returns to the
/// room's view with post-processing off.
class CustomizeView : public Component {
public:
    Ref<Text> carName;
    std::vector<Ref<GameObject>> hidden;  ///< the room's controls, hidden while customising
    void onEnable() override {
        if (Text* t = carName.get()) t->setText(PlayerModel::instance().SelectedCar());
        for (auto& h : hidden)
            if (GameObject* g = h.get()) g->setActive(false);
    }
    void update() override {
        CameraController* cam = CameraController::Instance();
        if (cam) {
            float x = 0, y = 0;
            // A focused colour wheel takes the arrow keys for its pointer.
            const bool arrows = ar_colorPicker::focusedWheel() == nullptr;
            if (arrows && Input::getKey(Key::Left)) x -= 1;
            if (arrows && Input::getKey(Key::Right)) x += 1;
            if (arrows && Input::getKey(Key::Up)) y += 1;
            if (arrows && Input::getKey(Key::Down)) y -= 1;
            x += Input::getGamepadAxis(GamepadAxis::RightX);
            y -= Input::getGamepadAxis(GamepadAxis::RightY);
            if (std::abs(x) > 0.15f || std::abs(y) > 0.15f) cam->orbitBy(Vec2{x, y} * (Time::deltaTime() * 6.0f));
        }
    }
    void back() {
        look::click();
        MainMenuManager& hub = MainMenuManager::Instance();
        if (CameraController* cam = CameraController::Instance()) {
            cam->setPostProcessing(false);
            cam->target.reset();
            cam->changeCameraToDefaultPosition();
        }
        gameObject().setActive(false);
        for (auto& h : hidden)
            if (GameObject* g = h.get()) g->setActive(true);
        if (GameObject* j = hub.joystickCanvas.get()) j->setActive(true);
        GameManager::Instance().blockRaycast = false;
        if (GaragePlayerScript* p = garagePlayer()) p->joystickReleased();
    }
};

// ---- interface -------------------------------------------------------------------------------------------------

Image& card(Transform& parent, const std::string& name, Vec2 anchor, Vec2 at, Vec2 size, Color outline) {
    Image& c = look::panel(parent, name, look::card, anchor, at, size, 16);
    c.outlineWidth = 1.5f;
    c.outlineColor = {outline.r, outline.g, outline.b, 0.4f};
    return c;
}

/// A small key hint ("Q · LB") under or beside a control, edged dark so it reads over the
/// room's bright strips.
Text& hint(Transform& parent, const std::string& name, const std::string& keys, Vec2 anchor, Vec2 at, Vec2 size,
           TextAnchor align = TextAnchor::MiddleCenter) {
    Text& t = look::text(parent, name, keys, 15, anchor, at, size, align, false, look::mutedText);
    t.outlineWidth = 2;
    t.outlineColor = {0.01f, 0.03f, 0.06f, 0.9f};
    t.raycastTarget = false;
    return t;
}

/// What the garage's building steps hand each other.
struct GarageUi {
    Room room;
    MainMenuManager* hub = nullptr;
    Canvas* canvas = nullptr;
    Transform* root = nullptr;
    GarageRoom* roomLink = nullptr;
    GameObject* bar = nullptr;
    std::vector<GameObject*> modeButtons;
    /// Room controls the customise view hides.
    std::vector<GameObject*> roomControls;
    Button* driver = nullptr;
    Button* settings = nullptr;
    Button* noAds = nullptr;
    Button* left = nullptr;
    Button* right = nullptr;
    Button* buy = nullptr;
    Button* customize = nullptr;
    /// Holds the car panel and the lock panel: a panel over the room hides it with the room's
    /// controls, and showing it again brings back just what the circle and the car had shown.
    Transform* carPanels = nullptr;
};

/// The hub with the showroom cars (in carsName order) parked on the spot, and the camera's
/// controller with its post-processing (off until customising at high quality).
void buildHub(GarageUi& ui) {
    Room& room = ui.room;
    GameObject& hubObject = GameObject::create("MainMenuManager");
    auto& hub = hubObject.addComponent<MainMenuManager>();
    ui.hub = &hub;
    hub.carsName = showroomCars();
    hub.placeToInstantiate = Ref<GameObject>(*room.spot);
    hub.thirdPersonCamera = Ref<ThirdPersonCamera>(room.rig->getComponent<ThirdPersonCamera>());
    for (const std::string& name : hub.carsName) {
        GameObject* car = nullptr;
        if (auto prefab = Resources::load("Vehicles/" + name)) car = instantiate(*prefab, &room.spot->transform());
        else Log::error("garage: the showroom car '" + name + "' has no template; its spot says so");
        hub.cars.push_back(car ? Ref<GameObject>(*car) : Ref<GameObject>());
    }

    auto& camCtl = room.camera->addComponent<CameraController>();
    camCtl.thirdPersonCamera = hub.thirdPersonCamera;
    camCtl.cameraHolder = Ref<GameObject>(*room.customizePoint);
    camCtl.transitionSpeed = 3.0f;
    camCtl.distance = kOrbitDistance;
    camCtl.lookHeight = kOrbitLookHeight;
    camCtl.input = kOrbitStart;
    camCtl.topButtom = {-35.0f, 4.0f};  // the camera stays above the floor
    auto& volume = room.camera->addComponent<PostProcessVolume>();
    volume.bloomIntensity = 0.8f;
    volume.vignette = 0.4f;
    volume.setEnabled(false);
    auto& layer = room.camera->addComponent<PostProcessLayer>();
    layer.setEnabled(false);
    camCtl.postProcessVolume = Ref<PostProcessVolume>(volume);
    camCtl.postProcessLayer = Ref<PostProcessLayer>(layer);

}

/// The player's name with the driver, settings and no-ads buttons under it, top left; the
/// money, top right. Every control a finger uses is at least 68 units each way (7 mm on a
/// phone); the corners and the car panel between them fit a 4:3 tablet's narrower canvas.
void buildCorners(GarageUi& ui) {
    MainMenuManager& hub = *ui.hub;
    Transform& root = *ui.root;
    Image& player = card(root, "Player_Panel", {0, 1}, {24, -24}, {270, 76}, look::teal);
    look::text(player.transform(), "Garage_Label", "GARAGE", 15, {0, 1}, {20, -10}, {230, 22}, TextAnchor::MiddleLeft,
               true, look::teal);
    hub.nicknameText = look::text(player.transform(), "Nickname_Text", "", 28, {0, 1}, {20, -32}, {230, 36},
                                  TextAnchor::MiddleLeft, true);
    Button& driver = look::button(root, Controls::ChooseCharacterButton, "DRIVER", look::ButtonStyle::Secondary, {0, 1},
                                  {24, -112}, {170, 68}, 20);
    Text& driverHint = hint(root, "Driver_Hint", "K", {0, 1}, {208, -112}, {40, 68}, TextAnchor::MiddleLeft);
    Button& settings = look::button(root, Controls::GarageSettings, "SETTINGS", look::ButtonStyle::Secondary, {0, 1},
                                    {24, -190}, {170, 68}, 20);
    Text& settingsHint = hint(root, "Settings_Hint", "G", {0, 1}, {208, -190}, {40, 68}, TextAnchor::MiddleLeft);
    Button& noAds = look::button(root, Controls::NoAds, "NO ADS", look::ButtonStyle::Secondary, {0, 1}, {24, -268},
                                 {170, 68}, 20);
    Text& noAdsHint = hint(root, "NoAds_Hint", "N", {0, 1}, {208, -268}, {40, 68}, TextAnchor::MiddleLeft);

    // Money, top right.
    Image& money = card(root, "Money_Panel", {1, 1}, {-24, -24}, {260, 76}, look::amber);
    look::text(money.transform(), "Money_Label", "MONEY", 15, {1, 1}, {-20, -10}, {220, 22}, TextAnchor::MiddleRight,
               true, look::amber);
    hub.playerMoney = look::text(money.transform(), "Money_Text", "", 30, {1, 1}, {-20, -32}, {220, 36},
                                 TextAnchor::MiddleRight, true);

    ui.driver = &driver;
    ui.settings = &settings;
    ui.noAds = &noAds;
    ui.roomControls.insert(ui.roomControls.end(), {&driver.gameObject(), &driverHint.gameObject(), &settings.gameObject(),
                                                   &settingsHint.gameObject(), &noAds.gameObject(), &noAdsHint.gameObject()});
}

/// The modes, down the right side under the money; each key hint stands clear of its button
/// (and of the gamepad's focus ring round it).
void buildModeBar(GarageUi& ui) {
    Transform& root = *ui.root;
    RectTransform& bar = UiFactory::element(root, "Garage_Bar", {1, 1}, {-24, -112}, {300, 420});
    struct ModeDef {
        const char* name;
        const char* label;
        const char* keys;
    };
    const ModeDef modes[] = {{Controls::StartButton, "FREE DRIVE", "Enter"},
                             {Controls::PolicePursuit, "POLICE PURSUIT", "P"},
                             {Controls::Traffic, "TRAFFIC", "T"},
                             {Controls::OnlineButton, "ONLINE RACE", "O"},
                             {Controls::ArenaButton, "ARENA", "R"}};
    float y = 0;
    for (const ModeDef& m : modes) {
        bool primary = std::string(m.name) == Controls::StartButton;
        Vec2 size = primary ? Vec2{260, 76} : Vec2{260, 68};
        Button& b = look::button(bar.transform(), m.name, m.label,
                                 primary ? look::ButtonStyle::Primary : look::ButtonStyle::Secondary, {1, 1}, {0, y},
                                 size, primary ? 30 : 22);
        // Level with the button's lower half: clear of the car panel on a tablet's narrower screen.
        hint(bar.transform(), std::string(m.name) + "_Hint", m.keys, {1, 1}, {-278, y - size.y + 30}, {60, 24},
             TextAnchor::MiddleRight);
        ui.modeButtons.push_back(&b.gameObject());
        y -= size.y + 10;
    }
    hint(bar.transform(), "Pad_Hint", "gamepad: d-pad to choose, A to press", {1, 1}, {0, y - 4}, {300, 22},
         TextAnchor::MiddleRight);
    ui.roomLink->garageBar = bar.gameObject();
    ui.bar = &bar.gameObject();
    ui.roomControls.push_back(&bar.gameObject());

}

/// The walking joystick, bottom left, and the hint that leads a new player to the circle.
void buildWalking(GarageUi& ui) {
    MainMenuManager& hub = *ui.hub;
    Transform& root = *ui.root;
    RectTransform& walk = UiFactory::element(root, "Joystick_Canvas", {0, 0}, {40, 40}, {200, 230});
    Joystick& stick = UiFactory::joystick(walk.transform(), "Walk_Joystick", 180);
    stick.rectTransform()->placeAt({0.5f, 0}, {0, 34}, {180, 180});
    hint(walk.transform(), "Walk_Hint", "WASD  \xC2\xB7  left stick", {0.5f, 0}, {0, 4}, {220, 24});
    hub.joystickCanvas = walk.gameObject();
    // A panel over the room stops the walking: the stick goes with the room's controls.
    ui.roomControls.push_back(&walk.gameObject());

    // The hint that leads a new player to the circle.
    Image& circleHint = look::panel(root, "Circle_Hint", look::card, {0.5f, 0}, {0, 34}, {520, 52}, 26);
    circleHint.outlineWidth = 1.5f;
    circleHint.outlineColor = look::teal;
    look::text(circleHint.transform(), "Circle_Hint_Text", "Walk into the glowing circle to choose a car", 20,
               {0.5f, 0.5f}, {}, {500, 52}, TextAnchor::MiddleCenter, true, look::teal);
    ui.roomLink->circleHint = circleHint.gameObject();

}

/// The car panel of the display circle, top centre between the corners: name, price or
/// "OWNED", tank, and under it the arrows either side of the customise button.
void buildCarPanel(GarageUi& ui) {
    MainMenuManager& hub = *ui.hub;
    RectTransform& holder = UiFactory::element(*ui.root, "Car_Panels", {0.5f, 0.5f});
    holder.stretch(0);
    ui.carPanels = &holder.transform();
    ui.roomControls.push_back(&holder.gameObject());
    Transform& root = *ui.carPanels;
    RectTransform& carsUi = UiFactory::element(root, "Change_Cars_UI", {0.5f, 1}, {0, -20}, {420, 250});
    hub.changeCarsUI = carsUi.gameObject();
    Transform& cu = carsUi.transform();
    Image& carCard = card(cu, "Car_Panel", {0.5f, 1}, {0, 0}, {420, 128}, look::teal);
    Text& carName = look::text(carCard.transform(), "CarName_Text", "", 40, {0.5f, 1}, {0, -8}, {390, 56},
                               TextAnchor::MiddleCenter, true);
    carName.bestFit = true;
    carName.minSize = 22;
    hub.carNameText = carName;
    hub.carPrice = look::text(carCard.transform(), "CarPrice_Text", "", 26, {0.5f, 1}, {-120, -70}, {220, 34},
                              TextAnchor::MiddleRight, true, look::amber);
    Image& badge = look::panel(carCard.transform(), "Owned_Badge", {look::teal.r, look::teal.g, look::teal.b, 0.18f},
                               {0.5f, 1}, {-70, -72}, {110, 30}, 15);  // where the price of a car not owned stands
    badge.outlineWidth = 1.5f;
    badge.outlineColor = look::teal;
    look::text(badge.transform(), "Owned_Text", "OWNED", 16, {0.5f, 0.5f}, {}, {110, 30}, TextAnchor::MiddleCenter,
               true, look::teal);
    hub.LockElements.push_back(Ref<GameObject>(badge.gameObject()));
    look::text(carCard.transform(), "Fuel_Label", "TANK", 14, {0.5f, 1}, {66, -72}, {60, 20}, TextAnchor::MiddleRight,
               true, look::mutedText);
    hub.fuelTank = look::text(carCard.transform(), "Fuel_Text", "", 22, {0.5f, 1}, {146, -70}, {80, 28},
                              TextAnchor::MiddleLeft, true);
    Button& left = look::button(cu, Controls::LeftArrow, "\xE2\x97\x80", look::ButtonStyle::Round, {0.5f, 1}, {-172, -140},
                                {68, 68}, 26);
    Button& right = look::button(cu, Controls::RightArrow, "\xE2\x96\xB6", look::ButtonStyle::Round, {0.5f, 1}, {172, -140},
                                 {68, 68}, 26);
    hint(cu, "Left_Hint", "Q  \xC2\xB7  LB", {0.5f, 1}, {-172, -216}, {100, 22});
    hint(cu, "Right_Hint", "E  \xC2\xB7  RB", {0.5f, 1}, {172, -216}, {100, 22});
    Button& customize = look::button(cu, Controls::CustomizeButton, "CUSTOMISE", look::ButtonStyle::Secondary, {0.5f, 1},
                                     {0, -140}, {220, 68}, 22);
    hint(customize.transform(), "Customize_Hint", "C  \xC2\xB7  X", {0.5f, 0}, {0, -30}, {120, 22});
    hub.customizeButton = customize.gameObject();

    ui.left = &left;
    ui.right = &right;
    ui.customize = &customize;
}

/// The lock panel of a car not owned yet, bottom centre.
void buildLockPanel(GarageUi& ui) {
    MainMenuManager& hub = *ui.hub;
    Transform& root = *ui.carPanels;
    Image& lock = card(root, "Lock", {0.5f, 0}, {0, 30}, {520, 110}, look::amber);
    hub.Lock = lock.gameObject();
    Button& lockIcon = look::button(lock.transform(), Controls::LockIcon, "", look::ButtonStyle::Round, {0, 0.5f}, {18, 0},
                                    {68, 68}, 26);
    // A padlock: the shackle ring behind the body.
    Image& shackle = look::panel(lockIcon.transform(), "Lock_Shackle", {0.05f, 0.12f, 0.20f, 1}, {0.5f, 0.5f}, {0, 9}, {22, 26}, 11);
    shackle.outlineWidth = 4;
    shackle.outlineColor = look::amber;
    look::panel(lockIcon.transform(), "Lock_Body", look::amber, {0.5f, 0.5f}, {0, -7}, {30, 22}, 4);
    look::text(lock.transform(), "Lock_Label", "NOT OWNED  \xC2\xB7  BUY FOR", 15, {0, 1}, {100, -22}, {260, 22},
               TextAnchor::MiddleLeft, true, look::mutedText);
    Text& lockPrice = look::text(lock.transform(), "Lock_Price_Text", "", 30, {0, 1}, {100, -48}, {220, 40},
                                 TextAnchor::MiddleLeft, true, look::amber);
    Button& buy = look::button(lock.transform(), Controls::BuyButton, "BUY", look::ButtonStyle::Primary, {1, 1}, {-18, -12},
                               {170, 68}, 28);
    hint(lock.transform(), "Buy_Hint", "B  \xC2\xB7  Y", {1, 0}, {-18, 6}, {170, 18});
    ui.roomLink->lockPrice = lockPrice;
    ui.buy = &buy;

}

/// The message line and the missing-car notice.
void buildMessages(GarageUi& ui) {
    MainMenuManager& hub = *ui.hub;
    Transform& root = *ui.root;
    Image& message = look::panel(root, "Message_Panel", {0.02f, 0.05f, 0.09f, 0.92f}, {0.5f, 0}, {0, 150}, {640, 56},
                                 28);
    message.outlineWidth = 1.5f;
    message.outlineColor = look::amber;
    hub.messageText = look::text(message.transform(), "Message_Text", "", 22, {0.5f, 0.5f}, {}, {620, 56},
                                 TextAnchor::MiddleCenter, true);
    hub.messagePanel = message.gameObject();
    message.gameObject().setActive(false);
    Image& missing = card(root, "Missing_Car", {0.5f, 0.5f}, {0, 20}, {560, 90}, look::amber);
    look::text(missing.transform(), "Missing_Car_Text", "This car is missing from the game files", 24, {0.5f, 0.5f}, {},
               {540, 80}, TextAnchor::MiddleCenter, true, look::amber);
    hub.missingCarMessage = missing.gameObject();
    missing.gameObject().setActive(false);

}

/// The customise view: a slide area over the room turns the camera around the car.
void buildCustomizeView(GarageUi& ui) {
    MainMenuManager& hub = *ui.hub;
    Transform& root = *ui.root;
    GameObject& customizeView = UiFactory::element(root, "Customize_Canvas", {0.5f, 0.5f}, {}, {1280, 720}).gameObject();
    customizeView.getComponent<RectTransform>()->stretch(0);
    customizeView.setActive(false);
    Button& slide = look::button(customizeView.transform(), Controls::OrbitCameraSlide, "", look::ButtonStyle::Secondary,
                                 {0.5f, 0.5f}, {}, {1280, 720}, 10);
    slide.rectTransform()->stretch(0);
    slide.navigable = false;
    if (auto* img = slide.gameObject().getComponent<Image>()) {
        img->color = {0, 0, 0, 0};
        img->outlineWidth = 0;
    }
    // Narrow enough to stay clear of the player and money cards on a 4:3 tablet.
    Image& title = card(customizeView.transform(), "Customize_Title", {0.5f, 1}, {0, -24}, {480, 96}, look::teal);
    look::text(title.transform(), "Customize_Label", "CUSTOMISE", 16, {0.5f, 1}, {0, -10}, {440, 22},
               TextAnchor::MiddleCenter, true, look::teal);
    Text& customizeCar = look::text(title.transform(), "Customize_Car_Text", "", 34, {0.5f, 1}, {0, -36}, {440, 48},
                                    TextAnchor::MiddleCenter, true);
    customizeCar.horizontalOverflow = TextOverflow::Overflow;
    customizeCar.bestFit = true;
    customizeCar.minSize = 22;
    Text& orbitHint = look::text(customizeView.transform(), "Customize_Orbit_Hint",
                                 "Drag, the arrow keys or the right stick turn the view around the car", 17, {0, 0},
                                 {30, 110}, {600, 24}, TextAnchor::MiddleLeft, false, look::mutedText);
    // It lies over the lit turntable ring: the same dark edge as the key hints keeps it readable.
    orbitHint.outlineWidth = 2;
    orbitHint.outlineColor = {0.01f, 0.03f, 0.06f, 0.9f};
    orbitHint.raycastTarget = false;
    RealTimeVehicleModification& pages = buildCustomizePages(customizeView);
    Button& back = look::button(customizeView.transform(), Controls::CustomizeBack, "BACK", look::ButtonStyle::Secondary,
                                {0, 0}, {30, 30}, {200, 68}, 26);
    hint(customizeView.transform(), "Customize_Back_Hint", "Esc  \xC2\xB7  B", {0, 0}, {242, 52}, {120, 24},
         TextAnchor::MiddleLeft);
    auto& view = customizeView.addComponent<CustomizeView>();
    view.carName = customizeCar;
    // Back on the first page returns to the room.
    pages.onDefaultState.subscribe(view, [&view] { view.back(); });
    customizeView.addComponent<MenuItemScript>().cameraHolder = Ref<GameObject>(*ui.room.customizePoint);
    customizeView.addComponent<KeyShortcuts>().press({Key::Escape, Key::Backspace}, {GamepadButton::B, GamepadButton::Back},
                                                     back.gameObject());
    hub.customizeCarCanvas = customizeView;

    for (GameObject* g : ui.roomControls) view.hidden.push_back(Ref<GameObject>(*g));

}

/// Hides the room's controls while `panel` (built hidden) is open; returns what the panel calls
/// when it closes.
std::function<void()> coverRoom(GarageUi& ui, GameObject& panel) {
    auto& cover = panel.addComponent<RoomCover>();
    for (GameObject* g : ui.roomControls) cover.hidden.push_back(Ref<GameObject>(*g));
    return cover.closer();
}

/// A choice button with an amber bar under it that shows while it is the chosen one.
Button& ringedButton(Transform& parent, const char* name, const char* label, Vec2 at, Ref<GameObject>& ring) {
    Button& b = look::button(parent, name, label, look::ButtonStyle::Secondary, {0.5f, 1}, at, {130, 68}, 20);
    ring = look::panel(parent, std::string(name) + "_Chosen", look::amber, {0.5f, 1}, at + Vec2{0, -72}, {84, 5}, 2.5f)
               .gameObject();
    return b;
}

/// The free-drive world choice over the garage, with its keys, and the loading screen.
void buildWorldChoice(GarageUi& ui) {
    MainMenuManager& hub = *ui.hub;
    Transform& root = *ui.root;
    Image& dim = look::panel(root, "World_Choice", {0.0f, 0.02f, 0.05f, 0.72f}, {0.5f, 0.5f}, {}, {1280, 720}, 0, true);
    dim.rectTransform()->stretch(0);
    Transform& choice = dim.transform();
    Image& cardImage = look::panel(choice, "World_Card", look::card, {0.5f, 0.5f}, {0, 0}, {780, 600}, 24);
    cardImage.outlineWidth = 1.5f;
    cardImage.outlineColor = {look::teal.r, look::teal.g, look::teal.b, 0.4f};
    Transform& worldCard = cardImage.transform();
    look::text(worldCard, "World_Header", "CHOOSE A WORLD", 30, {0.5f, 1}, {0, -18}, {700, 44}, TextAnchor::MiddleCenter,
               true);
    RectTransform& pictureHolder = UiFactory::element(worldCard, "World_Pictures", {0.5f, 1}, {0, -70}, {560, 220});
    auto& panel = dim.gameObject().addComponent<ChooseSceneScript>();
    int seed = 7;
    for (const FreeWorld& w : freeDriveWorlds()) {
        ChooseSceneScript::InitScene init;
        init.sceneName = w.displayName;
        init.sceneNameInPlayerSettings = Enums::toString(w.scene);
        init.infoAboutScene = w.info;
        seed += 31;
        init.sceneDaySprite = worldPicture(pictureHolder.transform(), w, seed, false);
        init.sceneNightSprite = worldPicture(pictureHolder.transform(), w, seed, true);
        panel.initScenes.push_back(init);
    }
    Button& leftScene = look::button(worldCard, Controls::LeftScene, "\xE2\x97\x80", look::ButtonStyle::Round, {0.5f, 1},
                                     {-336, -146}, {68, 68}, 24);
    Button& rightScene = look::button(worldCard, Controls::RightScene, "\xE2\x96\xB6", look::ButtonStyle::Round, {0.5f, 1},
                                      {336, -146}, {68, 68}, 24);
    auto& dots = dim.gameObject().addComponent<WorldDots>();
    dots.choice = Ref<ChooseSceneScript>(panel);
    for (std::size_t i = 0; i < freeDriveWorlds().size(); ++i) {
        float x = (static_cast<float>(i) - (static_cast<float>(freeDriveWorlds().size()) - 1) * 0.5f) * 26.0f;
        dots.dots.push_back(look::panel(worldCard, "World_Dot", {1, 1, 1, 0.25f}, {0.5f, 1}, {x, -298}, {12, 12}, 6));
    }
    panel.sceneName = look::text(worldCard, "World_Name", "", 40, {0.5f, 1}, {0, -312}, {700, 52},
                                 TextAnchor::MiddleCenter, true);
    panel.infoAboutScene = look::text(worldCard, "World_Info", "", 20, {0.5f, 1}, {0, -364}, {640, 44},
                                      TextAnchor::UpperCenter, false, look::mutedText);
    Button& day = ringedButton(worldCard, Controls::Day, "DAY", {-72, -402}, panel.dayChosen);
    Button& night = ringedButton(worldCard, Controls::Night, "NIGHT", {72, -402}, panel.nightChosen);
    Button& backButton =
        look::button(worldCard, Controls::BackScene, "BACK", look::ButtonStyle::Secondary, {0.5f, 0}, {-150, 30}, {220, 68}, 26);
    Button& startGame =
        look::button(worldCard, Controls::StartGame, "START", look::ButtonStyle::Primary, {0.5f, 0}, {140, 30}, {280, 68}, 28);
    look::text(worldCard, "World_Keys",
               "Left / Right  world  \xC2\xB7  Up / Down  day or night  \xC2\xB7  Enter  start  \xC2\xB7  Esc  back", 14,
               {0.5f, 0}, {0, 6}, {740, 20}, TextAnchor::MiddleCenter, false, look::mutedText)
        .raycastTarget = false;
    hub.chooseSceneCanvas = dim.gameObject();

    // The traffic world choice, opened by the garage's "Traffic" target, and the pursuit's
    // difficulty and start screens, opened by "Police_Pursuit" and after a pursuit: the room's
    // controls hide under them, so their keys rest too.
    ChooseTrafficMenu& trafficMenu = traffic::buildChooseTrafficMenu(root, ui.roomControls);
    hub.chooseTrafficMenu = trafficMenu.gameObject();
    buildPursuitMenus(root, ui.roomControls);
    hub.choosePolicePursuitTypeCanvas = ChoosePolicePursuitTypeScript::screen();
    hub.choosePolicePursuitCanvas = ChoosePolicePursuitMode::screen();

    look::LoadingScreen loading = look::loadingScreen("Garage_Loading", "STARTING THE DRIVE");
    panel.loader = *loading.root;
    panel.loaderBar = *loading.bar;
    loading.root->setActive(false);
    hub.loader = *loading.root;
    dim.gameObject().setActive(false);
    panel.onClosed = coverRoom(ui, dim.gameObject());

    auto& choiceKeys = dim.gameObject().addComponent<KeyShortcuts>();
    choiceKeys.press({Key::Left, Key::A}, {GamepadButton::DPadLeft, GamepadButton::LeftShoulder}, leftScene.gameObject());
    choiceKeys.press({Key::Right, Key::D}, {GamepadButton::DPadRight, GamepadButton::RightShoulder},
                     rightScene.gameObject());
    choiceKeys.press({Key::Up}, {GamepadButton::DPadUp}, day.gameObject());
    choiceKeys.press({Key::Down}, {GamepadButton::DPadDown}, night.gameObject());
    choiceKeys.press({Key::Enter, Key::Space}, {GamepadButton::A}, startGame.gameObject());
    choiceKeys.press({Key::Escape, Key::Backspace}, {GamepadButton::B, GamepadButton::Back}, backButton.gameObject());
}

/// Says so on the online entry when its video button cannot be pressed.
class NoVideoHint : public Component {
public:
    Ref<Button> video;
    Ref<Text> hint;
    void update() override {
        Button* b = video.get();
        if (Text* t = hint.get())
            t->setText(b && b->gameObject().activeSelf() && !b->interactable() ? "No video is ready right now. Try again later."
                                                                                : "");
    }
};

/// The online entry over the garage, opened by "Online_Button": the fee paid with money, or a
/// rewarded video of the ads service when the money is short.
void buildOnlineEntry(GarageUi& ui) {
    MainMenuManager& hub = *ui.hub;
    Image& dim = look::panel(*ui.root, "Choose_Online", {0.0f, 0.02f, 0.05f, 0.72f}, {0.5f, 0.5f}, {}, {1280, 720}, 0, true);
    dim.rectTransform()->stretch(0);
    Image& cardImage = look::panel(dim.transform(), "Online_Card", look::card, {0.5f, 0.5f}, {}, {640, 420}, 24);
    cardImage.outlineWidth = 1.5f;
    cardImage.outlineColor = {look::amber.r, look::amber.g, look::amber.b, 0.45f};
    Transform& c = cardImage.transform();
    look::text(c, "Online_Title", "ONLINE RACE", 34, {0.5f, 1}, {0, -24}, {560, 48}, TextAnchor::MiddleCenter, true);
    look::text(c, "Online_Fee", "Entry fee: 500 $  \xC2\xB7  race one player for the prize", 19, {0.5f, 1}, {0, -76},
               {580, 28}, TextAnchor::MiddleCenter, false, look::mutedText);
    auto& entry = dim.gameObject().addComponent<ChooseOnlineScript>();
    Text& situation = look::text(c, "Situation_Text", "", 28, {0.5f, 1}, {0, -116}, {580, 84}, TextAnchor::MiddleCenter, true,
                                 look::amber);
    situation.bestFit = true;
    situation.minSize = 18;
    entry.situationText = situation;
    Button& pay = look::button(c, "Pay_Money", "PAY 500 $ AND RACE", look::ButtonStyle::Primary, {0.5f, 0}, {0, 128},
                               {380, 72}, 26);
    Button& video = look::button(c, "Watch_Video", "WATCH A VIDEO", look::ButtonStyle::Primary, {0.5f, 0}, {0, 128},
                                 {380, 72}, 26);
    entry.payMoney = pay;
    entry.watchAdd = video;
    Button& back = look::button(c, Controls::BackOnline, "BACK", look::ButtonStyle::Secondary, {0.5f, 0}, {0, 28}, {220, 68}, 24);
    look::text(c, "Online_Keys", "Enter  race  \xC2\xB7  Esc  back", 14, {0.5f, 0}, {0, 8}, {560, 18},
               TextAnchor::MiddleCenter, false, look::mutedText)
        .raycastTarget = false;
    auto& hint = dim.gameObject().addComponent<NoVideoHint>();
    hint.video = entry.watchAdd;
    hint.hint = look::text(c, "No_Video_Text", "", 16, {0.5f, 0}, {0, 96}, {560, 22}, TextAnchor::MiddleCenter, false,
                           look::mutedText);
    entry.loader = hub.loader;
    // The entry's video is the ads service's rewarded video; it goes with the entry if the
    // garage closes while it plays.
    entry.isRewardedReady = [] { return AdsController::isRewardedInterstitialReady(); };
    entry.rewardedLoaded = [] { return AdsController::isRewardedVideoLoaded(); };
    Ref<ChooseOnlineScript> self(entry);
    entry.showRewarded = [self](ChooseOnlineScript::VideoOutcome done, const std::string& placement) {
        if (ChooseOnlineScript* e = self.get()) AdsController::showRewardedInterstitial(*e, std::move(done), placement);
    };
    dim.gameObject().setActive(false);
    std::function<void()> reveal = coverRoom(ui, dim.gameObject());
    entry.onClosed = [reveal] {
        GameManager::Instance().isOnline = false;
        reveal();
    };
    auto& keys = dim.gameObject().addComponent<KeyShortcuts>();
    keys.press({Key::Enter, Key::Space}, {GamepadButton::A}, pay.gameObject());
    keys.press({Key::Enter, Key::Space}, {GamepadButton::A}, video.gameObject());
    keys.press({Key::Escape, Key::Backspace}, {GamepadButton::B, GamepadButton::Back}, back.gameObject());
    hub.chooseOnline = dim.gameObject();
}

/// The garage's settings panel (mute, graphics quality), opened by "Garage_Settings".
void buildSettings(GarageUi& ui) {
    auto reveal = std::make_shared<std::function<void()>>();
    GameObject& panel = buildGarageSettingsPanel(*ui.root, [reveal] {
        if (*reveal) (*reveal)();
    });
    *reveal = coverRoom(ui, panel);
    ui.hub->settingsCanvas = panel;
}

/// Keys and gamepad buttons of the garage's controls (each acts only while its control shows).
void buildKeys(GarageUi& ui) {
    auto& keys = ui.canvas->gameObject().addComponent<KeyShortcuts>();
    keys.press({Key::Enter, Key::Space}, {}, *ui.modeButtons[0]);
    keys.press({Key::P}, {}, *ui.modeButtons[1]);
    keys.press({Key::T}, {}, *ui.modeButtons[2]);
    keys.press({Key::O}, {}, *ui.modeButtons[3]);
    keys.press({Key::R}, {}, *ui.modeButtons[4]);
    keys.press({Key::K}, {}, ui.driver->gameObject());
    keys.press({Key::G}, {GamepadButton::Start}, ui.settings->gameObject());
    keys.press({Key::N}, {}, ui.noAds->gameObject());
    keys.press({Key::Q}, {GamepadButton::LeftShoulder}, ui.left->gameObject());
    keys.press({Key::E}, {GamepadButton::RightShoulder}, ui.right->gameObject());
    keys.press({Key::B}, {GamepadButton::Y}, ui.buy->gameObject());
    keys.press({Key::C}, {GamepadButton::X}, ui.customize->gameObject());
}

void buildGarage() {
    look::soundEffects();
    serviceObjects(true);
    GarageUi ui;
    ui.room = buildRoom();
    buildHub(ui);
    Canvas& canvas = look::canvas("Garage_UI");
    ui.canvas = &canvas;
    ui.root = &canvas.transform();
    ui.roomLink = &canvas.gameObject().addComponent<GarageRoom>();
    auto& markers = canvas.gameObject().addComponent<CustomizeMarkers>();
    for (GameObject* m : ui.room.markers) markers.names.push_back(m->name());
    buildCorners(ui);
    buildModeBar(ui);
    buildWalking(ui);
    buildCarPanel(ui);
    buildLockPanel(ui);
    buildMessages(ui);
    buildCustomizeView(ui);
    buildWorldChoice(ui);
    buildOnlineEntry(ui);
    buildSettings(ui);
    buildKeys(ui);
}

}  // namespace

void registerGarageScene() {
    SceneDef def;
    def.build = buildGarage;
    def.minimumFrames = 45;  // the garage's loading screen shows for three quarters of a second at least
    SceneManager::registerScene("Garage", std::move(def));
}

}  // namespace content
