#include "content/wheel_icons.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "content/car_icons.h"
#include "garage/WheelMoulds.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/render.h"
#include "platform/resources.h"

namespace content {

using namespace engine;

namespace {

constexpr int kSize = wheelIconSize;
constexpr float kPi = std::numbers::pi_v<float>;

/// Paints each pixel whose centre, in wheel units (-1..1, tyre outer radius 1), `shade` gives a
/// colour for (alpha 0: leave it).
template <class F>
std::shared_ptr<Texture2D> draw(F shade) {
    auto t = std::make_shared<Texture2D>(kSize, kSize, Color32{0, 0, 0, 0});
    t->wrapMode = TextureWrapMode::Clamp;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float u = (static_cast<float>(x) + 0.5f) / kSize * 2.1f - 1.05f;
            float v = (static_cast<float>(y) + 0.5f) / kSize * 2.1f - 1.05f;
            Color c = shade(std::sqrt(u * u + v * v), std::atan2(v, u));
            if (c.a > 0) t->setPixel(x, y, c);
        }
    t->apply();
    return t;
}

/// Distance in radians from `a` to the nearest of `n` evenly spaced spokes starting at `phase`.
float spokeGap(float a, int n, float phase) {
    float step = 2 * kPi / static_cast<float>(n);
    float d = std::fmod(a - phase + 8 * kPi, step);
    return std::min(d, step - d);
}

std::shared_ptr<Texture2D> diskIcon(int index) {
    const WheelMoulds::DiskProfile p = WheelMoulds::diskProfile(index);
    const float lip = WheelMoulds::kDiskLipRadius / 0.72f;  // drawn to fill the picture
    const float inner = lip - p.lipWidth * 1.4f;
    const float hub = p.hubRadius * 1.4f;
    const Color metal{0.86f, 0.87f, 0.9f, 1}, shadow{0.32f, 0.34f, 0.38f, 1}, dark{0.08f, 0.08f, 0.1f, 1};
    return draw([&](float r, float a) -> Color {
        if (r > lip) return {0, 0, 0, 0};
        if (r > inner) return r > lip - 0.03f ? shadow : metal;  // the lip with its edge
        if (r < hub) return r < hub * 0.45f ? dark : metal;
        float t = (r - hub) / std::max(inner - hub, 0.01f);  // 0 at the hub .. 1 at the lip
        float width = p.spokeWidth * 1.2f / std::max(r, 0.2f);  // angular half width of a spoke
        bool on = false;
        switch (p.style) {
            case WheelMoulds::SpokeStyle::Bar: on = spokeGap(a, p.spokes, 0) < width * 0.5f; break;
            case WheelMoulds::SpokeStyle::Split: {
                float split = 2 * kPi / static_cast<float>(p.spokes) * 0.16f * t;
                on = spokeGap(a - split, p.spokes, 0) < width * 0.3f || spokeGap(a + split, p.spokes, 0) < width * 0.3f;
                break;
            }
            case WheelMoulds::SpokeStyle::Turbine:
                on = spokeGap(a - t * 2 * kPi / static_cast<float>(p.spokes) * 0.5f, p.spokes, 0) < width * 0.45f;
                break;
            case WheelMoulds::SpokeStyle::Mesh: {
                float bend = t * 2 * kPi / static_cast<float>(p.spokes) * 0.5f;
                on = spokeGap(a - bend, p.spokes, 0) < width * 0.25f || spokeGap(a + bend, p.spokes, 0) < width * 0.25f;
                break;
            }
            case WheelMoulds::SpokeStyle::Solid: {
                float ring = (hub + inner) * 0.55f;
                float hole = std::min(2 * kPi / static_cast<float>(p.spokes) * ring * 0.28f, (inner - hub) * 0.25f);
                float gap = spokeGap(a, p.spokes, 0) * ring;
                on = (r - ring) * (r - ring) + gap * gap > hole * hole;
                break;
            }
        }
        if (!on) return dark;
        // Deeper dish: spokes darker towards the hub.
        float shadeDepth = 1.0f - p.dish * 2.2f * (1.0f - t);
        return {metal.r * shadeDepth, metal.g * shadeDepth, metal.b * shadeDepth, 1};
    });
}

std::shared_ptr<Texture2D> tyreIcon(int index) {
    const WheelMoulds::TyreProfile& t = WheelMoulds::tyreProfile(index);
    const Color rubber{0.12f, 0.12f, 0.13f, 1}, tread{0.2f, 0.2f, 0.22f, 1}, groove{0.04f, 0.04f, 0.05f, 1};
    const float rim = t.innerRadius;
    return draw([&](float r, float a) -> Color {
        if (r > 1.0f) return {0, 0, 0, 0};
        if (r < rim) return r > rim - 0.04f ? Color{0.55f, 0.56f, 0.6f, 1} : Color{0.3f, 0.31f, 0.34f, 0.55f};
        if (t.whiteWall && r > rim + 0.08f && r < rim + 0.17f) return {0.88f, 0.87f, 0.82f, 1};
        float treadStart = 1.0f - std::max(t.treadDepth * 2.5f, 0.06f);
        if (r < treadStart) {
            // The sidewall, with fine rings.
            return std::fmod(r * 40.0f, 1.0f) < 0.12f ? groove : rubber;
        }
        if (t.treadDepth <= 0) return tread;  // a slick
        if (t.blocksAround == 0) return std::fmod((r - treadStart) * 60.0f, 1.0f) < 0.3f ? groove : tread;
        float gap = spokeGap(a + (r - treadStart) * t.blockAngle * 0.05f, t.blocksAround, 0);
        return gap < 2 * kPi / static_cast<float>(t.blocksAround) * 0.16f ? groove : tread;
    });
}

/// Far below every scene and away from the car icons' stage, so nothing else is in the picture.
const Vec3 kStage{0, -3400, 0};
const Color kBackdrop{0.04f, 0.09f, 0.16f, 1};

/// While a picture is taken: only its own lights, a neutral studio ambient and no fog.
class Studio {
public:
    Studio() : saved_(RenderSettings::environment()) {
        for (Light* l : std::vector<Light*>(Light::all()))
            if (l->enabled()) {
                off_.push_back(Ref<Light>(l));
                l->setEnabled(false);
            }
        RenderSettings::Environment& e = RenderSettings::environment();
        e.ambientSky = {0.62f, 0.66f, 0.74f, 1};
        e.ambientEquator = {0.5f, 0.5f, 0.52f, 1};
        e.ambientGround = {0.22f, 0.22f, 0.24f, 1};
        e.ambientIntensity = 0.9f;
        e.fog = false;
    }
    ~Studio() {
        RenderSettings::environment() = saved_;
        for (auto& l : off_)
            if (Light* light = l.get()) light->setEnabled(true);
    }
    Studio(const Studio&) = delete;
    Studio& operator=(const Studio&) = delete;

private:
    RenderSettings::Environment saved_;
    std::vector<Ref<Light>> off_;
};

std::string iconName(bool disk, int index) { return (disk ? "Disk" : "Tyre") + std::to_string(index); }

/// The pictures under their resource paths that are drawings, not the renderer's.
std::set<std::string>& drawnPaths() {
    static std::set<std::string> s;
    return s;
}

}  // namespace

std::string wheelIconFile(const std::string& name, const std::string& version) {
    return Paths::join(Paths::join(Paths::join(Paths::dataDir(), "icons"), version), name + ".png");
}

std::shared_ptr<Texture2D> drawWheelIcon(bool disk, int index) {
    auto t = disk ? diskIcon(index) : tyreIcon(index);
    t->name = "Wheels/Sprites/" + iconName(disk, index);
    return t;
}

std::shared_ptr<Texture2D> renderWheelIcon(bool disk, int index) {
    if (!pictureRenderer()) return nullptr;
    auto prefab = Resources::load(disk ? WheelMoulds::diskPath(index) : WheelMoulds::tyrePath(index));
    if (!prefab) return nullptr;
    Studio studio;
    GameObject& stage = GameObject::create("Wheel_Icon_Stage");
    stage.transform().setPosition(kStage);
    GameObject* model = instantiate(*prefab, kStage, Quat{}, &stage.transform());
    if (!model) {
        stage.destroy();
        return nullptr;
    }
    model->setActive(true);
    if (!disk) {
        // Black rubber reads as a hole on the dark shop cards: the picture's tyre is a lighter
        // charcoal, so its tread and sidewall show.
        for (MeshRenderer* r : model->getComponentsInChildren<MeshRenderer>()) {
            Material& m = r->material();
            if (m.color.r < 0.2f) m.color = {m.color.r * 4.0f, m.color.g * 4.0f, m.color.b * 4.2f, m.color.a};
        }
    }
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (MeshRenderer* r : model->getComponentsInChildren<MeshRenderer>()) {
        Mesh::Bounds b = r->worldBounds();
        lo = Vec3::min(lo, b.min());
        hi = Vec3::max(hi, b.max());
    }
    if (lo.x > hi.x) {
        stage.setActive(false);
        stage.destroy();
        return nullptr;
    }
    const Vec3 centre = (lo + hi) * 0.5f;
    // The wheel's face looks along +x: seen from the front left and a little above, so the
    // spokes and the dish show and, for a tyre, its tread across the top.
    // Framed by the sphere round the model, so the barrel behind the face stays in the picture.
    const float radius = (hi - lo).length() * 0.5f;
    const Vec3 view = Quat::euler({-14, disk ? 62.0f : 50.0f, 0}) * Vec3::forward();
    GameObject& camObject = GameObject::create("Wheel_Icon_Camera", stage.transform());
    Camera& cam = camObject.addComponent<Camera>();
    cam.fieldOfView = 24;
    cam.clearFlags = CameraClearFlags::SolidColor;
    cam.backgroundColor = kBackdrop;
    cam.nearClipPlane = 0.1f;
    cam.farClipPlane = 40;
    cam.setEnabled(false);  // drawn only for the picture, never in the game's frame
    const float distance = radius / std::sin(cam.fieldOfView * 0.5f * mathf::Deg2Rad) * 0.88f;
    camObject.transform().setPosition(centre + view * distance);
    camObject.transform().lookAt(centre);

    GameObject& key = GameObject::create("Wheel_Icon_Key_Light", stage.transform());
    key.transform().setRotation(Quat::lookRotation(Vec3{-0.55f, -0.6f, 0.35f}.normalized(), Vec3::up()));
    Light& keyLight = key.addComponent<Light>();
    keyLight.type = LightType::Directional;
    keyLight.intensity = disk ? 1.15f : 1.6f;
    keyLight.shadows = LightShadows::None;
    GameObject& fill = GameObject::create("Wheel_Icon_Fill_Light", stage.transform());
    fill.transform().setPosition(centre + view * (distance * 0.6f) + Vec3{0, radius * 1.5f, 0});
    Light& fillLight = fill.addComponent<Light>();
    fillLight.type = LightType::Point;
    fillLight.range = distance * 2.5f;
    fillLight.intensity = disk ? 0.7f : 1.0f;

    std::shared_ptr<Texture2D> picture = pictureRenderer()(cam, wheelIconSize, wheelIconSize);
    stage.setActive(false);  // out of the game's frame at once; gone at the end of it
    stage.destroy();
    if (!picture) return nullptr;
    clearPictureBackdrop(*picture);
    // A picture with nothing on it (the model was not drawn) is no icon.
    const auto px = picture->pixels32();
    if (std::none_of(px.begin(), px.end(), [](const Color32& c) { return c.a == 255; })) return nullptr;
    picture->wrapMode = TextureWrapMode::Clamp;
    picture->name = "Wheels/Sprites/" + iconName(disk, index);
    return picture;
}

int prepareWheelIcons(const std::string& version, bool render) {
    namespace fs = std::filesystem;
    // Pictures of an earlier version are of no more use.
    std::error_code ec;
    fs::path root = Paths::join(Paths::dataDir(), "icons");
    for (const auto& entry : fs::directory_iterator(root, ec)) {
        const std::string folder = entry.path().filename().string();
        if (entry.is_directory() && folder.rfind("wheels-", 0) == 0 && folder != version) fs::remove_all(entry.path(), ec);
    }
    const bool canRender = render && static_cast<bool>(pictureRenderer());
    int rendered = 0;
    auto prepare = [&](bool disk, int index) {
        const std::string name = iconName(disk, index);
        const std::string path = "Wheels/Sprites/" + name;
        const bool drawn = drawnPaths().count(path) > 0;
        if (Resources::findAsset<Texture2D>(path) && !(drawn && canRender)) {
            if (!drawn) ++rendered;
            return;
        }
        const std::string file = wheelIconFile(name, version);
        std::shared_ptr<Texture2D> icon = Texture2D::loadFile(file);
        if (icon && (icon->width() != wheelIconSize || icon->height() != wheelIconSize)) icon = nullptr;
        if (!icon && canRender) {
            icon = renderWheelIcon(disk, index);
            if (icon && !icon->savePng(file)) Log::error("wheel icons: cannot write " + file + "; taken again next start");
        }
        if (icon) {
            ++rendered;
            drawnPaths().erase(path);
        } else {
            icon = drawWheelIcon(disk, index);
            drawnPaths().insert(path);
        }
        icon->name = path;
        Resources::putAsset<Texture2D>(path, icon);
    };
    for (int i = 0; i < WheelMoulds::diskCount; ++i) prepare(true, i);
    for (int i = 0; i < WheelMoulds::tyreCount; ++i) prepare(false, i);
    return rendered;
}

}  // namespace content
