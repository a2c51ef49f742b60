/*
 * Shows one character model at a time and keeps the model, the form and the player's name in step.
 * showCharacter is the common path for the first display and for the arrows: it replaces the model
 * and then passes the data to the form, which also sets the player's name. Browsing leaves the
 * stored character alone; confirmCharacter writes it. asyncLoad marks the end of the screen's
 * work, since update and confirmCharacter both return once it is set.
 */
#include "menus/ChooseCharacterSceneManager.h"

#include "controls/Controls.h"
#include "controls/InputManager.h"
#include "menus/ChooseCharacterUiScript.h"
#include "menus/MenuFeedback.h"
#include "menus/TypeYourNameScript.h"
#include "platform/resources.h"
#include "state/PlayerModel.h"

using namespace engine;

int ChooseCharacterSceneManager::indexOf(const std::string& name) const {
    // Empty entries are passed over, and the first of several equal names wins.
    for (std::size_t i = 0; i < characters.size(); ++i)
        if (characters[i] && characters[i]->getDefaultName() == name) return static_cast<int>(i);
    return -1;
}

void ChooseCharacterSceneManager::start() {
    if (characters.empty()) return;
    int index = indexOf(PlayerModel::instance().Character());
    showCharacter(index >= 0 ? index : static_cast<int>(characters.size()) / 2);
}

void ChooseCharacterSceneManager::showCharacter(int index) {
    int n = static_cast<int>(characters.size());
    if (n == 0) return;
    // The remainder of a negative number is negative in C++, so n is added before the second
    // remainder. With four characters, -1 gives -1, then 3, and stays 3; an index of 4 gives 0.
    characterIndex = ((index % n) + n) % n;
    if (GameObject* old = character.get()) old->destroy();
    // Cleared at once, so that no reference to the old model remains if the new entry is empty or
    // has no prefab.
    character = {};
    const std::shared_ptr<CharacterData>& data = characters[static_cast<std::size_t>(characterIndex)];
    if (!data) return;
    if (auto prefab = Resources::load("Characters/Moulds/" + data->getDefaultName())) {
        GameObject* spawn = characterSpawnPosition.get();
        Vec3 at = spawn ? spawn->transform().position() : Vec3::zero();
        Quat turn = spawn ? spawn->transform().rotation() : Quat::identity();
        if (GameObject* model = instantiate(*prefab, at, turn, spawn ? &spawn->transform() : nullptr)) {
            model->setName(data->getDefaultName());
            model->setActive(true);
            character = Ref<GameObject>(model);
        }
    }
    // This stands outside the prefab test, so the form follows the selection even when no model
    // could be loaded.
    if (ChooseCharacterUiScript* form = ChooseCharacterUiScript::Instance()) form->showCharaterData(data);
}

void ChooseCharacterSceneManager::confirmName() {
    TypeYourNameScript* prompt = TypeYourNameScript::Instance();
    ChooseCharacterUiScript* form = ChooseCharacterUiScript::Instance();
    std::string typed = prompt ? prompt->Input() : std::string();
    PlayerModel::instance().setPlayerName(typed);
    // The typed name becomes the shown character's nickname, so showing the character keeps it
    // as the player's name rather than putting the character's old nickname back.
    if (form && form->currentCharacter && !typed.empty()) form->currentCharacter->setNickname(typed);
    // Showing the character sets the player's name from its nickname. After an empty entry this
    // replaces the empty name set above with the existing nickname, provided the form has a
    // current character.
    if (form) form->showCharaterData(form->currentCharacter);
    if (prompt) {
        prompt->turnOffTypeYourName();
        prompt->playClip();
    }
    PlayerModel::instance().setIsNameSet(true);
}

void ChooseCharacterSceneManager::confirmCharacter() {
    if (asyncLoad) return;
    // Without a valid entry the stored character is left as it is, but the load below still
    // starts.
    if (characterIndex >= 0 && characterIndex < static_cast<int>(characters.size()) && characters[static_cast<std::size_t>(characterIndex)]) {
        const std::string& name = characters[static_cast<std::size_t>(characterIndex)]->getDefaultName();
        menus::trackEvent(AnalyticsEvents::Select_Character_ + name);
        PlayerModel::instance().setCharacter(name);
    }
    asyncLoad = SceneManager::loadSceneAsync("preLoader", LoadSceneMode::Single);
    asyncLoad->setAllowSceneActivation(false);
    asyncLoad->setAllowSceneActivation(true);
    if (ChooseCharacterUiScript* form = ChooseCharacterUiScript::Instance()) form->turnOffStartButton();
    SceneManager::unloadSceneAsync("ChooseCharacter");
}

void ChooseCharacterSceneManager::update() {
    // Touches are ignored once the load has begun, so the character cannot change after it was
    // confirmed.
    if (asyncLoad) return;
    if (InputManager::getSingleTouchBool(Controls::NameContinue)) {
        menus::click();
        confirmName();
    }
    if (InputManager::getSingleTouchBool(Controls::NewName)) {
        menus::click();
        if (TypeYourNameScript* prompt = TypeYourNameScript::Instance()) prompt->createNewName();
    }
    if (InputManager::getSingleTouchBool(Controls::CharacterLeft)) {
        menus::click();
        showCharacter(characterIndex + 1);
    }
    if (InputManager::getSingleTouchBool(Controls::CharacterRight)) {
        menus::click();
        showCharacter(characterIndex - 1);
    }
    // Start is handled last, so an arrow or name touch in the same frame takes effect before the
    // character is confirmed.
    if (InputManager::getSingleTouchBool(Controls::Start)) {
        menus::click();
        confirmCharacter();
    }
}
