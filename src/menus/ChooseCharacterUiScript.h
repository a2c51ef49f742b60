// The form of the browsing character screen: the shown character's nickname, age and
// country, each edited in its own field and stored for that character when the edit ends.
#pragma once

#include <memory>

#include "menus/CharacterData.h"
#include "platform/object.h"

namespace engine {
class Button;
class InputField;
}  // namespace engine

class ChooseCharacterUiScript : public engine::Component {
public:
    /// The running screen's form, or nullptr.
    static ChooseCharacterUiScript* Instance();

    // ---- set in the scene ----
    engine::Ref<engine::InputField> nameInput, ageInput, nationInput;
    engine::Ref<engine::Button> startButton;

    /// The character shown in the form.
    std::shared_ptr<CharacterData> currentCharacter;

    /// Shows `chData` in the form and makes its nickname the player's name.
    void showCharaterData(std::shared_ptr<CharacterData> chData);
    /// Stores the nickname of the current character and makes it the player's name.
    void changeName(const std::string& newName);
    /// Stores the age when `age` is a whole number (an optional sign, digits, nothing else,
    /// within 0..999); anything else leaves the stored age and puts it back in the field.
    void changeAge(const std::string& age);
    void changeNationality(const std::string& nation);
    void turnOffStartButton();

    void awake() override;
    void onDestroy() override;
};
