// The disk and tyre models. Each is built around a tyre of outer radius 1 with the axle along
// x and the outer face towards +x, inside a child "Fit" that the wheel fitter scales to the
// car's wheel (garage/WheelMoulds.h has the shapes both sides agree on).
#include "content/wheel_moulds.h"

#include <cmath>
#include <numbers>

#include "content/drive_parts.h"
#include "garage/VehicleCustomizer.h"
#include "garage/VehicleWheelsCustomizer.h"
#include "garage/WheelMoulds.h"
#include "platform/resources.h"
#include "platform/vehicle.h"

namespace content::drive {

using namespace engine;
using WheelMoulds::DiskProfile;
using WheelMoulds::SpokeStyle;
using WheelMoulds::TyreProfile;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

Quat aroundAxle(float radians) { return Quat::euler({radians * 180.0f / kPi, 0, 0}); }
Vec3 polar(float x, float r, float a) { return {x, r * std::cos(a), r * std::sin(a)}; }

/// A bar from p to q, `width` across and `thickness` along the axle.
void bar(MeshBuilder& m, Vec3 p, Vec3 q, float width, float thickness) {
    Vec3 d = q - p;
    float len = d.length();
    if (len < 1e-4f) return;
    m.add(*unitBox(), (p + q) * 0.5f, {width, thickness, len}, Quat::lookRotation(d, Vec3{1, 0, 0}));
}

/// A flat ring at x made of `segs` boxes, from radius rIn to rOut, `depth` along the axle.
void flatRing(MeshBuilder& m, float x, float rIn, float rOut, float depth, int segs) {
    float tang = 2 * kPi * rOut / static_cast<float>(segs) * 1.08f;
    for (int i = 0; i < segs; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segs);
        m.add(*unitBox(), polar(x, (rIn + rOut) * 0.5f, a), {depth, rOut - rIn, tang}, aroundAxle(a));
    }
}

void buildTyre(GameObject& root, const TyreProfile& t) {
    GameObject& fit = GameObject::create("Fit", root.transform());
    fit.setLayer(kCarLayer);
    MeshBuilder rubber, band;
    const float w = t.width, d = t.treadDepth;
    const float base = 1.0f - d;
    // Carcass under the tread, with rounded shoulders (a slightly narrower, lower ring each side).
    flatRing(rubber, 0, base - 0.1f, base, w * 0.94f, 48);
    for (float s : {-1.0f, 1.0f}) flatRing(rubber, s * w * 0.47f, base - 0.12f, base - 0.02f, w * 0.08f, 48);
    // Sidewalls from the rim to the shoulder.
    for (float s : {-1.0f, 1.0f}) flatRing(rubber, s * w * 0.5f, t.innerRadius, base - 0.06f, 0.05f, 48);
    if (d <= 0.0f) {
        flatRing(rubber, 0, 0.9f, 1.0f, w, 56);  // a smooth slick
    } else if (t.blocksAround == 0) {
        // Continuous ribs with grooves between them.
        float ribW = w / static_cast<float>(t.ribs);
        for (int r = 0; r < t.ribs; ++r)
            flatRing(rubber, -w * 0.5f + ribW * (static_cast<float>(r) + 0.5f), base - 0.01f, 1.0f, ribW * 0.78f, 56);
    } else {
        float ribW = w / static_cast<float>(t.ribs);
        float step = 2 * kPi / static_cast<float>(t.blocksAround);
        float tang = step * 1.0f * 0.68f;
        for (int r = 0; r < t.ribs; ++r) {
            float x = -w * 0.5f + ribW * (static_cast<float>(r) + 0.5f);
            float stagger = (r % 2) ? step * 0.5f : 0.0f;
            float lean = t.blockAngle * ((x < 0) ? -1.0f : 1.0f);
            for (int i = 0; i < t.blocksAround; ++i) {
                float a = step * static_cast<float>(i) + stagger;
                Quat q = aroundAxle(a) * Quat::euler({0, lean, 0});
                rubber.add(*unitBox(), polar(x, 1.0f - d * 0.5f, a), {ribW * 0.82f, d, tang}, q);
            }
        }
        if (t.shoulderLugs)
            for (float s : {-1.0f, 1.0f})
                for (int i = 0; i < t.blocksAround; ++i) {
                    float a = step * (static_cast<float>(i) + 0.5f);
                    rubber.add(*unitBox(), polar(s * (w * 0.5f + 0.02f), 0.9f, a), {0.05f, 0.14f, tang * 0.6f}, aroundAxle(a));
                }
    }
    part(&fit.transform(), "Rubber", rubber.take("Tyre"), material({0.045f, 0.045f, 0.05f, 1}, 0.18f), {}).castShadows = true;
    if (t.whiteWall) {
        for (float s : {-1.0f, 1.0f}) flatRing(band, s * (w * 0.5f + 0.03f), t.innerRadius + 0.08f, t.innerRadius + 0.17f, 0.02f, 48);
        part(&fit.transform(), "WhiteWall", band.take("WhiteWall"), material({0.86f, 0.85f, 0.8f, 1}, 0.3f), {}).castShadows = false;
    }
}

void buildDisk(GameObject& root, const DiskProfile& p) {
    GameObject& fit = GameObject::create("Fit", root.transform());
    fit.setLayer(kCarLayer);
    MeshBuilder metal, dark;
    const float lip = WheelMoulds::kDiskLipRadius;
    const float face = 0.49f;            // the lip's outer face, just proud of the tyre
    const float hubX = face - p.dish;    // the hub sits deeper by the dish
    const float spokeEnd = lip - p.lipWidth;
    // Lip, and the barrel behind it.
    flatRing(metal, face, spokeEnd, lip, 0.06f, 40);
    flatRing(metal, 0.1f, lip - 0.08f, lip - 0.04f, 0.74f, 40);
    // Hub with its cap and five nuts.
    metal.cylinder({hubX, 0, 0}, {p.hubRadius * 2, 0.09f, p.hubRadius * 2}, {0, 0, 90});
    dark.cylinder({hubX + 0.05f, 0, 0}, {p.hubRadius * 0.9f, 0.03f, p.hubRadius * 0.9f}, {0, 0, 90});
    for (int i = 0; i < 5; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / 5.0f;
        dark.cylinder(polar(hubX + 0.05f, p.hubRadius * 0.68f, a), {0.045f, 0.04f, 0.045f}, {0, 0, 90});
    }
    const float n = static_cast<float>(p.spokes);
    const float step = 2 * kPi / n;
    const float t = 0.05f;
    for (int i = 0; i < p.spokes; ++i) {
        float a = step * static_cast<float>(i);
        Vec3 in = polar(hubX, p.hubRadius * 0.9f, a);
        switch (p.style) {
            case SpokeStyle::Bar: bar(metal, in, polar(face, spokeEnd + 0.01f, a), p.spokeWidth, t); break;
            case SpokeStyle::Split:
                for (float s : {-1.0f, 1.0f})
                    bar(metal, in, polar(face, spokeEnd + 0.01f, a + s * step * 0.16f), p.spokeWidth * 0.55f, t);
                break;
            case SpokeStyle::Turbine:
                // Curved blades: two bars bending the same way.
                bar(metal, in, polar((hubX + face) * 0.5f, (p.hubRadius + spokeEnd) * 0.5f, a + step * 0.22f),
                    p.spokeWidth * 0.8f, t);
                bar(metal, polar((hubX + face) * 0.5f, (p.hubRadius + spokeEnd) * 0.5f, a + step * 0.22f),
                    polar(face, spokeEnd + 0.01f, a + step * 0.5f), p.spokeWidth * 0.8f, t);
                break;
            case SpokeStyle::Mesh:
                for (float s : {-1.0f, 1.0f})
                    bar(metal, in, polar(face, spokeEnd + 0.01f, a + s * step * 0.5f), p.spokeWidth * 0.45f, t);
                break;
            case SpokeStyle::Solid: {
                // Round vents in a closed face.
                float r = (p.hubRadius + spokeEnd) * 0.55f;
                float hole = std::min(step * r * 0.55f, (spokeEnd - p.hubRadius) * 0.5f);
                dark.cylinder(polar(face - p.dish * 0.5f + 0.012f, r, a), {hole, 0.02f, hole}, {0, 0, 90});
                break;
            }
        }
    }
    if (p.style == SpokeStyle::Solid)
        metal.cylinder({face - p.dish * 0.5f, 0, 0}, {spokeEnd * 2 + 0.02f, 0.03f, spokeEnd * 2 + 0.02f}, {0, 0, 90});
    // The coloured metal first: the fitter paints the first renderer of a disk.
    part(&fit.transform(), "Metal", metal.take("Disk"), material({0.75f, 0.75f, 0.77f, 1}, 0.85f, 0.9f), {});
    part(&fit.transform(), "Details", dark.take("DiskDetails"), material({0.07f, 0.07f, 0.08f, 1}, 0.5f, 0.4f), {})
        .castShadows = false;
}

std::shared_ptr<Mesh> brakeMesh() {
    static std::shared_ptr<Mesh> m = [] {
        MeshBuilder b;
        b.cylinder({0.18f, 0, 0}, {2, 0.07f, 2}, {0, 0, 90});
        b.cylinder({0.2f, 0, 0}, {0.7f, 0.1f, 0.7f}, {0, 0, 90});
        return b.take("BrakeDisk");
    }();
    return m;
}

}  // namespace

void registerWheelMoulds() {
    for (int i = 0; i < WheelMoulds::diskCount; ++i)
        Resources::registerPrefab(WheelMoulds::diskPath(i), [i](GameObject& root) {
            root.setLayer(kCarLayer);
            buildDisk(root, WheelMoulds::diskProfile(i));
        });
    for (int i = 0; i < WheelMoulds::tyreCount; ++i)
        Resources::registerPrefab(WheelMoulds::tyrePath(i), [i](GameObject& root) {
            root.setLayer(kCarLayer);
            buildTyre(root, WheelMoulds::tyreProfile(i));
        });
}

void addWheelsCustomizer(GameObject& root, const std::string& carName) {
    auto& wheels = root.addComponent<VehicleWheelsCustomizer>();
    wheels.carName = carName;
    Transform& r = root.transform();
    // Right-hand wheels first (models as built), then the left-hand ones (turned half round).
    const char* names[4] = {"FrontRight", "RearRight", "FrontLeft", "RearLeft"};
    auto brakeMat = material({0.42f, 0.42f, 0.44f, 1}, 0.6f, 0.8f);
    for (std::size_t i = 0; i < 4; ++i) {
        Transform* holder = r.find(std::string("Wheels/") + names[i] + "Wheel/" + names[i] + "Holder");
        Transform* collider = r.find(std::string("WheelColliders/") + names[i]);
        if (!holder || !collider) continue;
        wheels.wheelParents[i] = Ref<GameObject>(holder->gameObject());
        wheels.wheelColliders[i] = Ref<WheelCollider>(collider->gameObject().getComponent<WheelCollider>());
        // Our own brake disk replaces one the body's look may have put there.
        if (Transform* old = holder->find("Brake")) old->gameObject().setActive(false);
        GameObject& brake = GameObject::create("BrakeDisk", *holder);
        brake.setLayer(kCarLayer);
        GameObject& fit = GameObject::create("Fit", brake.transform());
        fit.setLayer(kCarLayer);
        part(&fit.transform(), "Brake", brakeMesh(), brakeMat, {}, {1, 1, 1}, i < 2 ? Vec3{} : Vec3{0, 180, 0}).castShadows =
            false;
        wheels.wheelBrakes[i] = Ref<GameObject>(brake);
        if (Transform* caliper = collider->find("Caliper"))
            if (auto* mr = caliper->gameObject().getComponent<MeshRenderer>()) wheels.wheelCaliper.push_back(Ref<MeshRenderer>(mr));
    }
}

}  // namespace content::drive
