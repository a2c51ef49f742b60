/*
 * Drives the two pursuit screens, which pass the player back and forth while the garage's own
 * controls stay hidden. The difficulty screen writes the chosen type to GameManager, and the start
 * screen reads it for its label and the selected world's event. Both opening functions find their
 * screen through a process-wide reference and do nothing beyond setting flags when it is empty.
 * The shared flags blockRaycast and buttonPressed carry the state between the garage, the screens
 * and the start of the run.
 */
#include "menus/ChoosePolicePursuit.h"

#include "controls/Controls.h"
#include "controls/InputManager.h"
#include "loading/LoadingProgress.h"
#include "platform/engine.h"
#include "platform/process_wide.h"
#include "pursuit/PolicePursuitManager.h"
#include "pursuit/PursuitScreens.h"
#include "services/AdsController.h"
#include "services/StatisticsUtil.h"
#include "state/CarData.h"
#include "state/GameManager.h"
#include "state/PlayerModel.h"
#include "state/RecordsScript.h"
#include "menus/MenuFeedback.h"
#include "state/SoundEffects.h"

using namespace engine;

namespace {
using menus::click;
using menus::setActive;


// Each Tag value gets its own static, so screenRef<0> and screenRef<1> hold separate screens.
template <int Tag>
Ref<GameObject>& screenRef() {
    static ProcessWide<Ref<GameObject>> r;
    return r;
}
}  // namespace

// ---- difficulty ----------------------------------------------------------------------------------

Ref<GameObject>& ChoosePolicePursuitTypeScript::screen() { return screenRef<0>(); }

void ChoosePolicePursuitTypeScript::openFromGarage() {
    GameManager& state = GameManager::Instance();
    state.blockRaycast = true;
    // The start screen ignores its control while buttonPressed is set, so a flag left by an
    // earlier start has to be cleared here.
    state.buttonPressed = false;
    if (GameObject* s = screen().get()) {
        if (auto* me = s->getComponent<ChoosePolicePursuitTypeScript>()) setActive(me->roomControls, false);
        s->setActive(true);
    }
}

void ChoosePolicePursuitTypeScript::onEnable() {
    setActive(roomControls, false);
    if (Text* t = carName.get()) {
        std::shared_ptr<CarData> car = GameManager::Instance().carDataHolder();
        t->setText(car ? car->carName : PlayerModel::instance().SelectedCar());
    }
    showChoice();
}

// Reads the type back from GameManager rather than taking it as an argument, so a caller must
// store a new choice first. Type value 1, for example, shows sceneSprites[1] and hides the others.
void ChoosePolicePursuitTypeScript::showChoice() {
    const Enums::PursuitType type = GameManager::Instance().pursuitType();
    auto paint = [&](const Ref<Image>& img, Enums::PursuitType t) {
        if (Image* i = img.get()) i->color = type == t ? slectedColor : unslectedColor;
    };
    paint(easyChoosed, Enums::PursuitType::Easy);
    paint(mediumChoosed, Enums::PursuitType::Normal);
    paint(hardChoosed, Enums::PursuitType::Hard);
    for (std::size_t i = 0; i < sceneSprites.size(); ++i) setActive(sceneSprites[i], static_cast<int>(i) == static_cast<int>(type));
}

void ChoosePolicePursuitTypeScript::update() {
    struct Choice {
        const char* control;
        Enums::PursuitType type;
    };
    // Controls touched in the same frame are handled in this order, so the last one touched
    // decides the difficulty.
    for (Choice c : {Choice{Controls::EasyMode, Enums::PursuitType::Easy}, Choice{Controls::MediumMode, Enums::PursuitType::Normal},
                     Choice{Controls::HardMode, Enums::PursuitType::Hard}})
        if (InputManager::getSingleTouchBool(c.control)) {
            click();
            GameManager::Instance().setPursuitType(c.type);
            showChoice();
        }
    if (InputManager::getSingleTouchBool(Controls::Play)) {
        click();
        setActive(choosePolicePursuitCanvas, true);
        gameObject().setActive(false);
        // Leaves at once so that a Back touch in the same frame cannot show the room controls over
        // the start screen.
        return;
    }
    if (InputManager::getSingleTouchBool(Controls::Back)) onBack();
}

// Gives the garage back its touches and controls, both taken away when the screen opened.
void ChoosePolicePursuitTypeScript::onBack() {
    click();
    GameManager::Instance().blockRaycast = false;
    setActive(roomControls, true);
    gameObject().setActive(false);
}

// ---- start --------------------------------------------------------------------------------------------

Ref<GameObject>& ChoosePolicePursuitMode::screen() { return screenRef<1>(); }

void ChoosePolicePursuitMode::openAfterPursuit() {
    GameManager::Instance().blockRaycast = true;
    if (GameObject* s = screen().get()) {
        if (auto* me = s->getComponent<ChoosePolicePursuitMode>()) setActive(me->roomControls, false);
        s->setActive(true);
    }
}

void ChoosePolicePursuitMode::onEnable() {
    setActive(roomControls, false);
    const std::string& car = PlayerModel::instance().SelectedCar();
    GameObject* shown = nullptr;
    // Takes the first picture named like the selected car. The later pass compares pointers, not
    // names, so two pictures with the same name never show together.
    for (auto& c : cars)
        if (GameObject* g = c.get())
            if (!shown && g->name() == car) shown = g;
    // Without a match the first entry is used; if that reference is empty too, shown stays null
    // and every picture is hidden.
    if (!shown && !cars.empty()) shown = cars.front().get();
    for (auto& c : cars)
        if (GameObject* g = c.get()) g->setActive(g == shown);
    RecordsScript::Instance().initRecordsPopUp(&currentRecords);
    if (RecordsPanel* p = currentRecordsPanel.get()) p->show(currentRecords);
    if (Text* t = difficultyText.get()) {
        // Indexed by the pursuit type's number, so the order must match Enums::PursuitType, and a
        // new difficulty needs a new entry here.
        static const char* const names[] = {"EASY", "MEDIUM", "HARD"};
        t->setText(names[static_cast<int>(GameManager::Instance().pursuitType())]);
    }
    // Overwrites the stored mode, so a "Night" chosen for another drive is replaced as soon as
    // this screen opens.
    PlayerModel::instance().setDayAndNightMode("Day");
}

void ChoosePolicePursuitMode::update() {
    GameManager& state = GameManager::Instance();
    // The control is read as held, so it can report true on many frames; buttonPressed lets the
    // first one start the run and stops the rest.
    if (!InputManager::getTouchBool(Controls::StartPursuit) || state.buttonPressed || state.fromGameToGarage) return;
    state.buttonPressed = true;
    state.blockRaycast = true;
    state.gameType = Enums::GameType::Pursuit;
    click();
    setActive(loader, true);
    PolicePursuitManager& run = PolicePursuitManager::Instance();
    run.init();
    auto op = SceneManager::loadSceneAsync("game", LoadSceneMode::Single);
    startSequence(showLoadProgress(op, loaderBar));
    AdsController::loadAndShowInterstitial(nullptr, "start_pursuit", false);
    StatisticsUtil::trackEvent(AnalyticsEvents::game_start_pursuit);
    StatisticsUtil::trackEvent(AnalyticsEvents::select_world_ + run.getSceneName(state.pursuitType()));
}

// Leaves blockRaycast on and the room controls hidden, because the difficulty screen needs both;
// its own onBack releases them.
void ChoosePolicePursuitMode::onBack() {
    click();
    // Back to the difficulty screen, which still covers the room: the driver stays put.
    gameObject().setActive(false);
    setActive(choosePolicePursuitTypeCanvas, true);
}
