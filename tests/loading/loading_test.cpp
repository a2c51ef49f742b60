// The loaders of the scene chain: the progress bar rule, the start-up and "preLoader" loads,
// the loading icon, and the drive scene's world loader (the world of each game type, waiting
// for the drive controller, a world that names no scene).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "loading/AdditiveSceneManager.h"
#include "loading/IntroLoader.h"
#include "loading/Loader.h"
#include "loading/LoadingProgress.h"
#include "loading/preLoadingScript.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "state/DriveController.h"
#include "state/GameManager.h"
#include "state/PlayerModel.h"
#include "support/engine_fixture.h"

/// A drive controller as far as the world loader needs one: it announces itself when it wakes
/// and names its default world.
class DriveStandIn : public engine::Component, public DriveController {
public:
    // May be set after the component has woken, since the loader reads it through defaultWorld()
    // only when it picks the world. It decides the world when a free drive has none stored.
    Enums::Scenes scenes = Enums::Scenes::ModernCity;
    // This pointer is what the world loader waits for; without it the world is not added.
    void awake() override { GameManager::Instance().gameScript = this; }
    Enums::Scenes defaultWorld() const override { return scenes; }
    void levelFailedAction() override {}
};

namespace {

using namespace engine;

GameManager& state() { return GameManager::Instance(); }

/// Records a slider's value on every frame (after the loaders have written it), into a list
/// that outlives the scene.
class BarWatch : public Component {
public:
    Ref<Slider> bar;
    // Not owned. It points at a vector in the test, which must outlive the scene that holds this
    // component.
    std::vector<float>* values = nullptr;
    void lateUpdate() override {
        // The handle is empty once the slider is destroyed, so nothing is recorded while the scene
        // goes away.
        if (Slider* s = bar.get()) values->push_back(s->value());
    }
};

class LoadingTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The list is static and indexed by difficulty: Easy takes the first name and Hard the
        // third. It is set here so that no test depends on what ran before it.
        AdditiveSceneManager::pursuitWorlds = std::vector<std::string>{"PursuitCity", "PursuitDesert", "PursuitMountain"};
    }

    /// A scene with `steps` preparation steps (progress 0.9 x steps done / steps) that counts
    /// its builds.
    void registerCounted(const std::string& name, int steps, int* builds) {
        SceneDef def;
        // The steps do nothing; their number alone sets how finely the load's progress moves.
        def.preparation.assign(static_cast<std::size_t>(steps), [] {});
        def.minimumFrames = 1;
        // The name is captured by value because the build runs long after this call has returned.
        // The counter is a bare pointer, may be null, and must live as long as the scene can be
        // loaded.
        def.build = [name, builds] {
            if (builds) ++*builds;
            // The suffix gives a test an object to look for when it wants to know that the scene
            // was really built.
            GameObject::create(name + "_Content");
        };
        SceneManager::registerScene(name, std::move(def));
    }

    /// A canvas with a progress bar whose values are recorded into `values`.
    static Slider& watchedBar(std::vector<float>& values) {
        Canvas& c = UiFactory::canvas("Loading", {1280, 720});
        Slider& bar = UiFactory::slider(c.transform(), "Bar", 0, 1, 0);
        auto& watch = c.gameObject().addComponent<BarWatch>();
        watch.bar = bar;
        watch.values = &values;
        return bar;
    }

    static std::string activeName() {
        Scene* s = SceneManager::activeScene();
        // An empty name stands for no active scene, so that waiting conditions can call this
        // between scenes.
        return s ? s->name() : "";
    }

    /// The drive scene: the loader with its bar and message, and (unless left out) the drive
    /// controller.
    AdditiveSceneManager* loadDriveScene(bool withDriveController, Enums::Scenes driveWorld = Enums::Scenes::ModernCity) {
        // Both choices are captured by value, since the scene is built later, inside loadNow().
        SceneManager::registerScene("game", [withDriveController, driveWorld] {
            Canvas& c = UiFactory::canvas("Loading", {1280, 720});
            Slider& bar = UiFactory::slider(c.transform(), "Loader_Bar", 0, 1, 0);
            Text& message = UiFactory::text(c.transform(), "Loader_Message", "", 20);
            // The message starts hidden, so a test that finds it active knows that the loader
            // showed it.
            message.gameObject().setActive(false);
            if (withDriveController) GameObject::create("GameScript").addComponent<DriveStandIn>().scenes = driveWorld;
            auto& loader = GameObject::create("AdditiveSceneManager").addComponent<AdditiveSceneManager>();
            loader.loaderSlider = bar;
            loader.loaderMessage = message;
        });
        loadNow("game");
        // The loader is fetched through GameManager, where it has to register itself, and callers
        // check for null. The pointer may be used only while the drive scene is loaded.
        return state().additiveSceneManager.get();
    }
};

TEST_F(LoadingTest, TheBarIsFullFromNinetyPercentOn) {
    // The bar is the progress divided by 0.9 and held between 0 and 1: 0.45 gives 0.5, while 0.95
    // stays at 1. A negative progress and one that is not a number both give an empty bar.
    const std::vector<std::pair<float, float>> cases = {
        {0.0f, 0.0f}, {0.09f, 0.1f}, {0.45f, 0.5f}, {0.9f, 1.0f}, {0.95f, 1.0f}, {1.0f, 1.0f}, {-0.2f, 0.0f}, {NAN, 0.0f},
    };
    for (auto [progress, bar] : cases) EXPECT_NEAR(loadingBarValue(progress), bar, 1e-6) << progress;
}

TEST_F(LoadingTest, TheStartUpLoaderShowsItsScreenAndLoadsTheCharacterChoiceOnce) {
    int builds = 0;
    registerCounted("ChooseCharacter", 10, &builds);
    std::vector<float> values;
    // These handles are filled while the scene is built and used after it. The builder may capture
    // the test's locals by reference because the scene is loaded within this test.
    Ref<IntroLoader> intro;
    Ref<GameObject> screen;
    SceneManager::registerScene("Intro", [&] {
        Slider& bar = watchedBar(values);
        GameObject& loadingScreen = GameObject::create("Loader_Canvas");
        auto& loader = GameObject::create("IntroLoader").addComponent<IntroLoader>();
        loader.loaderCanvas = loadingScreen;
        loader.loadingSlider = bar;
        intro = loader;
        screen = loadingScreen;
    });
    loadNow("Intro");
    EXPECT_FALSE(screen->activeSelf()) << "the loading screen is hidden when the loader wakes";
    frames(3);
    EXPECT_TRUE(values.empty() || values.back() == 0.0f) << "nothing loads before the start control";

    intro->enableLoader();
    // The second call comes while the first load is still under way. The build counter below shows
    // that it did not start another one.
    intro->enableLoader();  // a second tap
    EXPECT_TRUE(screen->activeSelf());
    ASSERT_TRUE(Engine::runUntil([] { return activeName() == "ChooseCharacter"; }, 120));
    // Two more frames give a second load, if there were one, the chance to raise the counter.
    frames(2);
    EXPECT_EQ(builds, 1);

    // The bar followed the load by the rule: tenths of the way, full before the activation.
    std::vector<float> shown;
    // The bar stands at 0 until the start control is used, so those frames are left out before the
    // steps are compared.
    for (float v : values)
        if (v > 0) shown.push_back(v);
    ASSERT_GE(shown.size(), 10u);
    // Ten steps move the progress by 0.09 each, which the bar rule turns into tenths: after three
    // steps 0.27 / 0.9 is 0.3.
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(shown[static_cast<std::size_t>(i)], 0.1f * static_cast<float>(i + 1), 1e-4);
}

TEST_F(LoadingTest, ThePreLoaderLoadsTheGarageBeforeItsFirstFrame) {
    registerCounted("Garage", 3, nullptr);
    std::vector<float> values;
    SceneManager::registerScene("preLoader", [&values] {
        Slider& bar = watchedBar(values);
        GameObject::create("preLoadingScript").addComponent<preLoadingScript>().loadingSlider = bar;
    });
    // The load is polled by hand so that the test stops as soon as preLoader is active, while the
    // garage is still on its way.
    auto op = SceneManager::loadSceneAsync("preLoader");
    ASSERT_TRUE(Engine::runUntil([&] { return op->isDone(); }, 60));
    EXPECT_EQ(activeName(), "preLoader");
    ASSERT_TRUE(Engine::runUntil([] { return activeName() == "Garage"; }, 60));
    // The load began with the preLoader's first frame, and the bar followed it to full.
    ASSERT_GE(values.size(), 4u);
    // Three steps give a progress of 0, 0.3, 0.6 and 0.9, which divided by 0.9 are these values.
    // The leading 0 shows that the load started no later than the first recorded frame.
    const float expected[] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(values[static_cast<std::size_t>(i)], expected[i], 1e-4) << i;
}

TEST_F(LoadingTest, TheLoadingIconTurnsInGameTime) {
    GameObject& icon = GameObject::create("Circle");
    auto& loader = GameObject::create("Loader").addComponent<Loader>();
    loader.loaderCircle = icon;
    // A loader with no icon set must run through its frames without failing.
    GameObject::create("Loader_Without_Icon").addComponent<Loader>();
    frames(6);  // 0.1 s
    // 50 degrees in 0.1 s is a rate of 500 degrees a second, and the minus sign turns the icon
    // clockwise.
    EXPECT_NEAR(Quat::angle(icon.transform().localRotation(), Quat::euler(0, 0, -50)), 0.0f, 0.05f);
    // At time scale 0 the icon stands still, so the same angle is expected after six more frames.
    Time::setTimeScale(0);
    frames(6);
    EXPECT_NEAR(Quat::angle(icon.transform().localRotation(), Quat::euler(0, 0, -50)), 0.0f, 0.05f);
}

TEST_F(LoadingTest, EachGameTypeLoadsItsWorld) {
    struct Case {
        const char* name;
        Enums::GameType type;
        Enums::PursuitType difficulty;
        std::string chosenBefore;  ///< GameManager::choosedSceneName before
        std::string stored;        ///< PlayerModel::savedPositionSceneName stored ("" = none)
        Enums::Scenes driveWorld;  ///< the drive controller's default world
        std::string world;
        std::string chosenAfter;
    };
    using GT = Enums::GameType;
    using PT = Enums::PursuitType;
    using S = Enums::Scenes;
    // A pursuit takes its world from the difficulty and leaves choosedSceneName as it was. The
    // other types use the stored scene and write it to choosedSceneName; with nothing stored, the
    // free drive falls back on the drive controller's default.
    const std::vector<Case> cases = {
        {"pursuit, easy", GT::Pursuit, PT::Easy, "ModernCity", "ModernCity", S::ModernCity, "PursuitCity", "ModernCity"},
        {"pursuit, hard", GT::Pursuit, PT::Hard, "", "", S::ModernCity, "PursuitMountain", ""},
        {"free drive", GT::Local, PT::Easy, "", "SanFrancisco", S::ModernCity, "SanFrancisco", "SanFrancisco"},
        {"free drive, nothing stored", GT::Local, PT::Easy, "", "", S::Winterpark, "Winterpark", "Winterpark"},
        {"online race", GT::Online, PT::Easy, "ModernCity", "Online", S::ModernCity, "Online", "Online"},
        {"arena", GT::Arena, PT::Normal, "", "Arena", S::ModernCity, "Arena", "Arena"},
    };
    for (const Case& c : cases) {
        // SetUp() runs once for the whole test, so each case clears the engine and the preferences
        // and sets the static list again by itself.
        Engine::reset();
        Prefs::deleteAll();
        AdditiveSceneManager::pursuitWorlds = std::vector<std::string>{"PursuitCity", "PursuitDesert", "PursuitMountain"};
        state().gameType = c.type;
        state().setPursuitType(c.difficulty);
        state().choosedSceneName = c.chosenBefore;
        if (!c.stored.empty()) PlayerModel::instance().setSavedPositionSceneName(c.stored);
        GameObject::create("GameScript").addComponent<DriveStandIn>().scenes = c.driveWorld;

        // Choosing only works out a name and loads nothing, so none of these worlds has to be
        // registered as a scene.
        EXPECT_EQ(AdditiveSceneManager::chooseWorld(), c.world) << c.name;
        EXPECT_EQ(state().choosedSceneName, c.chosenAfter) << c.name;
    }
}

TEST_F(LoadingTest, TheDriveSceneAddsItsWorldAndThenMayStart) {
    registerCounted("SanFrancisco", 4, nullptr);
    PlayerModel::instance().setSavedPositionSceneName("SanFrancisco");
    state().gameType = Enums::GameType::Local;
    AdditiveSceneManager* loader = loadDriveScene(true);
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(*AdditiveSceneManager::mainSceneName, "game");
    // The world needs four preparation steps, so it cannot be ready right after the drive scene
    // has loaded.
    EXPECT_FALSE(loader->canStart);
    ASSERT_TRUE(Engine::runUntil([loader] { return loader->canStart; }, 60));
    EXPECT_EQ(*AdditiveSceneManager::worldSceneName, "SanFrancisco");
    // The added world becomes the active scene, while the drive scene stays loaded beside it and
    // makes the count 2.
    EXPECT_EQ(activeName(), "SanFrancisco");
    EXPECT_EQ(SceneManager::sceneCount(), 2);
    EXPECT_NE(GameObject::find("SanFrancisco_Content"), nullptr);
    EXPECT_EQ(state().choosedSceneName, "SanFrancisco");
    EXPECT_NEAR(loader->loaderSlider->value(), 1.0f, 1e-4);

    // Leaving the drive scene takes the world with it.
    registerCounted("Garage", 1, nullptr);
    // An ordinary load replaces everything that is loaded, the added world included, so one scene
    // is left.
    loadNow("Garage");
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(SceneManager::getSceneByName("SanFrancisco"), nullptr);
}

TEST_F(LoadingTest, TheWorldWaitsForTheDriveController) {
    registerCounted("ModernCity", 1, nullptr);
    AdditiveSceneManager* loader = loadDriveScene(false);
    ASSERT_NE(loader, nullptr);
    // Half a second is ample for a world with a single step, so its absence shows that the loader
    // is waiting and not merely slow.
    frames(30);
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_FALSE(loader->canStart);
    GameObject::create("GameScript").addComponent<DriveStandIn>();
    ASSERT_TRUE(Engine::runUntil([loader] { return loader->canStart; }, 60));
    // Nothing was stored, so the name comes from the default of the controller that has just
    // appeared.
    EXPECT_EQ(*AdditiveSceneManager::worldSceneName, "ModernCity");
}

TEST_F(LoadingTest, AWorldThatIsNoSceneSaysSoThenGoesBackToTheGarage) {
    // This name is stored but never registered as a scene, which is the case under test.
    PlayerModel::instance().setSavedPositionSceneName("Atlantis");
    registerCounted("Garage", 1, nullptr);
    AdditiveSceneManager* loader = loadDriveScene(true);
    ASSERT_NE(loader, nullptr);
    // These two seconds have to stay shorter than backToGarageSeconds, since the test still
    // expects the drive scene and its message afterwards.
    frames(120);
    EXPECT_FALSE(loader->canStart);
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    int lines = 0;
    for (const std::string& l : Log::recent())
        if (l.rfind("error: ", 0) == 0 && l.find("'Atlantis'") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1) << "one error line names the world";
    Text* message = loader->loaderMessage.get();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->displayedText(), "World not found");
    EXPECT_TRUE(message->gameObject().activeInHierarchy());
    EXPECT_EQ(activeName(), "game") << "the message stays a moment";

    // Then the garage loads by itself: the message is no dead end.
    EXPECT_TRUE(Engine::runUntil([&] { return activeName() == "Garage"; },
                                 static_cast<int>(AdditiveSceneManager::backToGarageSeconds * 60) + 30));
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    // The garage is told that the player came out of a drive, just as after an ordinary way back.
    EXPECT_TRUE(state().fromGameToGarage);
}

TEST_F(LoadingTest, TheOnlineRaceAddsNoWorldAndLeavesTheWayBackToItsNotice) {
    PlayerModel::instance().setSavedPositionSceneName(AdditiveSceneManager::onlineRaceWorld);
    state().gameType = Enums::GameType::Online;
    registerCounted("Garage", 1, nullptr);
    AdditiveSceneManager* loader = loadDriveScene(true);
    ASSERT_NE(loader, nullptr);
    // One second beyond the delay after which the loader would return by itself, so a wrongly
    // started return would have happened by now.
    frames(static_cast<int>(AdditiveSceneManager::backToGarageSeconds * 60) + 60);
    // Unlike a world that cannot be found, the online race is an expected case and must not log
    // any error.
    for (const std::string& l : Log::recent()) EXPECT_NE(l.rfind("error: ", 0), 0u) << l;
    Text* message = loader->loaderMessage.get();
    ASSERT_NE(message, nullptr);
    EXPECT_FALSE(message->gameObject().activeInHierarchy()) << "no \"World not found\"";
    EXPECT_EQ(activeName(), "game") << "the online notice, not the loader, goes back to the garage";
    EXPECT_FALSE(loader->canStart);
}

TEST_F(LoadingTest, UnloadSceneRemovesAnAddedScene) {
    registerCounted("ModernCity", 1, nullptr);
    AdditiveSceneManager* loader = loadDriveScene(true);
    ASSERT_TRUE(Engine::runUntil([loader] { return loader->canStart; }, 60));
    loader->UnloadScene("ModernCity");
    // The unload is given two frames to finish before the scene is looked up.
    frames(2);
    EXPECT_EQ(SceneManager::getSceneByName("ModernCity"), nullptr);
    EXPECT_TRUE(Log::contains("ModernCity"));
}

}  // namespace
