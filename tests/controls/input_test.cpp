// The registry of pressed controls, as the screens use it: one-shot and held readers, presses
// lost before anyone asked, a second finger, the selected-control rule, empty names, the
// pressed size, the drag area and the keyboard and gamepad shortcuts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/ClickableItem.h"
#include "controls/InputManager.h"
#include "controls/KeyShortcuts.h"
#include "controls/test.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "support/engine_fixture.h"

namespace {

using namespace engine;

/// A screen that asks for one name every frame, one-shot or held, and counts what it saw.
class NameReader : public Component {
public:
    std::string name;
    // False asks with the one-shot reader, which removes the press as it reports it; true asks
    // with the held reader, which leaves the press for the next frame and for others.
    bool held = false;
    int seen = 0;
    // Frame numbers and not just a count, so that a test can tell a gap between two sightings from
    // an unbroken run.
    std::vector<long long> framesSeen;
    void update() override {
        bool got = held ? InputManager::getTouchBool(name) : InputManager::getSingleTouchBool(name);
        if (!got) return;
        ++seen;
        framesSeen.push_back(Time::frameCount());
    }
};

// Fixture with a screen and canvas of the same size and helpers for controls and readers. Its
// members are public because the case lambdas reach control() and canvas through an InputTest
// reference, which a derived test class may not do with protected members.
class InputTest : public testing_support::EngineTest {
public:
    void SetUp() override {
        EngineTest::SetUp();
        Input::setScreenSize({1280, 720});
        canvas = &UiFactory::canvas("Canvas", {1280, 720});
    }

    /// A pressable control: a button with a ClickableItem, as the screens build them.
    ClickableItem& control(const std::string& name, Vec2 position = {}, Vec2 size = {200, 60}) {
        Button& b = UiFactory::button(canvas->transform(), name, name);
        b.rectTransform()->placeAt({0.5f, 0.5f}, position, size);
        return b.gameObject().addComponent<ClickableItem>();
    }
    // Readers ask in the order they were created, so the order of these calls in a test decides
    // who gets a one-shot press.
    NameReader& reader(const std::string& name, bool held = false) {
        auto& r = GameObject::create("Reader_" + name).addComponent<NameReader>();
        r.name = name;
        r.held = held;
        return r;
    }

    // Engine::reset() removes the canvas, so a test that resets has to make a new one and set this
    // again before it calls control().
    Canvas* canvas = nullptr;
};

TEST_F(InputTest, AOneShotPressIsSeenByExactlyOneReader) {
    ClickableItem& back = control("Back");
    NameReader& first = reader("Back");
    NameReader& second = reader("Back");
    frames(1);
    Pointer::press(back.gameObject(), 0, {640, 360});
    // The button stays down for three frames, yet the press counts once: the first reader takes
    // the record, and holding on does not make a new one.
    frames(3);
    Pointer::release(0);
    frames(2);
    EXPECT_EQ(first.seen + second.seen, 1);
    EXPECT_EQ(first.seen, 1) << "the reader that asks first gets the press";
    EXPECT_FALSE(InputManager::getTouchBool("Back"));
}

TEST_F(InputTest, APressLiftedBeforeAnyReaderAskedIsLost) {
    ClickableItem& start = control("Start");
    frames(1);
    Pointer::press(start.gameObject(), 0);
    Pointer::release(0);
    // Created after the lift with no frame in between, so it shows that a press is not kept for a
    // later reader: the lift removes what nobody has taken.
    NameReader& late = reader("Start");
    frames(2);
    EXPECT_EQ(late.seen, 0);
}

TEST_F(InputTest, AHeldPressIsSeenOnEveryFrameUntilLifted) {
    ClickableItem& slide = control("OrbitCameraSlide");
    slide.type = ClickableItem::Type::Holdable;
    NameReader& held = reader("OrbitCameraSlide", true);
    frames(1);
    Pointer::press(slide.gameObject(), 0);
    frames(5);
    EXPECT_EQ(held.seen, 5);
    ASSERT_NE(InputManager::getTouchData("OrbitCameraSlide"), nullptr);
    EXPECT_EQ(InputManager::getTouchData("OrbitCameraSlide")->type, ClickableItem::Type::Holdable);
    Pointer::release(0);
    frames(3);
    EXPECT_EQ(held.seen, 5);
    // Five sightings could also be spread over more frames; neighbouring frame numbers show that
    // none was skipped.
    for (std::size_t i = 1; i < held.framesSeen.size(); ++i) EXPECT_EQ(held.framesSeen[i], held.framesSeen[i - 1] + 1);
}

TEST_F(InputTest, ASecondFingerReplacesTheRecordAndOneLiftRemovesIt) {
    ClickableItem& gas = control("Start_Pursuit");
    Pointer::press(gas.gameObject(), 0, {100, 100});
    Pointer::press(gas.gameObject(), 1, {300, 120});
    ASSERT_EQ(InputManager::touches().size(), 1u);
    // There is one record for each name, so the second finger overwrites the first one's pointer
    // and press position instead of adding a record.
    const InputManager::ClickInfo* record = InputManager::getTouchData("Start_Pursuit");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->pointerId, 1);
    EXPECT_EQ(record->pressPosition.x, 300);
    // Finger 0 no longer owns the record, yet its lift removes it, because the lift goes by the
    // control's name and not by the pointer. Finger 1 is still down, and its later lift finds
    // nothing to remove.
    Pointer::release(0);
    EXPECT_FALSE(InputManager::getTouchBool("Start_Pursuit"));
    Pointer::release(1);
    EXPECT_TRUE(InputManager::touches().empty());
}

TEST_F(InputTest, OnlyAnInteractableSelectedControlRegisters) {
    struct Case {
        const char* name;
        std::function<GameObject&(InputTest&)> make;
        bool registers;
    };
    const std::vector<Case> cases = {
        {"interactable button", [](InputTest& t) -> GameObject& { return t.control("A").gameObject(); }, true},
        {"button made non-interactable",
         [](InputTest& t) -> GameObject& {
             ClickableItem& c = t.control("B");
             c.gameObject().getComponent<Button>()->setInteractable(false);
             return c.gameObject();
         },
         false},
        {"picture without a selectable",
         [](InputTest& t) -> GameObject& {
             Image& img = UiFactory::panel(t.canvas->transform(), "C", Color::white());
             img.gameObject().addComponent<ClickableItem>();
             return img.gameObject();
         },
         false},
        {"button under a locked group",
         [](InputTest& t) -> GameObject& {
             ClickableItem& c = t.control("D");
             // The group sits on the canvas, above the button: the button itself is still
             // interactable and is shut off by its parent.
             t.canvas->gameObject().addComponent<CanvasGroup>().interactable = false;
             return c.gameObject();
         },
         false},
    };
    for (const Case& c : cases) {
        // A locked group would shut off the controls of any case after it on the same canvas, and
        // presses could carry over, so each case gets a new canvas.
        Engine::reset();
        canvas = &UiFactory::canvas("Canvas", {1280, 720});
        GameObject& g = c.make(*this);
        Pointer::press(g, 0);
        EXPECT_EQ(InputManager::getTouchBool(g.name()), c.registers) << c.name;
        EXPECT_TRUE(g.getComponent<ClickableItem>()->pressed) << c.name << ": pressed is set all the same";
        Pointer::release(0);
        EXPECT_TRUE(InputManager::touches().empty()) << c.name;
    }
}

TEST_F(InputTest, ThePressIsKeyedByTheControlsOwnNameSoTheLiftLeavesNoPhantom) {
    ClickableItem& pause = control("Pause");
    GameObject& other = control("RestartButton").gameObject();
    // The event is built by hand and given straight to the control, so that its selected object
    // can be another control than the one pressed.
    PointerEventData e;
    e.pointerId = 0;
    e.selectedObject = other;  // a selection that is not this control
    pause.onPointerDown(e);
    EXPECT_TRUE(InputManager::getTouchBool("Pause"));
    EXPECT_FALSE(InputManager::getTouchBool("RestartButton"));
    EXPECT_EQ(InputManager::getTouchData("Pause")->gameObject.get(), &pause.gameObject());
    // Press and lift both use the control's own name, Pause. Had the press been filed under the
    // selected RestartButton, this lift would have left that record behind as a press that never
    // ends.
    pause.onPointerUp(e);
    EXPECT_TRUE(InputManager::touches().empty());
}

TEST_F(InputTest, TheRecordCarriesThePressAndTheTouchOfItsFingerOnly) {
    ClickableItem& c = control("Walk");
    c.type = ClickableItem::Type::Switchable;
    Touch finger;
    finger.fingerId = 3;
    finger.position = {410, 220};
    Touch otherFinger;
    otherFinger.fingerId = 0;
    otherFinger.position = {20, 20};
    // The finger looked for has id 3 and lies second in a list of two, so it has to be found by
    // its id and not by using the id as a place in the list.
    Input::setTouches({otherFinger, finger});
    frames(1);

    Pointer::press(c.gameObject(), 3, {410, 220});
    const InputManager::ClickInfo* record = InputManager::getTouchData("Walk");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->gameObjectName, "Walk");
    EXPECT_EQ(record->gameObject.get(), &c.gameObject());
    EXPECT_EQ(record->pointerId, 3);
    EXPECT_EQ(record->position.x, 410);
    EXPECT_EQ(record->pressPosition.y, 220);
    EXPECT_EQ(record->type, ClickableItem::Type::Switchable);
    EXPECT_EQ(record->touch.fingerId, 3);
    EXPECT_EQ(record->touch.position.x, 410);
    Pointer::release(3);

    // The mouse, and a finger id the touch list does not hold, get an empty touch record.
    for (int id : {Ui::mousePointerId, 7}) {
        Pointer::press(c.gameObject(), id, {5, 5});
        record = InputManager::getTouchData("Walk");
        ASSERT_NE(record, nullptr) << id;
        EXPECT_EQ(record->touch.fingerId, 0) << id;
        // otherFinger also has id 0, so the id alone would not tell an empty record from that
        // finger's; its x is 20, and the 0 here settles it.
        EXPECT_EQ(record->touch.position.x, 0) << id;
        Pointer::release(id);
    }
}

TEST_F(InputTest, EmptyNamesAreNeverRegisteredOrFound) {
    InputManager::registerTouch(std::string());
    // A default record has an empty object name, which is the key when the record is registered
    // without a separate name.
    InputManager::ClickInfo unnamed;
    InputManager::registerTouch(unnamed);
    InputManager::registerTouch(std::string(), unnamed);
    EXPECT_TRUE(InputManager::touches().empty());
    EXPECT_FALSE(InputManager::getSingleTouchBool(""));
    EXPECT_FALSE(InputManager::getTouchBool(""));
    EXPECT_EQ(InputManager::getTouchData(""), nullptr);
    EXPECT_FALSE(InputManager::getSingleTouchData("").has_value());

    ClickableItem& nameless = control("");
    Pointer::press(nameless.gameObject(), 0);
    EXPECT_TRUE(InputManager::touches().empty());
    Pointer::release(0);
}

TEST_F(InputTest, NamesRegisteredWithoutAFingerActLikePresses) {
    InputManager::registerTouch("Gyroscope");
    InputManager::ClickInfo info;
    info.gameObjectName = "Dashboard_customize";
    // The key and the object name in the record differ: the press is found as Technical, while the
    // name inside only travels with it.
    InputManager::registerTouch("Technical", info);
    EXPECT_TRUE(InputManager::getTouchBool("Gyroscope"));
    EXPECT_EQ(InputManager::getTouchData("Technical")->gameObjectName, "Dashboard_customize");
    // Returns the record in an optional and removes it from the registry, so its content can still
    // be read when the name is no longer known there.
    auto taken = InputManager::getSingleTouchData("Technical");
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->gameObjectName, "Dashboard_customize");
    EXPECT_FALSE(InputManager::getTouchBool("Technical"));
    EXPECT_TRUE(InputManager::getSingleTouchBool("Gyroscope"));
    EXPECT_FALSE(InputManager::getSingleTouchBool("Gyroscope"));
    EXPECT_FALSE(InputManager::unRegisterTouch("Gyroscope"));
}

TEST_F(InputTest, AHeldControlThatIsHiddenOrDestroyedLetsGoOfItsPress) {
    ClickableItem& hidden = control("Start_Pursuit");
    ClickableItem& destroyed = control("OrbitCameraSlide");
    Pointer::press(hidden.gameObject(), 0);
    Pointer::press(destroyed.gameObject(), 1);
    frames(1);
    hidden.gameObject().setActive(false);
    // Neither finger is lifted, so no lift event clears the two records; hiding and destroying
    // have to do it. The frame below lets the destruction take effect.
    destroyed.gameObject().destroy();
    frames(1);
    EXPECT_TRUE(InputManager::touches().empty());
    EXPECT_FALSE(hidden.pressed);
}

TEST_F(InputTest, ThePressedSizeAppliesToTheFirstChildOrElseTheControl) {
    // A button's first child is its label.
    ClickableItem& withChild = control("Big", {}, {200, 60});
    withChild.sizeChange = 0.9f;
    Image& bare = UiFactory::panel(canvas->transform(), "Bare", Color::white());
    bare.rectTransform()->placeAt({0.5f, 0.5f}, {0, 200}, {100, 50});
    bare.gameObject().addComponent<Button>();
    auto& bareItem = bare.gameObject().addComponent<ClickableItem>();
    bareItem.sizeChange = 1.2f;
    frames(1);

    RectTransform* label = withChild.transform().child(0)->gameObject().getComponent<RectTransform>();
    EXPECT_EQ(withChild.rectTransform.get(), label);
    Vec2 rest = withChild.normalSize;
    Pointer::press(withChild.gameObject(), 0);
    EXPECT_TRUE(withChild._active);
    EXPECT_NEAR(label->width(), rest.x * 0.9f, 1e-3);
    EXPECT_NEAR(label->height(), rest.y * 0.9f, 1e-3);
    Pointer::release(0);
    EXPECT_FALSE(withChild._active);
    EXPECT_NEAR(label->width(), rest.x, 1e-3);

    Pointer::press(bare.gameObject(), 0);
    // Bare has no child, so it changes itself: 100 by 50 times 1.2 is 120 by 60.
    EXPECT_NEAR(bare.rectTransform()->width(), 120, 1e-3);
    EXPECT_NEAR(bare.rectTransform()->height(), 60, 1e-3);
    Pointer::release(0);
    EXPECT_NEAR(bare.rectTransform()->width(), 100, 1e-3);
}

TEST_F(InputTest, TheDragAreaMeasuresFromThePressToItsPointer) {
    Button& b = UiFactory::button(canvas->transform(), "DragArea", "");
    auto& area = b.gameObject().addComponent<test>();
    frames(1);

    // The mouse.
    Input::setMousePosition({100, 100});
    Pointer::press(area.gameObject(), Ui::mousePointerId, {100, 100});
    Input::setMousePosition({160, 90});
    frames(1);
    EXPECT_EQ(test::PointerId(), Ui::mousePointerId);
    EXPECT_NEAR(test::TouchDist().x, 60, 1e-4);
    EXPECT_NEAR(test::TouchDist().y, -10, 1e-4);
    EXPECT_NEAR(InputManager::getTouchData("DragArea")->position.x, 160, 1e-4);
    EXPECT_NEAR(InputManager::getTouchData("DragArea")->pressPosition.x, 100, 1e-4) << "the press position stays";
    Pointer::release(Ui::mousePointerId);
    Input::setMousePosition({400, 400});
    frames(1);
    EXPECT_NEAR(test::TouchDist().x, 60, 1e-4) << "the last drag is kept after the lift";

    // A finger follows its own touch, not the mouse; when the finger has gone, the mouse.
    Touch finger;
    finger.fingerId = 2;
    finger.position = {500, 300};
    Input::setTouches({finger});
    frames(1);
    Pointer::press(area.gameObject(), 2, {500, 300});
    finger.position = {470, 330};
    // The touch list holds copies, so moving finger alone changes nothing; the list has to be set
    // again.
    Input::setTouches({finger});
    frames(1);
    EXPECT_EQ(test::PointerId(), 2);
    EXPECT_NEAR(test::TouchDist().x, -30, 1e-4);
    EXPECT_NEAR(test::TouchDist().y, 30, 1e-4);
    Input::setTouches({});
    Input::setMousePosition({400, 400});
    frames(1);
    // The press is still down but its finger is missing from the list. The mouse at 400 stands in,
    // measured from the finger's press at 500, giving -100.
    EXPECT_NEAR(test::TouchDist().x, 400 - 500, 1e-4);
    Pointer::release(2);

    Engine::reset();
    EXPECT_EQ(test::TouchDist().x, 0);
}

// ---- keyboard and gamepad -------------------------------------------------------------------------------------

TEST_F(InputTest, AShortcutPressesItsControlOnceForEveryScreenOrder) {
    // The reader may run before or after the shortcut in a frame. In both orders one key tap has
    // to be seen exactly once: not missed because it ended too early, nor counted again a frame
    // later.
    for (bool readerFirst : {true, false}) {
        Engine::reset();
        canvas = &UiFactory::canvas("Canvas", {1280, 720});
        ClickableItem& start = control("StartGame");
        int clicks = 0;
        start.gameObject().getComponent<Button>()->onClick.addListener([&clicks] { ++clicks; });
        NameReader* r = readerFirst ? &reader("StartGame") : nullptr;
        GameObject& keys = GameObject::create("Keys");
        keys.addComponent<KeyShortcuts>().press({Key::Enter}, {GamepadButton::A}, start.gameObject());
        if (!readerFirst) r = &reader("StartGame");
        frames(1);

        // A tap of one frame, as the runner's "key enter" gives it.
        Input::setKey(Key::Enter, true);
        frames(1);
        Input::setKey(Key::Enter, false);
        frames(2);
        EXPECT_EQ(r->seen, 1) << (readerFirst ? "reader first" : "shortcut first");
        EXPECT_EQ(clicks, 1);

        // The gamepad's A, held for a while: one press, held until let go.
        Input::setGamepad(true);
        Input::setGamepadButton(GamepadButton::A, true);
        frames(4);
        EXPECT_TRUE(start.pressed);
        Input::setGamepadButton(GamepadButton::A, false);
        frames(2);
        EXPECT_FALSE(start.pressed);
        // One from the key tap and one from the gamepad button; four frames of holding did not add
        // more.
        EXPECT_EQ(r->seen, 2);
        EXPECT_EQ(clicks, 2);
    }
}

TEST_F(InputTest, DrivePauseKeysRegisterPauseOnlyWhileTheHudIsUp) {
    GameObject& hud = GameObject::create("HUD");
    addDrivePauseKeys(hud);
    NameReader& menu = reader("Pause");
    frames(1);
    // The setter is passed in so that keys and gamepad buttons share one sequence: down for a
    // frame, up, then two frames for the release and the reader.
    auto tap = [&](auto set) {
        set(true);
        frames(1);
        set(false);
        frames(2);
    };
    tap([](bool d) { Input::setKey(Key::Escape, d); });
    EXPECT_EQ(menu.seen, 1);
    Input::setGamepad(true);
    tap([](bool d) { Input::setGamepadButton(GamepadButton::Back, d); });
    tap([](bool d) { Input::setGamepadButton(GamepadButton::Start, d); });
    EXPECT_EQ(menu.seen, 3);

    // The shortcuts hang on the HUD object, so with it inactive Escape has no effect and registers
    // nothing the menu could pick up later.
    hud.setActive(false);
    tap([](bool d) { Input::setKey(Key::Escape, d); });
    EXPECT_EQ(menu.seen, 3);
    EXPECT_TRUE(InputManager::touches().empty());
}

TEST_F(InputTest, ShortcutsWaitWhileTheirControlIsHidden) {
    ClickableItem& start = control("Start_Button");
    GameObject& keys = GameObject::create("Keys");
    keys.addComponent<KeyShortcuts>().press({Key::Enter}, {}, start.gameObject());
    NameReader& r = reader("Start_Button");
    // Only the target is hidden. The object with the shortcuts stays active, so it is the shortcut
    // itself that must hold back.
    start.gameObject().setActive(false);
    frames(1);
    Input::setKey(Key::Enter, true);
    frames(1);
    Input::setKey(Key::Enter, false);
    frames(2);
    EXPECT_EQ(r.seen, 0);
}

}  // namespace
