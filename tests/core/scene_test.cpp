// Scene loading, templates, data assets, audio records and the script runner.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/script_runner.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

// Runs scene loading, asset reading, templates, audio and app::ScriptRunner on top of the shared
// engine fixture. Setup registers three scenes whose build functions create one named object each,
// so a test sees whether a scene is present by looking for its object. Loads and unloads are
// requested first and take effect as the test steps the engine, so most checks follow a call to
// frames(), runUntil() or loadNow(). Runner derives from the same fixture, so its scripts can load
// the same scenes by name.
class Scenes : public testing_support::EngineTest {
protected:
    void SetUp() override {
        // This override replaces the base version, so that one has to be called explicitly, and it
        // goes first so that the scenes are registered on a prepared engine.
        EngineTest::SetUp();
        SceneManager::registerScene("Garage", [] { GameObject::create("GarageThing").setTag("StartPosition"); });
        SceneDef world;
        // Four steps that do nothing, placed ahead of the build, so the load has stages to go
        // through without creating any object.
        world.preparation = {[] {}, [] {}, [] {}, [] {}};
        world.build = [] { GameObject::create("WorldThing").setTag("RepairPoint"); };
        SceneManager::registerScene("ModernCity", world);
        SceneManager::registerScene("game", [] { GameObject::create("GameScript"); });
    }
};

TEST_F(Scenes, ProgressRisesToPointNineHoldsThenCompletes) {
    loadNow("game");
    auto op = SceneManager::loadSceneAsync("ModernCity", LoadSceneMode::Additive);
    // Held back before the first frame runs, so the load cannot complete while progress is being
    // sampled.
    op->setAllowSceneActivation(false);
    std::vector<float> seen;
    for (int i = 0; i < 10; ++i) {
        frames(1);
        seen.push_back(op->progress());
    }
    EXPECT_FALSE(op->isDone());
    EXPECT_FLOAT_EQ(seen.back(), 0.9f);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // The first sample has to lie below the holding point. Otherwise a load that jumped straight
    // to 0.9 would also pass as sorted.
    EXPECT_LT(seen.front(), 0.9f);
    // Waiting at 0.9 means that build has not run yet, so its object must be absent.
    EXPECT_EQ(GameObject::find("WorldThing"), nullptr);
    bool loadedEvent = false;
    // The handler refers to a local variable, so it is cleared again before the test ends. A later
    // load would otherwise write to a variable that is gone.
    SceneManager::sceneLoaded.subscribe([&](Scene& s, LoadSceneMode m) {
        loadedEvent = s.name() == "ModernCity" && m == LoadSceneMode::Additive;
    });
    op->setAllowSceneActivation(true);
    frames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_TRUE(loadedEvent);
    SceneManager::sceneLoaded.clear();
    // Additive: both scenes are loaded, the first stays active until told otherwise.
    EXPECT_EQ(SceneManager::sceneCount(), 2);
    EXPECT_EQ(SceneManager::activeScene()->name(), "game");
    ASSERT_TRUE(SceneManager::setActiveScene(SceneManager::getSceneByName("ModernCity")));
    // New objects go into the active scene, so this one shows that the switch took effect.
    GameObject& made = GameObject::create("NewThing");
    EXPECT_EQ(made.scene()->name(), "ModernCity");
}

TEST_F(Scenes, SingleLoadReplacesScenesButKeepsPersistentObjects) {
    class Cleanup : public Component {
    public:
        bool* destroyed = nullptr;
        // There is no null check, so the pointer must be set right after the component is added,
        // and the flag it points to must outlive the object.
        void onDestroy() override { *destroyed = true; }
    };
    loadNow("game");
    bool destroyed = false;
    GameObject::find("GameScript")->addComponent<Cleanup>().destroyed = &destroyed;
    GameObject& ads = GameObject::create("AdsController");
    ads.dontDestroyOnLoad();
    auto add = SceneManager::loadSceneAsync("ModernCity", LoadSceneMode::Additive);
    // The limit turns a load that never finishes into a failed test instead of a hang.
    ASSERT_TRUE(Engine::runUntil([&] { return add->isDone(); }, 100));
    // A single load removes both scenes that are loaded at this point, the first one and the
    // additive one, which leaves a count of 1.
    loadNow("Garage");
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(GameObject::find("WorldThing"), nullptr);  // the world went with the drive
    EXPECT_NE(GameObject::find("AdsController"), nullptr);
    EXPECT_NE(GameObject::findWithTag("StartPosition"), nullptr);
}

TEST_F(Scenes, UnloadsAndUnknownScenes) {
    loadNow("game");
    auto add = SceneManager::loadSceneAsync("ModernCity", LoadSceneMode::Additive);
    ASSERT_TRUE(Engine::runUntil([&] { return add->isDone(); }, 100));
    auto un = SceneManager::unloadSceneAsync("ModernCity");
    frames(1);
    EXPECT_TRUE(un->isDone());
    EXPECT_EQ(GameObject::find("WorldThing"), nullptr);
    // Unloading the only scene, or one not loaded, does nothing.
    EXPECT_TRUE(SceneManager::unloadSceneAsync("game")->isDone());
    // Done at once, without a frame in between, so code waiting on such a request is not stuck.
    EXPECT_TRUE(SceneManager::unloadSceneAsync("Nowhere")->isDone());
    // Gives a wrongly accepted unload the chance to act before the object is looked up.
    frames(1);
    EXPECT_NE(GameObject::find("GameScript"), nullptr);
    // A scene that is not part of the game never finishes, and the log says so once.
    auto lost = SceneManager::loadSceneAsync("Atlantis", LoadSceneMode::Additive);
    // Well beyond the single frame that completes a released load in the progress test, so a slow
    // start does not explain the result.
    frames(30);
    EXPECT_FALSE(lost->isDone());
    EXPECT_TRUE(Log::contains("scene 'Atlantis' is not part of the game"));
}

// ---- templates and data assets ----

struct Tuning {
    int price = 0;
    // The initial values double as fallbacks: an entry of the wrong type leaves its field as it
    // was, so "tough" in the file below still gives 1.5.
    float defence = 1.5f;
    std::string carName = "none";
    Vec3 offset;
    Color paint = Color::white();
    std::vector<float> times;
    struct Range {
        float min = 0, max = 1;
        // A nested type reads its own fields in the same way, and messages about them carry the
        // outer name, as in 'power.max'.
        void read(const AssetReader& r) {
            r.read("min", min);
            r.read("max", max);
        }
    } power;
    void read(const AssetReader& r) {
        r.read("price", price);
        r.read("defence", defence);
        r.read("carName", carName);
        r.read("offset", offset);
        r.read("paint", paint);
        r.read("times", times);
        r.read("power", power);
    }
};

TEST_F(Scenes, DataAssetsAreTypedSharedAndReportBadFields) {
    auto dir = dir_ / "assets";
    std::filesystem::create_directories(dir / "CarsData");
    // Two entries are wrong on purpose, a text for defence and another for power.max. The rest are
    // valid, which shows that one bad field does not spoil its neighbours.
    std::ofstream(dir / "CarsData" / "Jeep Wrangler.json")
        << R"({"price": 1000, "defence": "tough", "carName": "Jeep Wrangler", "offset": [0, 1, 2],
              "paint": {"r": 1, "g": 0.5, "b": 0}, "times": [60, 70.5], "power": {"min": 2, "max": "x"}})";
    std::ofstream(dir / "Broken.json") << "{ \"price\": ";
    Paths::setAssetDir(dir.string());

    auto a = Resources::loadAsset<Tuning>("CarsData/Jeep Wrangler");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->price, 1000);
    EXPECT_FLOAT_EQ(a->defence, 1.5f);  // wrong type keeps the default...
    EXPECT_TRUE(Log::contains("CarsData/Jeep Wrangler.json: field 'defence'"));  // ...and says so
    EXPECT_TRUE(Log::contains("field 'power.max'"));
    EXPECT_FLOAT_EQ(a->power.min, 2.0f);
    EXPECT_EQ(a->offset, Vec3(0, 1, 2));
    // The file gives no alpha, and the colour comes out with 1.
    EXPECT_EQ(a->paint, Color(1, 0.5f, 0, 1));
    EXPECT_EQ(a->times, (std::vector<float>{60, 70.5f}));
    a->price = 5;  // shared: every load sees the same instance
    EXPECT_EQ(Resources::loadAsset<Tuning>("CarsData/Jeep Wrangler")->price, 5);

    // A missing file, text that is not JSON and a name leading out of the asset directory all give
    // null, so callers have one result to test for.
    EXPECT_EQ(Resources::loadAsset<Tuning>("CarsData/Nothing"), nullptr);
    EXPECT_EQ(Resources::loadAsset<Tuning>("Broken"), nullptr);
    EXPECT_TRUE(Log::contains("assets/Broken.json: not valid JSON"));
    EXPECT_EQ(Resources::loadAsset<Tuning>("../escape"), nullptr);
}

class Wakes : public Component {
public:
    // Shared by all instances and kept from one test to the next, so the test sets it to zero
    // before counting.
    static inline int awakened = 0;
    void awake() override { ++awakened; }
};

TEST_F(Scenes, TemplatesCopyInactiveOrActiveWithCloneNames) {
    Wakes::awakened = 0;
    // The builder puts one counter on the root and one on the child. The final false makes copies
    // start inactive, so neither wakes until the copy is switched on.
    Resources::registerPrefab("Vehicles/Police", [](GameObject& root) {
        root.addComponent<Wakes>();
        GameObject::create("Body", root.transform()).addComponent<Wakes>();
        EXPECT_EQ(Wakes::awakened, 0);  // nothing wakes half-built
    }, false);
    Resources::registerPrefab("Effects/Smoke", [](GameObject& root) { root.addComponent<Wakes>(); });
    EXPECT_EQ(Resources::load("Vehicles/Nope"), nullptr);
    EXPECT_EQ(instantiate("Vehicles/Nope", {}, {}), nullptr);

    GameObject* police = instantiate("Vehicles/Police", {1, 2, 3}, Quat::euler(0, 90, 0));
    ASSERT_NE(police, nullptr);
    // The copy is named after the last part of the template's path, with the suffix added.
    EXPECT_EQ(police->name(), "Police(Clone)");
    EXPECT_FALSE(police->activeSelf());
    EXPECT_EQ(police->transform().position(), Vec3(1, 2, 3));
    EXPECT_EQ(Wakes::awakened, 0);
    police->setActive(true);
    // Switching on the root wakes the child too, so the count goes from 0 to 2. The smoke copy
    // below brings it to 3.
    EXPECT_EQ(Wakes::awakened, 2);

    GameObject& holder = GameObject::create("particlePos");
    holder.transform().setPosition({0, 3, 0});
    GameObject* smoke = instantiate(*Resources::load("Effects/Smoke"), &holder.transform());
    EXPECT_TRUE(smoke->activeInHierarchy());
    EXPECT_EQ(Wakes::awakened, 3);  // woke inside instantiate
    // Without a position of its own the copy sits at its parent, which was moved to (0, 3, 0).
    EXPECT_EQ(smoke->transform().position(), Vec3(0, 3, 0));

    EXPECT_EQ(stripCloneSuffix("Jeep Wrangler(Clone)(Clone)"), "Jeep Wrangler");
    EXPECT_EQ(stripCloneSuffix("Jeep Wrangler"), "Jeep Wrangler");
}

TEST_F(Scenes, OneShotSoundsOverlapAndRespectThePause) {
    GameObject& g = GameObject::create("SoundEffects");
    auto& ui = g.addComponent<AudioSource>();
    ui.ignoreListenerPause = true;
    auto& world = GameObject::create("Siren").addComponent<AudioSource>();
    auto clip = std::make_shared<AudioClip>();
    clip->name = "Sounds/click";
    clip->samples.assign(4410, 0);
    ui.playOneShot(clip);
    ui.playOneShot(clip);
    Audio::setPaused(true);
    ui.playOneShot(clip);
    world.playOneShot(clip);
    auto& played = Audio::played();
    // Sounds are recorded even when they cannot be heard. Entries 0 and 1 were played before the
    // pause, 2 is the interface and 3 the world during it.
    ASSERT_EQ(played.size(), 4u);
    EXPECT_TRUE(played[2].audible);   // interface sounds carry on through the pause
    EXPECT_FALSE(played[3].audible);  // the world's sounds are paused
    EXPECT_EQ(played[0].source, "SoundEffects");
}

// ---- the script runner ----

class Runner : public Scenes {
protected:
    int run(const std::string& script) {
        // Both streams are emptied, so each call leaves only its own output. The runner is new
        // every time, while the engine keeps its state from one script to the next.
        out.str("");
        err.str("");
        app::ScriptRunner r(out, err);
        // Falls back to 50000 when nothing is stored, which is the amount the failing comparison
        // below reports.
        r.addQuery("money", [] { return std::to_string(Prefs::getInt("money", 50000)); });
        return r.runText(script, "journey.txt");
    }
    std::ostringstream out, err;
};

TEST_F(Runner, ExitCodesNameTheLine) {
    struct Case {
        const char* script;
        int code;
        const char* message;
    };
    // Code 0 means the script passed, 1 that it was understood but something did not hold or was
    // not there, and 2 that a line could not be understood. Blank lines and remarks count towards
    // the line number: in the second case the failing line is the fourth.
    const Case cases[] = {
        {"load Garage\nexpect scene == Garage\nexpect tag StartPosition count == 1\n", 0, ""},
        {"load Garage\n\n# a comment\nexpect money == 7\n", 1, "journey.txt:4: expected money == 7, but it is 50000"},
        {"load Garage\nfly away\n", 2, "journey.txt:2: unknown command 'fly'"},
        {"print text \"unclosed\n", 2, "journey.txt:1: a double quote is not closed"},
        {"wait 3 hours\n", 2, "journey.txt:1: wait takes 'frames' or 's'"},
        {"wait x frames\n", 2, "journey.txt:1: expected a number"},
        {"expect money ~ 3\n", 2, "unknown comparison '~'"},
        {"load Nowhere\n", 1, "scene 'Nowhere' is not part of the game"},
        {"press Start_Button\n", 1, "there is no active control named 'Start_Button'"},
        {"wait until object Ghost exists timeout 0.5\n", 1, "journey.txt:1: waited 0.5 s"},
        {"key zz 1\n", 2, "unknown key 'zz'"},
        {"pref set int money 1.5\n", 2, "expected a whole number"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.script), c.code) << c.script << err.str();
        // The message is only a fragment of the output. An empty one is found in any text, so the
        // passing case is judged by its code alone.
        EXPECT_NE(err.str().find(c.message), std::string::npos) << c.script << " -> " << err.str();
    }
}

TEST_F(Runner, PrefsQuotesAndPrint) {
    // The quotes keep "Max Power" together as one value, both when it is stored and when it is
    // compared.
    EXPECT_EQ(run("pref set string PlayerName \"Max Power\"\n"
                  "pref set float kmmile 0.5\n"
                  "expect pref string PlayerName == \"Max Power\"\n"
                  "print pref float kmmile\n"
                  "load Garage\n"
                  "print object GarageThing exists\n"
                  "wait until scene == Garage timeout 1\n"
                  "wait 10 frames\n"
                  "expect timescale == 1\n"),
              0)
        << err.str();
    // Only the two print lines write here, each as the question followed by its answer. Setting,
    // loading, waiting and met expectations add nothing.
    EXPECT_EQ(out.str(), "pref float kmmile = 0.5\nobject GarageThing exists = true\n");
}

}  // namespace
