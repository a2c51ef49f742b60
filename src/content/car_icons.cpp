#include "content/car_icons.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "content/drive_content.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/render.h"
#include "platform/resources.h"

namespace content {

using namespace engine;

namespace {
PictureRenderer& renderer() {
    static PictureRenderer r;
    return r;
}
/// Raised when the look of the car templates changes, so old icons are taken again.
constexpr const char* kIconVersion = "v1";
/// Far below every scene, so that nothing of the scene stands in the picture.
const Vec3 kStage{0, -3000, 0};
const Color kBackdrop{0.04f, 0.09f, 0.16f, 1};

/// Copies the visible parts of `car` (an inactive template copy) onto plain objects under
/// `stage`, so the picture shows the car without waking any of its behaviour.
void copyVisuals(GameObject& car, Transform& stage) {
    for (MeshRenderer* r : car.getComponentsInChildren<MeshRenderer>(true)) {
        if (!r->mesh || !r->gameObject().activeSelf()) continue;
        const Transform& t = r->transform();
        GameObject& g = GameObject::create("Icon_Part", stage);
        g.transform().setPosition(t.position());
        g.transform().setRotation(t.rotation());
        g.transform().setLocalScale(t.lossyScale());
        auto& copy = g.addComponent<MeshRenderer>();
        copy.mesh = r->mesh;
        copy.setSharedMaterial(r->sharedMaterial());
        if (r->hasOwnMaterial()) copy.material() = r->material();
    }
}

}  // namespace

void setPictureRenderer(PictureRenderer r) { renderer() = std::move(r); }

void clearPictureBackdrop(Texture2D& t) {
    std::vector<Color32> px = t.pixels32();
    if (px.empty()) return;
    Color32 key = px.front();
    for (Color32& c : px) {
        int d = std::abs(c.r - key.r) + std::abs(c.g - key.g) + std::abs(c.b - key.b);
        if (d <= 6) c.a = 0;
        else if (d <= 24) c.a = static_cast<unsigned char>(255 * (d - 6) / 18);
    }
    t.setPixels32(px);
    t.apply();
}
const PictureRenderer& pictureRenderer() { return renderer(); }

std::string carIconFile(const std::string& carName) {
    return Paths::join(Paths::join(Paths::join(Paths::dataDir(), "icons"), kIconVersion), carName + ".png");
}

std::shared_ptr<Texture2D> renderCarIcon(const std::string& carName) {
    auto prefab = Resources::load("Vehicles/" + carName);
    if (!renderer() || !prefab) return nullptr;

    GameObject& stage = GameObject::create("Icon_Stage");
    stage.transform().setPosition(kStage);
    GameObject* car = instantiate(*prefab, kStage, Quat::euler(0, 0, 0), &stage.transform());
    if (!car) {
        stage.destroy();
        return nullptr;
    }
    GameObject& parts = GameObject::create("Icon_Parts", stage.transform());
    copyVisuals(*car, parts.transform());
    car->destroy();

    // Frame the car's bounds from the front left, a little above.
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (MeshRenderer* r : parts.getComponentsInChildren<MeshRenderer>()) {
        Mesh::Bounds b = r->worldBounds();
        lo = Vec3::min(lo, b.min());
        hi = Vec3::max(hi, b.max());
    }
    Vec3 centre = (lo + hi) * 0.5f;
    float radius = std::max((hi - lo).length() * 0.5f, 0.5f);

    GameObject& camObject = GameObject::create("Icon_Camera", stage.transform());
    Camera& cam = camObject.addComponent<Camera>();
    cam.fieldOfView = 28;
    cam.clearFlags = CameraClearFlags::SolidColor;
    cam.backgroundColor = kBackdrop;
    cam.nearClipPlane = 0.1f;
    cam.farClipPlane = 100;
    cam.setEnabled(false);  // drawn only for the picture, never in the game's frame
    Vec3 view = (Quat::euler(16, 215, 0) * Vec3::forward()) * -1.0f;
    // The picture is wide: the car may fill its height more than a sphere round it would.
    float distance = radius / std::tan(cam.fieldOfView * 0.5f * mathf::Deg2Rad) * 0.68f;
    camObject.transform().setPosition(centre + view * distance);
    camObject.transform().lookAt(centre);

    GameObject& key = GameObject::create("Icon_Key_Light", stage.transform());
    key.transform().setEulerAngles({40, 160, 0});
    Light& keyLight = key.addComponent<Light>();
    keyLight.type = LightType::Directional;
    keyLight.intensity = 1.1f;
    GameObject& fill = GameObject::create("Icon_Fill_Light", stage.transform());
    fill.transform().setPosition(centre + view * distance * 0.5f + Vec3{0, 2, 0});
    Light& fillLight = fill.addComponent<Light>();
    fillLight.type = LightType::Point;
    fillLight.range = distance * 2;
    fillLight.intensity = 0.8f;

    std::shared_ptr<Texture2D> picture = renderer()(cam, carIconWidth, carIconHeight);
    stage.setActive(false);  // out of the game's frame at once; gone at the end of it
    stage.destroy();
    if (!picture) return nullptr;
    clearPictureBackdrop(*picture);
    picture->name = "Vehicles/Icons/" + carName;
    return picture;
}

int prepareCarIcons() {
    int ready = 0;
    for (const std::string& name : drive::carAssetNames()) {
        const std::string path = "Vehicles/Icons/" + name;
        if (Resources::findAsset<Texture2D>(path)) {
            ++ready;
            continue;
        }
        const std::string file = carIconFile(name);
        std::shared_ptr<Texture2D> icon = Texture2D::loadFile(file);
        if (!icon) {
            icon = renderCarIcon(name);
            if (icon && !icon->savePng(file)) Log::error("car icons: cannot write " + file + "; drawn again next start");
        }
        if (!icon) continue;
        icon->name = path;
        Resources::putAsset<Texture2D>(path, icon);
        ++ready;
    }
    return ready;
}

}  // namespace content
