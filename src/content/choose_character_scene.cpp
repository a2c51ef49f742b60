// "ChooseCharacter", as far as the first drive needs it: the player's current driver, shown by
// name, and the "Start" control that confirms the driver, loads "preLoader" and unloads this
// scene. Browsing and naming drivers come with the full character screen.
#include <string>

#include "content/menu_look.h"
#include "content/menu_scenes.h"
#include "controls/Controls.h"
#include "controls/InputManager.h"
#include "controls/KeyShortcuts.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "state/PlayerModel.h"

namespace content {

using namespace engine;

namespace {

/// Confirms the shown driver on a "Start" press (once).
class CharacterStartScreen : public Component {
public:
    Ref<Button> startButton;
    /// The driver shown and confirmed (PlayerModel::Character at start).
    std::string characterName;
    bool confirmed = false;

    void awake() override { characterName = PlayerModel::instance().Character(); }

    void update() override {
        if (confirmed || !InputManager::getSingleTouchBool(Controls::Start)) return;
        confirmed = true;
        look::click();
        PlayerModel::instance().setCharacter(characterName);
        auto op = SceneManager::loadSceneAsync("preLoader", LoadSceneMode::Single);
        op->setAllowSceneActivation(false);
        op->setAllowSceneActivation(true);
        if (Button* b = startButton.get()) b->setInteractable(false);
        SceneManager::unloadSceneAsync("ChooseCharacter");
    }
};

void buildChooseCharacter() {
    look::soundEffects();
    Canvas& canvas = look::canvas("ChooseCharacter_UI");
    Transform& root = canvas.transform();
    look::backdrop(root);
    look::speedStreaks(root, 6, 0.06f);

    look::text(root, "Header_Text", "CHOOSE YOUR DRIVER", 40, {0.5f, 1}, {0, -48}, {1000, 60}, TextAnchor::MiddleCenter,
               true);
    look::panel(root, "Header_Rule", look::amber, {0.5f, 1}, {0, -112}, {120, 5}, 2.5f);

    Image& cardImage = look::panel(root, "Character_Card", look::card, {0.5f, 0.5f}, {0, 30}, {440, 370}, 24);
    cardImage.outlineWidth = 1.5f;
    cardImage.outlineColor = {look::teal.r, look::teal.g, look::teal.b, 0.35f};
    Transform& card = cardImage.transform();

    std::string name = PlayerModel::instance().Character();
    Image& avatar = look::panel(card, "Avatar", look::teal, {0.5f, 1}, {0, -36}, {150, 150}, 75);
    avatar.bottomTint = {0.35f, 0.55f, 0.70f, 1};
    avatar.outlineWidth = 3;
    avatar.outlineColor = {1, 1, 1, 0.5f};
    look::text(avatar.transform(), "Avatar_Initial", name.empty() ? "?" : name.substr(0, 1), 84, {0.5f, 0.5f}, {0, 0},
               {150, 150}, TextAnchor::MiddleCenter, true, {0.03f, 0.07f, 0.14f, 1});
    Text& nameText = look::text(card, "Character_Name", name, 52, {0.5f, 0}, {0, 92}, {420, 70},
                                TextAnchor::MiddleCenter, true);
    nameText.bestFit = true;
    nameText.minSize = 24;
    look::text(card, "Character_Role", "YOUR DRIVER", 20, {0.5f, 0}, {0, 48}, {420, 30}, TextAnchor::MiddleCenter, true,
               look::mutedText);

    Button& start = look::button(root, Controls::Start, "START", look::ButtonStyle::Primary, {0.5f, 0}, {0, 76}, {320, 76}, 32);
    look::text(root, "Start_Hint", "Enter  \xC2\xB7  gamepad A", 16, {0.5f, 0}, {0, 42}, {600, 24},
               TextAnchor::MiddleCenter, false, look::mutedText);

    GameObject& manager = GameObject::create("ChooseCharacterScreen");
    auto& screen = manager.addComponent<CharacterStartScreen>();
    screen.startButton = start;
    manager.addComponent<KeyShortcuts>().press({Key::Enter, Key::Space}, {GamepadButton::A}, start.gameObject());
}

}  // namespace

void registerChooseCharacterScene() {
    SceneDef def;
    def.build = buildChooseCharacter;
    def.minimumFrames = 30;  // the title's loading screen shows for half a second at least
    SceneManager::registerScene("ChooseCharacter", std::move(def));
}

}  // namespace content
