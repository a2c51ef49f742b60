// Character selection: browsing with its arrows, the form and the name prompt; the row with its
// stored default; the keyboard held by a text field.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "content/character_figure.h"
#include "menus/CharacterData.h"
#include "menus/ChooseCharacter.h"
#include "menus/ChooseCharacterSceneManager.h"
#include "menus/ChooseCharacterUiScript.h"
#include "menus/TypeYourNameScript.h"
#include "menus_fixture.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "services/StatisticsUtil.h"
#include "state/PlayerModel.h"

namespace {

using namespace engine;
using menus_test::MenusTest;

// Builds the data in memory under the short names the tests use. Nicknames and ages edited later
// are stored under this name.
std::shared_ptr<CharacterData> character(const std::string& name, const std::string& country, int age) {
    auto c = std::make_shared<CharacterData>();
    c->defaultName = name;
    c->defaultCounrty = country;
    c->defaultAge = age;
    return c;
}

class BrowseTest : public MenusTest {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        // The templates are what the figures are made from, so they have to be there before the
        // browsing screen shows its first model. Tests that reset the engine must register them
        // again.
        content::registerCharacterTemplates();
    }
    /// The browsing screen over `list`, woken and started.
    ChooseCharacterSceneManager& build(std::vector<std::shared_ptr<CharacterData>> list) {
        GameObject& ui = GameObject::create("Form");
        // The form is inactive until its three fields are set, so that it finds them when it
        // wakes.
        ui.setActive(false);
        auto& form = ui.addComponent<ChooseCharacterUiScript>();
        form.nameInput = UiFactory::inputField(ui.transform(), "Nickname_Input", "");
        form.ageInput = UiFactory::inputField(ui.transform(), "Age_Input", "");
        form.nationInput = UiFactory::inputField(ui.transform(), "Country_Input", "");
        ui.setActive(true);
        GameObject& spawn = GameObject::create("Spawn");
        spawn.transform().setPosition({1, 0, 2});
        GameObject& m = GameObject::create("Manager");
        auto& manager = m.addComponent<ChooseCharacterSceneManager>();
        // The list and the spawn point are set before the first frame, in which the manager starts
        // and shows the stored character. A test therefore has to store its character before
        // calling build().
        manager.characters = std::move(list);
        manager.characterSpawnPosition = spawn;
        frames(1);
        return manager;
    }
    // The order matters: the tests count on Lucia at index 1, Takashi at 2 and Viktor at 3.
    static std::vector<std::shared_ptr<CharacterData>> four() {
        return {character("Amara", "Kenya", 31), character("Lucia", "Argentina", 24), character("Takashi", "Japan", 27),
                character("Viktor", "Sweden", 35)};
    }
    static std::string shownModel(const ChooseCharacterSceneManager& m) {
        const GameObject* g = m.character.get();
        return g ? g->name() : "";
    }
    static std::string field(const Ref<InputField>& f) { return f.get() ? f->text() : "<none>"; }
};

TEST_F(BrowseTest, TheCharacterAssetsLoadAndTheStoredDefaultIsOneOfThem) {
    std::vector<std::string> names = content::characterNames();
    ASSERT_GE(names.size(), 4u);
    for (const std::string& n : names) {
        auto data = CharacterData::load(n);
        ASSERT_TRUE(data) << n;
        EXPECT_EQ(data->getDefaultName(), n);
        EXPECT_FALSE(data->defaultCounrty.empty()) << n;
        EXPECT_GT(data->defaultAge, 0) << n;
    }
    // A new player starts with this default, so it has to be the name of a character that really
    // exists.
    EXPECT_NE(std::find(names.begin(), names.end(), PlayerModel::defaultCharacter), names.end());
}

TEST_F(BrowseTest, ArrowsWrapAtBothEndsAndShowOneModelOnTheSpawnPoint) {
    struct Case {
        const char* stored;
        const char* arrow;
        const char* shown;
    };
    // On this screen the left arrow goes forward through the list and the right arrow goes back.
    // From index 3 the left arrow wraps to 0, and from 0 the right arrow wraps to 3.
    const Case cases[] = {
        {"Viktor", "LeftArrow", "Amara"},   // the last, next: the first
        {"Amara", "RightArrow", "Viktor"},  // the first, before: the last
        {"Lucia", "LeftArrow", "Takashi"},
        {"Lucia", "RightArrow", "Amara"},
    };
    for (const Case& c : cases) {
        // The reset removes the objects of the round before, which would otherwise be counted
        // among the figures below.
        Engine::reset();
        content::registerCharacterTemplates();
        PlayerModel::instance().setCharacter(c.stored);
        ChooseCharacterSceneManager& m = build(four());
        EXPECT_EQ(shownModel(m), c.stored);
        press(c.arrow);
        EXPECT_EQ(shownModel(m), c.shown) << c.stored << " " << c.arrow;
        EXPECT_EQ(field(ChooseCharacterUiScript::Instance()->nameInput), c.shown);
        ASSERT_TRUE(m.character.get());
        EXPECT_EQ(m.character->transform().position(), (Vec3{1, 0, 2}));
        int figures = 0;
        // Looks for all four names, so a previous model that was left in the scene would raise the
        // count to 2.
        for (const char* n : {"Amara", "Lucia", "Takashi", "Viktor"})
            if (GameObject::find(n)) ++figures;
        EXPECT_EQ(figures, 1) << "one model at a time";
    }
}

TEST_F(BrowseTest, AStoredCharacterNotInTheListShowsTheMiddleEntry) {
    for (const char* stored : {"Nobody", ""}) {
        Engine::reset();
        content::registerCharacterTemplates();
        PlayerModel::instance().setCharacter(stored);
        ChooseCharacterSceneManager& m = build(four());
        // The middle is half the list's size, here 4 / 2 = 2. An empty stored name is treated the
        // same as an unknown one.
        EXPECT_EQ(m.characterIndex, 2) << stored;
        EXPECT_EQ(shownModel(m), "Takashi") << stored;
        press("LeftArrow");
        EXPECT_EQ(shownModel(m), "Viktor");
    }
}

TEST_F(BrowseTest, AnEmptyListShowsNothingAndStartKeepsTheStoredCharacter) {
    PlayerModel::instance().setCharacter("Lucia");
    ChooseCharacterSceneManager& m = build({});
    EXPECT_FALSE(m.character.get());
    press("LeftArrow");
    press("RightArrow");
    EXPECT_FALSE(m.character.get());
    // With no character on show there is nothing to store, and the earlier choice must not be
    // overwritten with an empty name.
    m.confirmCharacter();
    EXPECT_EQ(PlayerModel::instance().Character(), "Lucia");
}

TEST_F(BrowseTest, TheFormsEditsAreStoredPerCharacter) {
    PlayerModel::instance().setCharacter("Amara");
    build(four());
    ChooseCharacterUiScript& form = *ChooseCharacterUiScript::Instance();
    form.nameInput->setText("Ace");
    // Setting the text alone does not store it; the end of the edit does. The test raises that
    // event directly in place of a typing player.
    form.nameInput->onEndEdit.invoke("Ace");
    form.ageInput->onEndEdit.invoke("40");
    form.nationInput->onEndEdit.invoke("Chile");
    EXPECT_EQ(PlayerModel::instance().PlayerName(), "Ace");
    press("LeftArrow");  // Lucia, untouched
    EXPECT_EQ(field(form.nameInput), "Lucia");
    EXPECT_EQ(field(form.ageInput), "24");
    EXPECT_EQ(field(form.nationInput), "Argentina");
    // The player's name follows the character on show, so turning to Lucia replaces "Ace" with her
    // default name.
    EXPECT_EQ(PlayerModel::instance().PlayerName(), "Lucia");
    press("RightArrow");  // Amara again, with the edits
    EXPECT_EQ(field(form.nameInput), "Ace");
    EXPECT_EQ(field(form.ageInput), "40");
    EXPECT_EQ(field(form.nationInput), "Chile");
    // The keys are the character's name and a suffix. The spelling "counrty" is part of the stored
    // key, and changing it would cut players off from the country they have saved.
    EXPECT_EQ(Prefs::getString("Amara_nickname", ""), "Ace");
    EXPECT_EQ(Prefs::getInt("Amara_age", 0), 40);
    EXPECT_EQ(Prefs::getString("Amara_counrty", ""), "Chile");
}

TEST_F(BrowseTest, AnAgeThatIsNoWholeNumberKeepsTheStoredAge) {
    PlayerModel::instance().setCharacter("Viktor");
    build(four());
    ChooseCharacterUiScript& form = *ChooseCharacterUiScript::Instance();
    // Covers no digits at all, a fraction, a minus sign, trailing text, a number too large for a
    // 32-bit int, and 1000, which is a whole number but above what is accepted.
    for (const char* bad : {"", "abc", "12.5", "-3", "4x", "99999999999", "1000"}) {
        // The field is given the bad text first, so the check below shows that it was really
        // written over with the stored age.
        form.ageInput->setText(bad);
        form.changeAge(bad);
        EXPECT_EQ(form.currentCharacter->age(), 35) << bad;
        EXPECT_EQ(field(form.ageInput), "35") << "the field shows the stored age again after '" << bad << "'";
    }
    // A leading plus sign is still a whole number and is accepted.
    form.changeAge("+52");
    EXPECT_EQ(form.currentCharacter->age(), 52);
}

TEST_F(BrowseTest, TheNamePromptSetsThePlayersNameAndTheCharactersNickname) {
    PlayerModel::instance().setCharacter("Takashi");
    build(four());
    GameObject& p = GameObject::create("Prompt");
    auto& prompt = p.addComponent<TypeYourNameScript>();
    prompt.nameInputField = UiFactory::inputField(p.transform(), "Name_Input", "");
    // The prompt closes the object set here, which is why the test expects it to be inactive after
    // the press.
    prompt.typeYourName = p;
    frames(1);
    prompt.nameInputField->setText("Zed");
    press("ContinueButton");
    EXPECT_EQ(PlayerModel::instance().PlayerName(), "Zed");
    EXPECT_EQ(field(ChooseCharacterUiScript::Instance()->nameInput), "Zed");
    // The data is loaded anew by name, so the nickname must have reached the stored preferences
    // and not just the object on the screen.
    EXPECT_EQ(CharacterData::load("Takashi")->nickname(), "Zed");
    EXPECT_TRUE(PlayerModel::instance().isNameSet());
    EXPECT_FALSE(p.activeSelf());
}

TEST_F(BrowseTest, SuggestionsNeverTheLastEntryAndAnEmptyListDoesNothing) {
    GameObject& p = GameObject::create("Prompt");
    auto& prompt = p.addComponent<TypeYourNameScript>();
    prompt.nameInputField = UiFactory::inputField(p.transform(), "Name_Input", "");
    prompt.typeYourName = p;
    frames(3);  // empty list: the empty field stays empty, frame after frame
    EXPECT_EQ(prompt.nameInputField->text(), "");
    // An index of -1 means that no suggestion has been picked yet.
    EXPECT_EQ(prompt.nameIndex, -1);

    // With a single name the rule against the last entry gives way, because there is nothing else
    // to offer.
    prompt.names = {"Only"};
    frames(1);
    EXPECT_EQ(prompt.nameInputField->text(), "Only") << "an empty field fills itself";

    prompt.names = {"A", "B", "C", "Last"};
    std::set<std::string> seen;
    // So many draws make it practically certain that each of the three allowed names turns up. The
    // exact comparison of the sets then also shows that "Last" was never picked.
    for (int i = 0; i < 200; ++i) {
        prompt.createNewName();
        seen.insert(prompt.nameInputField->text());
    }
    EXPECT_EQ(seen, (std::set<std::string>{"A", "B", "C"}));
}

TEST_F(BrowseTest, StartStoresTheShownCharacterOnce) {
    PlayerModel::instance().setCharacter("Amara");
    ChooseCharacterSceneManager& m = build(four());
    GameObject& b = GameObject::create("StartButton");
    auto& start = b.addComponent<Button>();
    ChooseCharacterUiScript::Instance()->startButton = start;
    press("LeftArrow");
    // Cleared after the arrow press, so the count below holds just what the two Start presses
    // record.
    Analytics::clearRecorded();
    press("Start");
    EXPECT_EQ(PlayerModel::instance().Character(), "Lucia");
    EXPECT_FALSE(start.interactable());
    // The next scene is already loading, so the second press must neither start another load nor
    // record the choice again.
    ASSERT_TRUE(m.asyncLoad);
    press("Start");
    int events = 0;
    // The comparison adds 1 for a match and 0 otherwise. The name goes through eventName() because
    // events are recorded in that form.
    for (const std::string& e : Analytics::recorded()) events += e == StatisticsUtil::eventName("Select_Character_Lucia");
    EXPECT_EQ(events, 1);
}

// ---- row -----------------------------------------------------------------------------------------------------

class RowTest : public MenusTest {
protected:
    ChooseCharacter& build(const std::vector<std::string>& names) {
        GameObject& rig = GameObject::create("Rig");
        // The row reads the stored choice when it wakes, so it stays inactive until the characters
        // and the glow are in place.
        rig.setActive(false);
        auto& row = rig.addComponent<ChooseCharacter>();
        for (std::size_t i = 0; i < names.size(); ++i) {
            GameObject& g = GameObject::create(names[i]);
            // The characters stand 1.5 m apart along z, so the index can be read from a position:
            // index 2 is at z 3.0.
            g.transform().setPosition({2, 0, 1.5f * static_cast<float>(i)});
            row.charArray.emplace_back(g);
        }
        GameObject& glow = GameObject::create("Glow");
        row.glowPanel = glow;
        rig.setActive(true);
        frames(1);
        return row;
    }
};

TEST_F(RowTest, NothingStoredStoresAndHighlightsTheMiddleOfTheRow) {
    ChooseCharacter& row = build({"A", "B", "C", "D"});
    EXPECT_EQ(Prefs::getString("character", ""), "C");
    EXPECT_EQ(row.glowPanel->transform().position(), (Vec3{2, 0, 3.0f}));
    // The rig moves to the chosen character as well as the glow. Both are there after the first
    // frame, whereas after an arrow press they glide.
    EXPECT_EQ(row.transform().position(), (Vec3{2, 0, 3.0f}));
}

TEST_F(RowTest, AStoredCharacterStaysAndOneNotInTheRowFallsBackToTheMiddle) {
    struct Case {
        const char* stored;
        const char* kept;
    };
    for (const Case& c : {Case{"A", "A"}, Case{"Nobody", "C"}}) {
        Engine::reset();
        // Written straight to the preferences before the row is built, as if left by an earlier
        // session.
        Prefs::setString("character", c.stored);
        build({"A", "B", "C", "D"});
        EXPECT_EQ(Prefs::getString("character", ""), c.kept) << c.stored;
    }
}

TEST_F(RowTest, TheArrowsSelectTheNeighbourAndStopAtTheEndsOfTheRow) {
    ChooseCharacter& row = build({"A", "B", "C", "D"});
    struct Step {
        const char* control;
        const char* chosen;
    };
    // The row starts on C, its middle. Here the right arrow goes up the list, the reverse of the
    // browsing screen, and at either end a further press keeps the choice instead of wrapping.
    const Step steps[] = {{"RightArrow", "D"}, {"RightArrow", "D"}, {"LeftArrow", "C"},
                          {"LeftArrow", "B"},  {"LeftArrow", "A"},  {"LeftArrow", "A"}};
    for (const Step& s : steps) {
        press(s.control);
        EXPECT_EQ(Prefs::getString("character", ""), s.chosen) << s.control;
    }
    // The glow and the camera glide to the chosen one (A, at z 0).
    frames(120);
    EXPECT_NEAR(row.glowPanel->transform().position().z, 0.0f, 1e-4f);
    EXPECT_NEAR(row.transform().position().z, 0.0f, 1e-4f);
}

// ---- keyboard ------------------------------------------------------------------------------------------------

class KeyboardTest : public MenusTest {};

TEST_F(KeyboardTest, ATextFieldHoldsTheKeyboardUntilItsKeysAreReleased) {
    Ui::install();
    GameObject& holder = GameObject::create("Holder");
    InputField& f = UiFactory::inputField(holder.transform(), "Field", "");
    frames(1);
    f.activate();
    frames(1);
    ASSERT_TRUE(Input::keyboardCaptured());
    Input::setKey(Key::W, true);
    // A real key press gives both a key that is down and a typed character. The test feeds both,
    // because the field must receive the character while the game does not see the key.
    Input::addTextInput("w");
    frames(1);
    EXPECT_FALSE(Input::getKey(Key::W));
    EXPECT_FALSE(Input::getKeyDown(Key::W));
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), 0.0f) << "typing w must not drive";
    EXPECT_EQ(f.text(), "w");
    // Enter ends the edit; neither Enter nor the still-held W reach the game.
    Input::setKey(Key::Enter, true);
    frames(1);
    EXPECT_FALSE(f.isFocused());
    EXPECT_FALSE(Input::getKeyDown(Key::Enter));
    frames(1);
    // The field no longer holds the keyboard, yet keys that went down during the edit stay silent
    // until they are released. Otherwise ending a name with Enter could also press a button.
    EXPECT_FALSE(Input::keyboardCaptured());
    EXPECT_FALSE(Input::getKey(Key::Enter));
    EXPECT_FALSE(Input::getKey(Key::W));
    // Both keys have to come up here, since the press that follows counts as new only after a
    // release.
    Input::setKey(Key::W, false);
    Input::setKey(Key::Enter, false);
    frames(1);
    Input::setKey(Key::W, true);
    frames(1);
    EXPECT_TRUE(Input::getKeyDown(Key::W)) << "a fresh press is heard again";
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), 1.0f);
    // The key is let go and the interface uninstalled, so that neither reaches into a later test.
    Input::setKey(Key::W, false);
    Ui::uninstall();
}

TEST_F(KeyboardTest, GoingStraightFromOneFieldToAnotherKeepsTheNewEdit) {
    GameObject& holder = GameObject::create("Holder");
    InputField& a = UiFactory::inputField(holder.transform(), "A", "");
    InputField& b = UiFactory::inputField(holder.transform(), "B", "");
    std::string ended;
    // Listens to the first field alone; each end of its edit adds one letter, so an edit that
    // ended twice would read "AA".
    a.onEndEdit.addListener([&](const std::string&) { ended += "A"; });
    frames(1);
    a.activate();
    b.activate();
    EXPECT_EQ(ended, "A");
    EXPECT_FALSE(a.isFocused());
    EXPECT_TRUE(b.isFocused());
    EXPECT_EQ(Ui::editingField(), &b);
    // Activating the second field ends the first one's edit. That end must not release the
    // keyboard or clear the editing field, which by now belong to the second.
    EXPECT_TRUE(Input::keyboardCaptured());
    b.deactivate();
    EXPECT_EQ(Ui::editingField(), nullptr);
}

TEST_F(KeyboardTest, DeleteHomeAndEndEditAtTheCaret) {
    GameObject& holder = GameObject::create("Holder");
    InputField& f = UiFactory::inputField(holder.transform(), "Field", "");
    frames(1);
    f.setText("abcd");
    f.activate();
    struct Step {
        Key key;
        const char* text;
        int caret;
    };
    // The caret stands between "a" and "b", so the first Delete removes the "b" behind it and
    // leaves the caret at 1.
    f.setCaretPosition(1);
    // From "acd", End moves the caret to 3, where Delete has nothing to remove. Home moves it to
    // 0, where Delete takes the "a" and Backspace then finds nothing in front of it.
    const Step steps[] = {
        {Key::Delete, "acd", 1}, {Key::End, "acd", 3}, {Key::Delete, "acd", 3},
        {Key::Home, "acd", 0},   {Key::Delete, "cd", 0}, {Key::Backspace, "cd", 0},
    };
    for (const Step& s : steps) {
        f.processKey(s.key);
        EXPECT_EQ(f.text(), s.text) << keyName(s.key);
        EXPECT_EQ(f.caretPosition(), s.caret) << keyName(s.key);
    }
    // The lower-case names must lead back to the same keys that the edit steps above use.
    EXPECT_EQ(keyFromName("delete"), Key::Delete);
    EXPECT_EQ(keyFromName("home"), Key::Home);
    EXPECT_EQ(keyFromName("end"), Key::End);
}

}  // namespace
