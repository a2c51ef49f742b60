// The traffic mode in its real worlds, headless: day or night from the profile reaching the
// world, the lamps and the car's lights; the drive controller running there as in free drive;
// a crash ending the run with the results card, the best stored and the money paid once; the
// pause menu's restart reloading the traffic world.
#include <gtest/gtest.h>

#include <string>

#include "content/drive_content.h"
#include "content/menu_look.h"
#include "content/traffic_content.h"
#include "menus/ChooseTrafficMenu.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "drive/GameScript.h"
#include "controls/InputManager.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/traffic.h"
#include "platform/vehicle.h"
#include "state/GameManager.h"
#include "state/PlayerModel.h"
#include "support/engine_fixture.h"
#include "traffic/OneWayMode.h"

namespace {

using namespace engine;

class TrafficModeTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        content::registerDriveContent();
        SceneManager::registerScene("Garage", [] { GameObject::create("Garage_Marker"); });
    }
    static CarController* car() {
        auto* c = dynamic_cast<CarController*>(GameManager::Instance().torq_CarController.get());
        return c && c->isActiveAndEnabled() ? c : nullptr;
    }
    /// Loads a traffic world with the profile's day or night and waits for the car and the
    /// run to pick it up.
    void startRun(const std::string& world, const std::string& dayOrNight) {
        PlayerModel::instance().setDayAndNightMode(dayOrNight);
        GameManager::Instance().gameType = Enums::GameType::Traffic;
        loadNow(world);
        ASSERT_TRUE(Engine::runUntil([] { return car() && OneWayMode::Instance() && OneWayMode::Instance()->car(); }, 900))
            << "the car was never placed";
        frames(5);
    }
};

TEST_F(TrafficModeTest, DayOrNightFromTheProfileReachesTheWorldAndEveryLight) {
    struct Case { const char* world; const char* mode; bool night; };
    for (Case c : {Case{"CoastalHighway", "Night", true}, Case{"CityExpressway", "Day", false},
                   Case{"CityExpressway", "Night", true}, Case{"CoastalHighway", "Day", false}}) {
        SCOPED_TRACE(std::string(c.world) + " by " + c.mode);
        startRun(c.world, c.mode);
        TrafficGameplayHandler* handler = TrafficGameplayHandler::current();
        ASSERT_TRUE(handler);
        EXPECT_EQ(handler->isNight(), c.night);
        EXPECT_EQ(RenderSettings::environment().stars > 0.5f, c.night);
        // Street lamps and traffic lamps.
        auto lamps = findObjectsOfType<NightLights>();
        ASSERT_GT(lamps.size(), 5u);
        int lit = 0;
        for (NightLights* l : lamps) lit += l->lit() ? 1 : 0;
        EXPECT_EQ(lit, c.night ? static_cast<int>(lamps.size()) : 0);
        // The player's car: its night lights object stays only by night, and keeps the beams on.
        Transform* nightLights = car()->transform().find("NightLights");
        ASSERT_TRUE(nightLights);
        EXPECT_EQ(nightLights->gameObject().activeSelf(), c.night);
        EXPECT_EQ(car()->lowBeamHeadLightsOn, c.night);
        // The drive controller runs its free drive here: the car on the start, drivable.
        EXPECT_TRUE(GameScript::Instance());
        EXPECT_FALSE(MobileControls::uiLocked());
        EXPECT_TRUE(car()->canControl);
    }
}

TEST_F(TrafficModeTest, ACrashEndsTheRunWithTheResultsCardTheBestAndTheMoneyOnce) {
    startRun("CoastalHighway", "Day");
    OneWayMode& mode = *OneWayMode::Instance();
    TrafficManager& traffic = *mode.traffic;
    const int money = PlayerModel::instance().money();
    // Flat out for a while: score grows.
    Input::setKey(Key::W, true);
    frames(60 * 6);
    ASSERT_GT(mode.score.score(), 0);
    EXPECT_FALSE(mode.score.ended());
    // A slow truck put into the car's lane just ahead.
    TrafficRoad& road = *traffic.road;
    int lane = road.laneAt(traffic.playerLateral());
    ASSERT_GE(lane, 0);
    traffic.maxCars = traffic.activeCount() + 1;
    ASSERT_TRUE(traffic.spawnAt(lane, traffic.playerS() + 35, TrafficCarKind::BoxTruck, 30));
    ASSERT_TRUE(Engine::runUntil([&] { return mode.score.ended(); }, 600)) << "the car never hit the truck";
    Input::setKey(Key::W, false);
    const int score = mode.score.score();
    EXPECT_TRUE(MobileControls::uiLocked());
    EXPECT_FALSE(car() && car()->canControl);
    frames(60);
    EXPECT_EQ(mode.score.score(), score) << "the score grew after the crash";
    ASSERT_TRUE(Engine::runUntil([&] { return mode.resultsShown(); }, 300));
    EXPECT_TRUE(GameObject::find("Results"));
    // Nothing of the drive's panels shows through the card.
    EXPECT_FALSE(GameObject::find("Score_Panel"));
    EXPECT_FALSE(GameObject::find("UIPanel"));
    EXPECT_EQ(Prefs::getInt("bestScoreOneWay", 0), score);
    EXPECT_EQ(PlayerModel::instance().money(), money + score / 10);
    frames(120);
    EXPECT_EQ(PlayerModel::instance().money(), money + score / 10) << "paid again";
}

TEST_F(TrafficModeTest, RestartReloadsTheTrafficWorldAndTheGarageButtonLeavesIt) {
    startRun("CityExpressway", "Day");
    InputManager::registerTouch("Pause");
    frames(3);
    EXPECT_EQ(Time::timeScale(), 0);
    Ref<OneWayMode> before(OneWayMode::Instance());
    InputManager::registerTouch("RestartButton");
    ASSERT_TRUE(Engine::runUntil([&] { return !before; }, 300)) << "the world was not reloaded";
    ASSERT_TRUE(Engine::runUntil([] { return car() && OneWayMode::Instance() && OneWayMode::Instance()->car(); }, 900));
    EXPECT_EQ(SceneManager::activeScene()->name(), "CityExpressway");
    EXPECT_EQ(Time::timeScale(), 1);
    InputManager::registerTouch("Pause");
    frames(3);
    InputManager::registerTouch("BackToGarage");
    ASSERT_TRUE(Engine::runUntil([] { return GameObject::find("Garage_Marker") != nullptr; }, 600));
}

// ---- the traffic choice -----------------------------------------------------------------------------------

TEST_F(TrafficModeTest, TheTrafficChoiceShowsTheBestStoresDayOrNightBacksOutAndLoadsAWorld) {
    Prefs::setInt("bestScoreOneWay", 4321);
    Prefs::setString("selectedDayAndNightMode", "Night");
    SceneManager::registerScene("TrafficChoiceTest", [] {
        Canvas& canvas = content::look::canvas("UI");
        GameObject& bar = GameObject::create("Garage_Bar", canvas.transform());
        content::traffic::buildChooseTrafficMenu(canvas.transform(), {&bar});
    });
    loadNow("TrafficChoiceTest");
    auto* menu = findObjectOfType<ChooseTrafficMenu>();
    ASSERT_EQ(menu, nullptr) << "the choice is hidden until the garage opens it";
    GameObject* ui = GameObject::find("UI");
    ASSERT_TRUE(ui);
    Transform* found = ui->transform().find("ChooseTrafficMenu");
    ASSERT_TRUE(found);
    GameObject* panel = &found->gameObject();
    menu = panel->getComponent<ChooseTrafficMenu>();
    GameManager& state = GameManager::Instance();
    state.gameType = Enums::GameType::Local;
    menu->open();
    frames(2);
    EXPECT_EQ(state.gameType, Enums::GameType::Traffic);
    EXPECT_TRUE(GameManager::isTraffic);
    EXPECT_TRUE(state.blockRaycast);
    EXPECT_FALSE(GameObject::find("Garage_Bar"));
    auto* score = GameObject::find("HighScore_Text")->getComponent<Text>();
    EXPECT_EQ(score->displayedText(), "High Score : 4321");
    EXPECT_TRUE(menu->nightChosen->activeSelf());
    EXPECT_FALSE(menu->dayChosen->activeSelf());

    InputManager::registerTouch("Day");
    frames(2);
    EXPECT_EQ(PlayerModel::instance().dayAndNightMode(), "Day");
    EXPECT_TRUE(menu->dayChosen->activeSelf());
    EXPECT_FALSE(menu->nightChosen->activeSelf());

    menu->onBack();
    frames(1);
    EXPECT_FALSE(state.blockRaycast) << "car parts in the garage stay untappable";
    EXPECT_TRUE(GameObject::find("Garage_Bar"));
    EXPECT_FALSE(panel->activeSelf());

    // Open again and take a world: its scene loads single, and the run starts by day.
    menu->open();
    frames(1);
    GameObject::find("TrafficWorld_CityExpressway")->getComponent<Button>()->onClick.invoke();
    ASSERT_TRUE(Engine::runUntil([] { return car() && OneWayMode::Instance() && OneWayMode::Instance()->car(); }, 900));
    EXPECT_EQ(SceneManager::activeScene()->name(), "CityExpressway");
    EXPECT_FALSE(TrafficGameplayHandler::current()->isNight());
}

}  // namespace
