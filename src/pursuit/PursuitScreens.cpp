/*
 * Shows a pursuit run on screen from start to finish, with the figures read from
 * PolicePursuitManager. The start lights run as a timed sequence that hands over to the camera
 * flight, and the end of the flight opens the controls, frees the buttons and starts the level
 * timer. During the run the level display copies the countdown every frame, while its level, stars
 * and health bar change only when another part calls for it. Scene parts are held as references
 * that can be empty, and a part that is not there is skipped.
 */
#include "pursuit/PursuitScreens.h"

#include <cmath>
#include <cstdio>

#include "drive/GameScript.h"
#include "hud/GameMenuManager.h"
#include "platform/engine.h"
#include "platform/tween.h"
#include "pursuit/PolicePursuitManager.h"
#include "controls/ClickableItem.h"
#include "state/GameManager.h"
#include "state/PlayerModel.h"
#include "state/RecordsScript.h"
#include "state/SoundEffects.h"

using namespace engine;

namespace {
bool inPursuit() { return GameManager::Instance().gameType == Enums::GameType::Pursuit; }

void setActive(const Ref<GameObject>& g, bool on) {
    if (GameObject* o = g.get()) o->setActive(on);
}

void setText(const Ref<Text>& t, const std::string& s) {
    if (Text* x = t.get()) x->setText(s);
}

// Pads to at least two digits and shows a negative value as 0: 7 gives "07", 123 stays "123". The
// buffer holds the longest possible long long.
std::string twoDigits(long long v) {
    char b[32];
    std::snprintf(b, sizeof b, "%02lld", v < 0 ? 0 : v);
    return b;
}
}  // namespace

// ---- records panel ----------------------------------------------------------------------------

void RecordsPanel::show(const Records& r) {
    setText(level, r.level);
    setText(passedTime, r.passedTime);
    setText(policeCarsCount, r.policeCarsCount);
    setText(passedDistance, r.passedDistance);
    setText(earnedMoney, r.earnedMoney);
}

// ---- start lights ---------------------------------------------------------------------------------

void PursuitStartTimerScript::awake() {
    if (!inPursuit()) gameObject().destroy();
}

// Checks the game type itself, as onEnable() of the level-passed pop-up does, so no sequence
// begins on an object that awake() has told to go.
void PursuitStartTimerScript::start() {
    if (inPursuit()) startSequence(run());
}

void PursuitStartTimerScript::play(std::size_t i) const {
    if (i < sounds.size()) SoundEffects::playSound(sounds[i]);
}

// Timeline in seconds: lights at 0, 1 and 2, the start signal at 3, the camera flight at 4. Sounds
// 0 to 2 go with the lights and sound 3 with the signal; a missing sound or sprite is skipped
// without shifting the timing. The buttons turned off here come back at the end of flight().
Sequence PursuitStartTimerScript::run() {
    if (PursuitLevelInfoScript* info = PursuitLevelInfoScript::current()) info->enableButtonsControl(false);
    Image* light = trafficLight.get();
    // Looks the image up on each call, because it can disappear during the waits; the pointer
    // taken above is used only before the first one.
    auto showLight = [this](std::size_t i) {
        if (Image* l = trafficLight.get())
            if (i < lightSprites.size()) l->sprite = lightSprites[i];
    };
    play(0);
    if (light) light->gameObject().setActive(true);
    showLight(0);
    setActive(go, false);
    co_await waitSeconds(1.0);
    play(1);
    showLight(1);
    co_await waitSeconds(1.0);
    play(2);
    showLight(2);
    co_await waitSeconds(1.0);
    play(3);
    if (Image* l = trafficLight.get()) l->gameObject().setActive(false);
    setActive(go, true);
    co_await waitSeconds(1.0);
    setActive(go, false);
    if (GameScript* drive = GameScript::Instance())
        if (GameObject* camObj = drive->policePursuitCameraScript.get())
            if (auto* camera = camObj->getComponent<PursuitCameraAnimationScript>()) camera->cameraAnimation();
}

// ---- camera flight ----------------------------------------------------------------------------------

void PursuitCameraAnimationScript::awake() {
    if (!inPursuit()) gameObject().destroy();
}

// The offset is along the world axes, whichever way the target faces: a target at (50, 0, 4) puts
// the camera at (40, 3, 4). The destination is only stored here, for flight() to use as a local
// position.
void PursuitCameraAnimationScript::init(Transform& t, Vec3 dest) {
    cam = Ref<GameObject>(gameObject());
    target = Ref<GameObject>(t.gameObject());
    destinationPos = dest;
    Vec3 p = t.position();
    transform().setPositionAndRotation({p.x - 10.0f, p.y + 3.0f, p.z}, t.rotation());
}

void PursuitCameraAnimationScript::cameraAnimation() {
    if (gameObject().activeInHierarchy()) startSequence(flight());
}

// Only local x is animated; height, depth and rotation stay as init() left them. With
// destinationPos.x at 20 the camera stops at 12. The wait lasts as long as the tween, so
// everything after it happens on arrival.
Sequence PursuitCameraAnimationScript::flight() {
    GameObject* c = cam.get() ? cam.get() : &gameObject();
    Tween::moveLocalX(*c, destinationPos.x - 8.0f, flightSeconds);
    co_await waitSeconds(flightSeconds);
    GameScript* drive = GameScript::Instance();
    if (drive) {
        if (AudioSource* siren = drive->policeAudio.get()) {
            siren->setEnabled(true);
            // A siren that is already sounding is left alone, so it does not start again from the
            // beginning.
            if (!siren->isPlaying()) siren->play();
        }
        setActive(drive->torqCamera, true);
    }
    GameScript::openInputs();
    if (drive) setActive(drive->pursuitStartTimerScript, false);
    // From here on the director's update() counts the level down; until then the lights and the
    // flight cost the player no time.
    GameManager::Instance().pursuitLevelTimer = true;
    if (PursuitLevelInfoScript* info = PursuitLevelInfoScript::current()) info->enableButtonsControl(true);
    // Comes last because this sequence runs on the object being destroyed; the drive camera is
    // already on by then.
    gameObject().destroy();
}

// ---- level display ------------------------------------------------------------------------------------

PursuitLevelInfoScript* PursuitLevelInfoScript::current() {
    if (GameScript* drive = GameScript::Instance())
        if (GameObject* g = drive->pursuitLevelInfoScript.get()) return g->getComponent<PursuitLevelInfoScript>();
    return nullptr;
}

void PursuitLevelInfoScript::awake() {
    if (!inPursuit()) {
        gameObject().destroy();
        return;
    }
    setText(level, std::to_string(PolicePursuitManager::Instance().currentLevel));
    updateHealthBar();
    setActive(infiniteLevel, false);
    // The earned star is the first child of each star image, so that child's place in the scene
    // matters. All begin hidden, and uploadStatisticsUI() shows them.
    for (auto& s : stars)
        if (Image* img = s.get())
            if (Transform* earned = img->transform().child(0)) earned->gameObject().setActive(false);
}

// Splits the time into whole seconds and a fraction, both rounded down: 75.5 gives "01:", "15:"
// and "50". Working in double keeps the fraction from losing more precision. The negated test also
// turns a NaN into 0.
std::array<std::string, 3> PursuitLevelInfoScript::timerTexts(float t) {
    if (!(t > 0)) t = 0;  // the countdown reads 0 once below it (and after a run)
    const double whole = std::floor(static_cast<double>(t));
    const long long s = static_cast<long long>(whole);
    const long long hundredths = static_cast<long long>(std::floor((static_cast<double>(t) - whole) * 100.0));
    return {twoDigits(s / 60) + ":", twoDigits(s % 60) + ":", twoDigits(hundredths)};
}

void PursuitLevelInfoScript::update() {
    auto texts = timerTexts(PolicePursuitManager::Instance().timerTime);
    setText(timerMinutesText, texts[0]);
    setText(timerSecondsText, texts[1]);
    setText(timerMillisecondsText, texts[2]);
}

void PursuitLevelInfoScript::enableButtonsControl(bool flag) {
    for (const Ref<GameObject>* b : {&pause, &refresh})
        if (GameObject* g = b->get()) {
            if (auto* button = g->getComponent<Selectable>()) button->setInteractable(flag);
            // The registry hears only enabled press components.
            if (auto* press = g->getComponent<ClickableItem>()) press->setEnabled(flag);
        }
}

// Star i is lit when i is below the level, so level 3 lights stars 0, 1 and 2 and level 0 lights
// none. From MaxLevel() on, the sign takes the place of the number.
void PursuitLevelInfoScript::uploadStatisticsUI() {
    const int lvl = PolicePursuitManager::Instance().currentLevel;
    const bool top = lvl >= PursuitLevelData::MaxLevel();
    if (Text* t = level.get()) t->gameObject().setActive(!top);
    setActive(infiniteLevel, top);
    setText(level, std::to_string(lvl));
    for (std::size_t i = 0; i < stars.size(); ++i)
        if (Image* img = stars[i].get())
            if (Transform* earned = img->transform().child(0))
                earned->gameObject().setActive(static_cast<int>(i) < lvl);
}

void PursuitLevelInfoScript::updateHealthBar() {
    if (Slider* s = healthSlider.get()) s->setValue(PolicePursuitManager::Instance().CarHealthSlider());
}

// ---- level passed -----------------------------------------------------------------------------------------

void PursuitLevelPassedPopUp::awake() {
    if (!inPursuit()) gameObject().destroy();
}

void PursuitLevelPassedPopUp::onEnable() {
    if (inPursuit()) startSequence(show());
}

// The burst grows for 0.3 s, then the sound plays and it shrinks again, while the texts stay until
// 4.3 s. Switching the object off at the end lets the next activation run onEnable() and so this
// sequence again.
Sequence PursuitLevelPassedPopUp::show() {
    PolicePursuitManager& run = PolicePursuitManager::Instance();
    setText(level, "LEVEL " + std::to_string(run.currentLevel));
    // currentLevel is the level reached, so the bonus belongs to the entry one below: reaching
    // level 1 shows entry 0, which is 500 in the default table.
    setText(bonus, "+" + std::to_string(run.moneyBonus(run.currentLevel - 1)) + " $");
    if (GameObject* bg = background.get()) {
        bg->transform().setLocalScale(Vec3::zero());
        Tween::scale(*bg, 1.0f, 0.3f);
    }
    co_await waitSeconds(0.3);
    if (levelUp) SoundEffects::playSound(levelUp);
    if (GameObject* bg = background.get()) Tween::scale(*bg, 0.0f, 0.3f);
    co_await waitSeconds(4.0);
    gameObject().setActive(false);
}

// ---- run failed ---------------------------------------------------------------------------------------------

void PursuitLevelFailedPopUpScript::awake() {
    if (!inPursuit()) gameObject().destroy();
}

void PursuitLevelFailedPopUpScript::init() {
    const std::string& car = PlayerModel::instance().SelectedCar();
    bool found = false;
    for (auto& picture : carSprites)
        if (GameObject* p = picture.get()) {
            // Only the first picture with the car's name is shown; a later one of the same name is
            // hidden like the rest.
            bool mine = !found && p->name() == car;
            p->setActive(mine);
            found = found || mine;
        }
    setActive(carIcon, found);
    // Must come before both panels: the first shows currentRecords, and the second is meant to
    // show the stored records with this run counted in.
    PolicePursuitManager::Instance().registerRealTimeRecords(&currentRecords);
    if (RecordsPanel* p = currentRecordsPanel.get()) p->show(currentRecords);
    if (RecordsPanel* best = bestRecordsPanel.get()) {
        Records stored;
        RecordsScript::Instance().initRecordsPopUp(&stored);
        best->show(stored);
    }
    if (PursuitLevelInfoScript* info = PursuitLevelInfoScript::current()) info->enableButtonsControl(false);
    // The run is over: the driving panel goes, so nothing of it shows through the card.
    if (GameMenuManager* menu = GameMenuManager::instance()) menu->turnOffUIPanel();
    gameObject().setActive(true);
    // Set in the same call that activates the object, so the card grows from nothing and is not
    // seen at full size first.
    transform().setLocalScale(Vec3::zero());
    Tween::scale(gameObject(), 1.0f, 0.3f);
}
