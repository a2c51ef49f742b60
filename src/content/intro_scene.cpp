// "Intro", the first scene: the title screen. Anywhere on the screen, or Enter, Space or the
// gamepad's A, starts; the loading screen then shows while "ChooseCharacter" loads.
#include <cmath>
#include <string>

#include "content/car_icons.h"
#include "content/menu_look.h"
#include "content/service_objects.h"
#include "content/menu_scenes.h"
#include "controls/KeyShortcuts.h"
#include "loading/IntroLoader.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace content {

using namespace engine;

namespace {

/// Makes sure every car has its icon, drawing the missing ones while the title shows.
class CarIconStudio : public Component {
public:
    void start() override { prepareCarIcons(); }
};

void buildIntro() {
    GameObject::create("Car_Icons").addComponent<CarIconStudio>();
    look::soundEffects();
    serviceObjects(false);

    Canvas& canvas = look::canvas("Title");
    Transform& root = canvas.transform();
    look::backdrop(root);
    look::speedStreaks(root, 10, 0.10f);

    // A lit horizon behind the title.
    // Bands of falling brightness around one line fake a soft glow.
    const float glow[][2] = {{90, 0.025f}, {48, 0.04f}, {20, 0.07f}, {6, 0.16f}, {2, 0.6f}};
    for (const auto& band : glow)
        look::panel(root, "Horizon", {look::teal.r, look::teal.g, look::teal.b, band[1]}, {0.5f, 0.5f}, {0, -92},
                    {1400, band[0]}, band[0] * 0.5f);

    // A road running to the horizon: two edges meeting at the vanishing point, and centre dashes
    // that shrink with the distance.
    const Vec2 vanishing{0, -92};
    for (int side : {-1, 1}) {
        Vec2 from{static_cast<float>(side) * 600.0f, -360};
        Vec2 d = vanishing - from;
        float length = std::sqrt(d.x * d.x + d.y * d.y);
        Image& edge = look::panel(root, "Road_Edge", {look::teal.r, look::teal.g, look::teal.b, 0.35f}, {0.5f, 0.5f},
                                  {(from.x + vanishing.x) * 0.5f, (from.y + vanishing.y) * 0.5f}, {length, 3}, 0);
        edge.transform().setLocalEulerAngles({0, 0, std::atan2(d.y, d.x) * 57.2957795f + (side < 0 ? 0.0f : 180.0f)});
    }
    for (int i = 0; i < 5; ++i) {
        float t = static_cast<float>(i) / 5.0f;  // 0 near, 1 at the horizon
        float depth = 1.0f - t;
        float y = -360.0f + 268.0f * (1.0f - depth * depth);
        look::panel(root, "Road_Dash", {1, 1, 1, 0.10f + 0.08f * depth}, {0.5f, 0.5f}, {0, y}, {3 + 6 * depth, 8 + 40 * depth},
                    1);
    }

    Text& title = look::text(root, "Title_Text", "VANTORI", 150, {0.5f, 0.5f}, {0, 110}, {1000, 190},
                             TextAnchor::MiddleCenter, true);
    title.shadowOffset = {0, -7};
    title.shadowColor = {look::teal.r * 0.5f, look::teal.g * 0.5f, look::teal.b * 0.5f, 0.55f};
    title.outlineWidth = 2;
    title.outlineColor = {0.02f, 0.05f, 0.12f, 0.9f};
    look::panel(root, "Title_Rule", look::amber, {0.5f, 0.5f}, {0, 12}, {200, 6}, 3);
    look::text(root, "Subtitle_Text", "A R C A D E    S T R E E T    D R I V I N G", 24, {0.5f, 0.5f}, {0, -22},
               {1000, 40}, TextAnchor::MiddleCenter, true, look::mutedText);

    Text& prompt = look::text(root, "Prompt_Text", "Tap to start", 40, {0.5f, 0.5f}, {0, -190}, {800, 60},
                              TextAnchor::MiddleCenter, true);
    prompt.gameObject().addComponent<look::PulseAlpha>().low = 0.3f;
    look::text(root, "Prompt_Hint", "click  \xC2\xB7  Enter  \xC2\xB7  Space  \xC2\xB7  gamepad A", 18,
               {0.5f, 0.5f}, {0, -236}, {800, 30}, TextAnchor::MiddleCenter, false, look::mutedText);
    look::text(root, "Version_Text", "v0.1", 16, {1, 0}, {-20, 14}, {200, 24}, TextAnchor::LowerRight, false,
               {look::mutedText.r, look::mutedText.g, look::mutedText.b, 0.6f});

    // The start control covers the whole screen, over everything else of the title.
    Button& tap = look::button(root, "TapToStart", "", look::ButtonStyle::Secondary, {0.5f, 0.5f}, {}, {100, 100});
    tap.rectTransform()->stretch(0);
    auto* hit = tap.gameObject().getComponent<Image>();
    hit->color = Color::clear();
    hit->outlineWidth = 0;
    tap.navigable = false;

    look::LoadingScreen loading = look::loadingScreen("Intro_Loading", "LOADING");

    GameObject& loaderObject = GameObject::create("IntroLoader");
    auto& loader = loaderObject.addComponent<IntroLoader>();
    loader.loaderCanvas = *loading.root;
    loader.loadingSlider = *loading.bar;
    Ref<IntroLoader> ref(loader);
    tap.onClick.addPersistentListener([ref] {
        if (IntroLoader* l = ref.get(); l && !l->isLoading()) {
            look::click();
            l->enableLoader();
        }
    });
    loaderObject.addComponent<KeyShortcuts>().press({Key::Enter, Key::Space}, {GamepadButton::A}, tap.gameObject());
}

}  // namespace

void registerIntroScene() {
    SceneDef def;
    def.build = buildIntro;
    SceneManager::registerScene(firstSceneName, std::move(def));
}

}  // namespace content
