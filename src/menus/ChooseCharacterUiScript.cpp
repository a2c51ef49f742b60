/*
 * Binds three input fields to the current character, in both directions. showCharaterData fills
 * the fields from the character, and the end-edit listeners set up in awake write the player's
 * changes back to it. The nickname is also copied to PlayerModel on both paths, so the player's
 * name matches the character on display. Without a current character, edits are dropped.
 */
#include "menus/ChooseCharacterUiScript.h"

#include <charconv>

#include "platform/process_wide.h"
#include "platform/ui.h"
#include "state/PlayerModel.h"

using namespace engine;

namespace {
Ref<ChooseCharacterUiScript>& running() {
    static ProcessWide<Ref<ChooseCharacterUiScript>> form;
    return form;
}
}  // namespace

ChooseCharacterUiScript* ChooseCharacterUiScript::Instance() { return running().get(); }

void ChooseCharacterUiScript::awake() {
    running() = Ref<ChooseCharacterUiScript>(this);
    if (InputField* f = nameInput.get()) {
        // Existing listeners are removed first, so one finished edit calls the handler once even
        // if awake runs again on the same field.
        f->onEndEdit.removeAllListeners();
        f->onEndEdit.addListener(*this, [this](const std::string& s) { changeName(s); });
    }
    if (InputField* f = ageInput.get()) {
        f->onEndEdit.removeAllListeners();
        f->onEndEdit.addListener(*this, [this](const std::string& s) { changeAge(s); });
    }
    if (InputField* f = nationInput.get()) {
        f->onEndEdit.removeAllListeners();
        f->onEndEdit.addListener(*this, [this](const std::string& s) { changeNationality(s); });
    }
}

void ChooseCharacterUiScript::onDestroy() {
    // A newer form may have registered since, and its entry must survive the end of this one.
    if (running().get() == this) running() = {};
}

void ChooseCharacterUiScript::showCharaterData(std::shared_ptr<CharacterData> chData) {
    // The parameter is a copy of the pointer, so a caller can pass currentCharacter itself, as
    // confirmName does. An empty pointer clears the current character but leaves the field texts
    // as they were.
    currentCharacter = std::move(chData);
    if (!currentCharacter) return;
    std::string nick = currentCharacter->nickname();
    if (InputField* f = nameInput.get()) f->setTextWithoutNotify(nick);
    PlayerModel::instance().setPlayerName(nick);
    if (InputField* f = ageInput.get()) f->setTextWithoutNotify(std::to_string(currentCharacter->age()));
    if (InputField* f = nationInput.get()) f->setTextWithoutNotify(currentCharacter->counrty());
}

void ChooseCharacterUiScript::changeName(const std::string& newName) {
    if (!currentCharacter) return;
    currentCharacter->setNickname(newName);
    PlayerModel::instance().setPlayerName(newName);
}

void ChooseCharacterUiScript::changeAge(const std::string& age) {
    if (!currentCharacter) return;
    int value = 0;
    const char* first = age.data();
    const char* last = age.data() + age.size();
    // std::from_chars accepts a minus sign but no plus sign, so one leading plus is stepped over:
    // "+25" is read as 25.
    if (first != last && *first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, value);
    // The whole text must be a number from 0 to 999. "25a" fails because parsing stops before the
    // end, a lone "+" because nothing is left to parse, and "1000" by its range.
    if (first != last && ec == std::errc{} && end == last && value >= 0 && value <= 999) {
        currentCharacter->setAge(value);
        return;
    }
    // Refused text is replaced by the stored age, so the field does not show a value that was not
    // saved.
    if (InputField* f = ageInput.get()) f->setTextWithoutNotify(std::to_string(currentCharacter->age()));
}

void ChooseCharacterUiScript::changeNationality(const std::string& nation) {
    if (currentCharacter) currentCharacter->setCounrty(nation);
}

void ChooseCharacterUiScript::turnOffStartButton() {
    if (Button* b = startButton.get()) b->setInteractable(false);
}
