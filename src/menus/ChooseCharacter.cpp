/*
 * Selects a character from a row by tap or arrow and moves the glow and camera rig to it. The
 * stored preference is the single record of the selection: start repairs it, select writes it, and
 * step reads it back to find its place. Each frame, update handles the swipe test first, then the
 * confirm control, then taps and arrows. Glides run as sequences beside update, and glideRun_
 * tells an older one that a newer one has replaced it. Once choosed is set, selection stops for
 * good and only the spinner still turns.
 */
#include "menus/ChooseCharacter.h"

#include <algorithm>
#include <cmath>

#include "controls/Controls.h"
#include "controls/InputManager.h"
#include "controls/test.h"
#include "menus/MenuFeedback.h"
#include "platform/analytics.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/time.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "state/PlayerModel.h"

using namespace engine;

std::string ChooseCharacter::ChoosedCharacter() const {
    // The fallback is found in two stages: the fixed default name first, then the name of the
    // middle object if the row has one there. Five characters give index 2, four also give index
    // 2.
    std::string middle = PlayerModel::Keys::character.defaultValue;
    if (!charArray.empty())
        if (GameObject* g = charArray[charArray.size() / 2].get()) middle = g->name();
    return Prefs::getString(PlayerModel::Keys::character.key, middle);
}

void ChooseCharacter::setChoosedCharacter(const std::string& name) { Prefs::setString(PlayerModel::Keys::character.key, name); }

void ChooseCharacter::start() {
    // Empty references are skipped, and of two objects with the same name the later one stays in
    // the dictionary.
    for (const auto& c : charArray)
        if (GameObject* g = c.get()) characterDictionary[g->name()] = c;
    if (GameObject* spinner = loaderIcon.get())
        if (Transform* parent = spinner->transform().parent()) parent->gameObject().setActive(false);
    layerMask = 2048;
    // A stored character that is not in the row falls back to the middle of the row.
    std::string chosen = ChoosedCharacter();
    if (!characterDictionary.count(chosen) && !charArray.empty())
        if (GameObject* g = charArray[charArray.size() / 2].get()) chosen = g->name();
    // Writing the name back stores the fallback as well, so later calls to ChoosedCharacter agree
    // with what the screen shows.
    setChoosedCharacter(chosen);
    auto it = characterDictionary.find(chosen);
    GameObject* target = it != characterDictionary.end() ? it->second.get() : nullptr;
    if (!target) return;
    float z = target->transform().position().z;
    // Glow and rig are placed at the same x and z without a glide, each keeping its own height.
    // Glides rely on this shared start to keep the two together.
    if (GameObject* glow = glowPanel.get()) glow->transform().setPosition({2, glow->transform().position().y, z});
    transform().setPosition({2, transform().position().y, z});
}

bool ChooseCharacter::pressOnButton() const {
    // The ray may hit a label or image inside a button, so the search climbs through the parents
    // until it finds a Button or runs out of them.
    for (GameObject* g = Ui::raycast(Input::mousePosition()); g;
         g = g->transform().parent() ? &g->transform().parent()->gameObject() : nullptr)
        if (g->getComponent<Button>()) return true;
    return false;
}

GameObject* ChooseCharacter::hitUnderPointer() const {
    Camera* cam = Camera::main();
    if (!cam) return nullptr;
    Ray ray = cam->screenPointToRay(Input::mousePosition());
    RaycastHit hit;
    if (!Physics::raycast(ray.origin, ray.direction, hit, 200.0f, layerMask)) return nullptr;
    return hit.gameObject();
}

void ChooseCharacter::update() {
    if (GameObject* spinner = loaderIcon.get()) spinner->transform().rotate({0, 0, 1}, -500.0f * Time::deltaTime());
    // Exactly 10 pixels still counts as a tap. The early return also holds back the arrows for
    // this frame, but the spinner above has already turned.
    if (std::fabs(test::TouchDist().x) > 10.0f) return;
    if (!choosed && InputManager::getSingleTouchBool(Controls::ChooseCharacter)) {
        menus::click();
        Analytics::customEvent("Selecte_Character_" + ChoosedCharacter());
        if (GameObject* spinner = loaderIcon.get())
            if (Transform* parent = spinner->transform().parent()) parent->gameObject().setActive(true);
        asyncLoad = SceneManager::loadSceneAsync("preLoader", LoadSceneMode::Single);
        asyncLoad->setAllowSceneActivation(false);
        asyncLoad->setAllowSceneActivation(true);
        if (Button* b = startButton.get()) b->setInteractable(false);
        choosed = true;
        SceneManager::unloadSceneAsync("ChooseCharacter");
    }
    if (choosed) return;
    // Presses that begin on a button (the choose button) are no taps on the row.
    if (Input::getMouseButtonDown(0)) {
        // A press on a button or on nothing records "noname", so the release that ends it selects
        // nothing. The press is handled before the release, so a tap that does both within one
        // frame still works.
        GameObject* g = pressOnButton() ? nullptr : hitUnderPointer();
        characterName = g ? g->name() : "noname";
    }
    if (Input::getMouseButtonUp(0)) {
        GameObject* g = hitUnderPointer();
        if (g && g->name() == characterName && characterName != "noname") {
            select(*g);
            characterName = "noname";
        }
    }
    if (InputManager::getSingleTouchBool(Controls::CharacterLeft)) step(-1);
    if (InputManager::getSingleTouchBool(Controls::CharacterRight)) step(1);
}

void ChooseCharacter::step(int direction) {
    if (choosed || charArray.empty()) return;
    const std::string current = ChoosedCharacter();
    // The middle is the starting place when the stored name matches no object in the row.
    int at = static_cast<int>(charArray.size()) / 2;
    for (std::size_t i = 0; i < charArray.size(); ++i)
        if (GameObject* g = charArray[i].get(); g && g->name() == current) at = static_cast<int>(i);
    // Right is the neighbour on the screen's right: the row may run either way across the view.
    Camera* cam = Camera::main();
    GameObject* first = charArray.front().get();
    GameObject* last = charArray.back().get();
    // The dot product is negative when the row runs towards the screen's left. With a row from z =
    // 0 to z = 4 and a camera right of (0, 0, -1) it is -4, so a step of +1 becomes -1 in the
    // array.
    if (cam && first && last &&
        Vec3::dot(last->transform().position() - first->transform().position(), cam->transform().right()) < 0)
        direction = -direction;
    // At index 0 of three, a step of -1 clamps back to 0; next then equals at, and neither click
    // nor glide follows.
    const int next = std::clamp(at + direction, 0, static_cast<int>(charArray.size()) - 1);
    if (GameObject* g = charArray[static_cast<std::size_t>(next)].get(); g && next != at) {
        menus::click();
        select(*g);
    }
}

void ChooseCharacter::select(GameObject& g) {
    setChoosedCharacter(g.name());
    if (GameObject* glow = glowPanel.get()) {
        // The callback runs after the tween, when the glow may be gone, so it holds a reference
        // that it checks again instead of the raw pointer.
        Ref<GameObject> glowRef(glow);
        Tween::scaleX(*glow, 0.5f, 0.1f).onComplete([glowRef] {
            if (GameObject* gl = glowRef.get()) gl->transform().setLocalScale({1, 1, 1});
        });
    }
    goToTransform = Ref<GameObject>(g);
    // Raising the counter before the call gives the new glide the current number, and any older
    // glide fails its test when it next resumes.
    startSequence(glide(goToTransform, ++glideRun_));
}

Sequence ChooseCharacter::glide(Ref<GameObject> target, int run) {
    GameObject* t = target.get();
    GameObject* glow = glowPanel.get();
    if (!t || !glow) co_return;
    goToPos = t->transform().position();
    // A later tap takes over: this glide ends when another has begun.
    while (run == glideRun_ && (glow = glowPanel.get()) && (t = target.get()) && !(glow->transform().position() == goToPos)) {
        // The goal is rebuilt each pass so that it follows a target that moves. Its x is fixed at
        // 2 and its y is the glow's own, so height never keeps the glow from arriving.
        goToPos = {2, glow->transform().position().y, t->transform().position().z};
        float step = transitionSpeed * Time::deltaTime();
        glow->transform().setPosition(Vec3::moveTowards(glow->transform().position(), goToPos, step));
        Vec3 rig = transform().position();
        // The rig takes the same step as the glow, 0.12 m in a 0.02 s frame at the default speed.
        // Only the glow's arrival ends the loop, so the rig finishes with it because both began at
        // the same x and z.
        transform().setPosition(Vec3::moveTowards(rig, {2, rig.y, t->transform().position().z}, step));
        co_await endOfFrame();
    }
}
