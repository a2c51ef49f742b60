// The browsing character screen: one character model at a time on the spawn point, the arrows
// step through `characters` (wrapping), the form shows the character's data, the name prompt
// sets the player's name, and "Start" confirms the character and goes on to "preLoader".
//
// Touch names: "ContinueButton" (confirm the prompt), "NewName" (another suggestion),
// "LeftArrow" (the next character), "RightArrow" (the one before), "Start".
//
// A stored character that is not in the list shows the middle entry (index count / 2, as the
// row screen does). With no characters nothing is shown and "Start" keeps the stored one.
#pragma once

#include <memory>
#include <vector>

#include "menus/CharacterData.h"
#include "platform/object.h"
#include "platform/scene.h"

class ChooseCharacterSceneManager : public engine::Component {
public:
    // ---- set in the scene ----
    /// The characters in browsing order.
    std::vector<std::shared_ptr<CharacterData>> characters;
    engine::Ref<engine::GameObject> characterSpawnPosition;

    /// The model shown now.
    engine::Ref<engine::GameObject> character;
    int characterIndex = 0;
    std::shared_ptr<engine::AsyncOperation> asyncLoad;

    /// The index of `name` among the characters, or -1.
    int indexOf(const std::string& name) const;
    /// Shows the character at `index` (wrapped into the list).
    void showCharacter(int index);
    /// The name prompt's "ContinueButton".
    void confirmName();
    /// "Start".
    void confirmCharacter();

    void start() override;
    void update() override;
};
