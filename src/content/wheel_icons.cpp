#include "content/wheel_icons.h"

#include <cmath>
#include <numbers>
#include <string>

#include "garage/WheelMoulds.h"
#include "platform/render.h"
#include "platform/resources.h"

namespace content {

using namespace engine;

namespace {

constexpr int kSize = 128;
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

}  // namespace

void prepareWheelIcons() {
    for (int i = 0; i < WheelMoulds::diskCount; ++i) {
        std::string path = "Wheels/Sprites/Disk" + std::to_string(i);
        if (Resources::findAsset<Texture2D>(path)) continue;
        auto t = diskIcon(i);
        t->name = path;
        Resources::putAsset<Texture2D>(path, t);
    }
    for (int i = 0; i < WheelMoulds::tyreCount; ++i) {
        std::string path = "Wheels/Sprites/Tyre" + std::to_string(i);
        if (Resources::findAsset<Texture2D>(path)) continue;
        auto t = tyreIcon(i);
        t->name = path;
        Resources::putAsset<Texture2D>(path, t);
    }
}

}  // namespace content
