// The name prompt of the browsing character screen: a field that offers random suggestions
// from `names` while it is empty and not being edited.
#pragma once

#include <string>
#include <vector>

#include "platform/object.h"

namespace engine {
class AudioSource;
class InputField;
}  // namespace engine

class TypeYourNameScript : public engine::Component {
public:
    /// The running screen's prompt, or nullptr.
    static TypeYourNameScript* Instance();

    // ---- set in the scene ----
    /// The suggestions. The last entry is never suggested (a list of one suggests that one).
    std::vector<std::string> names;
    engine::Ref<engine::InputField> nameInputField;
    /// The prompt's panel.
    engine::Ref<engine::GameObject> typeYourName;
    /// Played when the name is confirmed.
    engine::Ref<engine::AudioSource> audioSource;

    /// Index of the last suggestion; -1 before the first.
    int nameIndex = -1;

    /// Shows a random suggestion: an index drawn from 0 to count - 2 (0 for a list of one).
    /// An empty list leaves the field as it is.
    void createNewName();
    /// The prompt field's text.
    std::string Input() const;
    void turnOffTypeYourName();
    void playClip();

    void awake() override;
    void update() override;
    void onDestroy() override;
};
