// The user interface without a window: layout, hit testing, pointer events and ids, the
// "selected control" rule, controls' value semantics, text-field editing, the joystick, focus
// navigation, rich text and the headless drawing into ImGui draw lists.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/ui/rich_text.h"
#include "engine/ui/ui_painter.h"
#include "platform/engine.h"
#include "platform/ui.h"

using namespace engine;

namespace {

/// What a control that registers presses by name does (the game's press registry): it
/// registers the selected control's name on pointer down, and unregisters its own name on up.
class PressRegistry : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    // Static, so one map is shared by all instances and outlives the objects of a test; SetUp has
    // to clear it by hand. A name registered twice keeps the later pointer id.
    static inline std::map<std::string, int> pressed;  ///< name -> pointer id
    // Copies of the events as they stood at the moment of each down, so a test can look at their
    // fields after the pointer has been released.
    static inline std::vector<PointerEventData> downs;
    void onPointerDown(PointerEventData& e) override {
        downs.push_back(e);
        // The event is already stored in downs at this point, so a test can tell a press that
        // arrived without a selected control (one more entry here, nothing in pressed) from a
        // press that did not arrive at all.
        if (!e.selectedObject) return;
        pressed[e.selectedObject->name()] = e.pointerId;
    }
    // Erases by the handler's own name, while the down registered the selected object's name. The
    // two cancel out when the selected control is the object this component sits on; erasing a
    // name that is not in the map does nothing.
    void onPointerUp(PointerEventData&) override { pressed.erase(gameObject().name()); }
};

/// Records every pointer event it receives.
class Recorder : public Component, public IPointerDownHandler, public IPointerUpHandler,
                 public IPointerClickHandler, public IDragHandler {
public:
    std::vector<std::string> log;
    // Copy of the latest event, overwritten by each call, so positions and deltas stay readable
    // after the dispatch is over.
    PointerEventData last;
    void onPointerDown(PointerEventData& e) override { note("down", e); }
    void onPointerUp(PointerEventData& e) override { note("up", e); }
    void onPointerClick(PointerEventData& e) override { note("click", e); }
    void onDrag(PointerEventData& e) override { note("drag", e); }

private:
    // Builds entries such as "down 0" or "click -1": the kind of event, a space, the pointer id.
    // The order of the entries is the order in which the handlers were called, which the tests
    // compare as a whole.
    void note(const char* what, PointerEventData& e) {
        log.push_back(std::string(what) + " " + std::to_string(e.pointerId));
        last = e;
    }
};

/// Accepts hits only while a flag is set (and counts the questions).
class FlagFilter : public Component, public ICanvasRaycastFilter {
public:
    bool accept = true;
    // Mutable because the filter is asked through a const method, yet each question has to be
    // counted.
    mutable int asked = 0;
    bool isRaycastLocationValid(Vec2, const Camera*) const override {
        ++asked;
        return accept;
    }
};

// Shared fixture: a freshly reset engine holding one screen-space canvas. Screen and canvas
// reference size are both 1280 x 720, so the scale factor is 1 and the sizes and positions in the
// tests can be read directly as screen pixels, with the origin at the bottom left and y pointing
// up.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset has to come before the canvas is made, and the static registries are emptied
        // here too, since a test would otherwise start with names and events from the one before.
        Engine::reset();
        PressRegistry::pressed.clear();
        PressRegistry::downs.clear();
        Input::setScreenSize({1280, 720});
        canvas = &UiFactory::canvas("Canvas", {1280, 720});
        root = &canvas->transform();
    }
    void TearDown() override {
        // Runs after each test, also after those that did not call Ui::install, so uninstalling
        // has to be harmless when nothing is installed.
        Ui::uninstall();
        Engine::reset();
    }

    // Makes a white panel under the given parent, or under the root canvas when parent is null.
    // The anchor passed to placeAt also acts as the pivot: anchor {0, 0} with position {100, 100}
    // and size {100, 100} covers 100 to 200 on both axes, while anchor {1, 1} measures from the
    // top right corners.
    Image& box(const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size, Transform* parent = nullptr) {
        Image& img = UiFactory::panel(parent ? *parent : *root, name, Color::white());
        img.rectTransform()->placeAt(anchor, pos, size);
        return img;
    }
    // Name of the topmost element hit at a screen point, or an empty string when nothing is hit,
    // which lets the tests compare both outcomes in the same way.
    static std::string hitName(Vec2 p) {
        GameObject* g = Ui::raycast(p);
        return g ? g->name() : "";
    }
    // Press and release at one point with no frame in between; the handlers run inside these two
    // calls, so results can be checked straight after.
    static void tap(int id, Vec2 p) {
        Ui::pointerDown(id, p);
        Ui::pointerUp(id, p);
    }
    // One engine step of a sixtieth of a second. Typed text, keys and gamepad buttons take effect
    // here, unlike pointer events, which act at once.
    static void frame() { Engine::frame(1.0f / 60.0f); }

    Canvas* canvas = nullptr;
    Transform* root = nullptr;
};

// ---- layout ---------------------------------------------------------------------------------------------

TEST_F(UiTest, RectTransformsPlaceElementsByAnchorsPivotAndSize) {
    struct Case {
        const char* what;
        // The size is added to the span between the anchors. With equal anchors the span is zero
        // and it is the plain size; with stretched anchors it is a difference, so -40 on a 1280
        // wide canvas gives 1240.
        Vec2 aMin, aMax, pivot, pos, size;
        Rect screen;
    };
    // The "top strip" row traced: the anchors span the full 1280, so the width is 1280 - 100 =
    // 1180 and x is 640 - 590 = 50. The pivot is the top edge, placed 10 below 720, so the strip
    // runs from 710 down 60 to y = 650.
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {590, 335, 100, 50}},
        {"top left corner", {0, 1}, {0, 1}, {0, 1}, {20, -30}, {200, 40}, {20, 650, 200, 40}},
        {"bottom right corner", {1, 0}, {1, 0}, {1, 0}, {-10, 10}, {50, 50}, {1220, 10, 50, 50}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, {20, 20, 1240, 680}},
        {"top strip", {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {-100, 60}, {50, 650, 1180, 60}},
        {"pivot off centre, offset", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 20}, {30, 40}, {650, 380, 30, 40}},
    };
    for (const Case& c : cases) {
        RectTransform& rt = UiFactory::element(*root, c.what);
        rt.place(c.aMin, c.aMax, c.pivot, c.pos, c.size);
        Rect r = rt.screenRect();
        EXPECT_NEAR(r.x, c.screen.x, 0.01f) << c.what;
        EXPECT_NEAR(r.y, c.screen.y, 0.01f) << c.what;
        EXPECT_NEAR(r.width, c.screen.width, 0.01f) << c.what;
        EXPECT_NEAR(r.height, c.screen.height, 0.01f) << c.what;
        // World positions under a screen-space canvas are screen pixels: the pivot's.
        Vec3 w = rt.transform().position();
        EXPECT_NEAR(w.x, c.screen.x + c.pivot.x * c.screen.width, 0.01f) << c.what;
        EXPECT_NEAR(w.y, c.screen.y + c.pivot.y * c.screen.height, 0.01f) << c.what;
    }
}

TEST_F(UiTest, CanvasScaleFactorFollowsTheScreen) {
    RectTransform& rt = UiFactory::element(*root, "Box", {0.5f, 0.5f}, {100, 0}, {100, 50});
    // Twice the reference on both axes gives scale 2. The box's offset of 100 grows with it, so
    // its centre lands at 1280 + 2 * 100 = 1480, while the canvas still reports its size in its
    // own units, 1280.
    Input::setScreenSize({2560, 1440});
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.0f);
    Rect r = rt.screenRect();
    EXPECT_NEAR(r.width, 200, 0.01f);
    EXPECT_NEAR(r.height, 100, 0.01f);
    EXPECT_NEAR(r.center().x, 1280 + 200, 0.01f);
    EXPECT_NEAR(canvas->size().x, 1280, 0.01f);

    // Half way between matching the width (scale 1) and the height (scale 2).
    Input::setScreenSize({1280, 1440});
    // The half way point is geometric: the square root of 1 * 2 is about 1.414, where a plain
    // average would give 1.5.
    EXPECT_NEAR(canvas->scaleFactor(), std::sqrt(2.0f), 1e-4f);
    // A factor set by hand replaces the one computed from the screen, so the 100 unit box becomes
    // 150 pixels wide.
    canvas->setScaleFactor(1.5f);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.5f);
    EXPECT_NEAR(rt.screenRect().width, 150, 0.01f);
}

TEST_F(UiTest, WritingTheLocalPositionMovesTheAnchoredPosition) {
    RectTransform& rt = UiFactory::element(*root, "Needle", {0, 0}, {40, 40}, {10, 10});
    // Layout is applied first so that the local position read on the next line already reflects
    // the anchored position. Adding {5, -3} to it must then come back as {40 + 5, 40 - 3} = {45,
    // 37}.
    rt.applyLayout();
    rt.transform().setLocalPosition(rt.transform().localPosition() + Vec3{5, -3, 0});
    EXPECT_EQ(rt.anchoredPosition(), (Vec2{45, 37}));
    EXPECT_NEAR(rt.screenRect().x, 45, 0.01f);
    rt.setAnchoredPosition({0, 0});
    EXPECT_NEAR(rt.screenRect().x, 0, 0.01f);
}

TEST_F(UiTest, LayoutGroupStacksChildrenAndFitsItsContent) {
    RectTransform& content = UiFactory::element(*root, "Content", {0.5f, 1}, {0, 0}, {100, 0});
    // With the pivot on the top edge the content grows downwards as it is fitted, so the first
    // item stays flush with the top of the screen at 720.
    content.setPivot({0.5f, 1});
    auto& lg = content.gameObject().addComponent<LayoutGroup>();
    lg.spacing = 10;
    lg.fitContent = true;
    for (int i = 0; i < 4; ++i) UiFactory::element(content.transform(), "Item" + std::to_string(i), {0.5f, 0.5f}, {}, {100, 75});
    // No frame runs in this test, so the layout pass has to be requested before any fitted size is
    // read, and again after the set of active children changes.
    Ui::layout();
    EXPECT_NEAR(content.height(), 4 * 75 + 3 * 10, 0.01f);
    Rect first = content.transform().child(0)->gameObject().getComponent<RectTransform>()->screenRect();
    Rect third = content.transform().child(2)->gameObject().getComponent<RectTransform>()->screenRect();
    EXPECT_NEAR(first.y + first.height, 720, 0.01f);
    // Between the bottom of the first item and the top of the third lie one item and two gaps: 75
    // + 2 * 10 = 95.
    EXPECT_NEAR(first.y - (third.y + third.height), 75 + 2 * 10, 0.01f);
    // An inactive child gives up its slot and its gap, leaving 3 * 75 + 2 * 10 = 245 instead of
    // 330.
    content.transform().child(1)->gameObject().setActive(false);
    Ui::layout();
    EXPECT_NEAR(content.height(), 3 * 75 + 2 * 10, 0.01f);
}

// ---- hit testing ----------------------------------------------------------------------------------------

TEST_F(UiTest, HitTestingFindsTheTopmostAcceptingElement) {
    Image& back = box("Back", {0.5f, 0.5f}, {0, 0}, {400, 400});
    Image& front = box("Front", {0.5f, 0.5f}, {0, 0}, {200, 200});
    // Centred at x = 690 and 40 wide, so it lies wholly under Front, which reaches to 740. It can
    // be hit only once Front stops taking hits.
    Image& child = box("Child", {0.5f, 0.5f}, {50, 0}, {40, 40}, &back.transform());
    (void)child;
    Vec2 centre{640, 360};
    EXPECT_EQ(hitName(centre), "Front");                     // later sibling is on top
    EXPECT_EQ(hitName({690, 360}), "Front");                 // over Back's child too: Front comes later
    // x = 790 is past Front's right edge at 740 but still inside Back, which ends at 840.
    EXPECT_EQ(hitName({640 + 150, 360}), "Back");
    EXPECT_EQ(hitName({10, 10}), "");

    // Three separate ways to take an element out of hit testing follow: the raycast flag, an
    // inactive object and a disabled component. Each is undone before the next, so each is tested
    // alone.
    front.raycastTarget = false;
    EXPECT_EQ(hitName({690, 360}), "Child");                 // child over its parent
    front.raycastTarget = true;
    front.gameObject().setActive(false);
    EXPECT_EQ(hitName(centre), "Back");
    front.gameObject().setActive(true);
    front.setEnabled(false);
    EXPECT_EQ(hitName(centre), "Back");
    front.setEnabled(true);

    // A canvas with a higher sorting order is hit first, whatever the creation order.
    Canvas& top = UiFactory::canvas("Top", {1280, 720}, 5);
    Image& over = UiFactory::panel(top.transform(), "Over", Color::white());
    over.rectTransform()->placeAt({0.5f, 0.5f}, {0, 0}, {10, 10});
    EXPECT_EQ(hitName(centre), "Over");
    // The order is read when the hit test is made: writing the field is enough, with no layout or
    // frame, to move the whole canvas behind the first one.
    top.sortingOrder = -5;
    EXPECT_EQ(hitName(centre), "Front");

    auto all = Ui::raycastAll({640, 360});
    // At the centre Front, Back and Over are all hit, with the topmost first. The assertion stops
    // the test before the list is indexed if it turns out shorter.
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[0]->name(), "Front");
    EXPECT_EQ(all[1]->name(), "Back");
}

TEST_F(UiTest, HitTestingFollowsRotationScaleMasksGroupsAndFilters) {
    Image& diamond = box("Diamond", {0.5f, 0.5f}, {0, 0}, {100, 100});
    // Turned by 45 degrees, the square reaches about 70.7 along the axes, so a point 65 above the
    // centre is inside. The point {45, 45} is about 63.6 away in a direction where the edge is
    // only 50 away, so it is outside.
    diamond.transform().setLocalEulerAngles({0, 0, 45});
    EXPECT_EQ(hitName({640, 360 + 65}), "Diamond");          // along the diagonal: inside
    EXPECT_EQ(hitName({640 + 45, 360 + 45}), "");            // corner of the unrotated box: outside
    // A zero scale cannot be inverted, so there is no way to map the point back into the panel's
    // own space; the hit test has to answer "no hit" in that case.
    diamond.transform().setLocalScale({0, 0, 1});
    EXPECT_EQ(hitName({640, 360}), "");                      // tweened to nothing: nothing to hit
    diamond.gameObject().setActive(false);

    Image& mask = box("Mask", {0, 0}, {100, 100}, {100, 100});
    mask.gameObject().addComponent<RectMask>();
    // With the mask's own image out of the hit test, an empty name at x = 220 can only mean that
    // Inside was clipped: the mask ends at 200 although Inside reaches to 240.
    mask.raycastTarget = false;
    box("Inside", {0.5f, 0.5f}, {40, 0}, {100, 20}, &mask.transform());  // x 140..240
    EXPECT_EQ(hitName({160, 150}), "Inside");
    EXPECT_EQ(hitName({220, 150}), "");                      // the part outside the mask

    Image& group = box("Group", {1, 1}, {-100, -100}, {100, 100});
    auto& cg = group.gameObject().addComponent<CanvasGroup>();
    box("Grouped", {0.5f, 0.5f}, {0, 0}, {20, 20}, &group.transform());
    EXPECT_EQ(hitName({1130, 570}), "Grouped");
    // The point lies on both Group and Grouped, so an empty name shows that the flag covers the
    // object carrying the group as well as its children.
    cg.blocksRaycasts = false;
    EXPECT_EQ(hitName({1130, 570}), "");

    Image& filtered = box("Filtered", {0, 1}, {100, -100}, {100, 100});
    auto& f = filtered.gameObject().addComponent<FlagFilter>();
    Image& leaf = box("Leaf", {0.5f, 0.5f}, {0, 0}, {20, 20}, &filtered.transform());
    (void)leaf;
    EXPECT_EQ(hitName({150, 570}), "Leaf");
    f.accept = false;                                         // a filter on a parent applies too
    EXPECT_EQ(hitName({150, 570}), "");
    // Guards the two checks above: it proves the filter was really consulted.
    EXPECT_GT(f.asked, 0);
}

// ---- pointer events -------------------------------------------------------------------------------------

TEST_F(UiTest, PointerEventsCarryIdsPositionsAndPressPositions) {
    Button& a = UiFactory::button(*root, "A_Button", "A");
    a.rectTransform()->placeAt({0.25f, 0.5f}, {}, {200, 100});
    Button& b = UiFactory::button(*root, "B_Button", "B");
    b.rectTransform()->placeAt({0.75f, 0.5f}, {}, {200, 100});
    auto& ra = a.gameObject().addComponent<Recorder>();
    auto& rb = b.gameObject().addComponent<Recorder>();
    int clicksA = 0, clicksB = 0;
    a.onClick.addListener([&] { ++clicksA; });
    b.onClick.addListener([&] { ++clicksB; });

    // Two fingers at once, and the mouse.
    Ui::pointerDown(0, {320, 360});
    // Presses are tracked by pointer id, so a second finger on another button leaves the first
    // press alone, and releasing finger 1 clicks B while A stays pressed.
    Ui::pointerDown(1, {960, 370});
    EXPECT_TRUE(a.isPressed());
    EXPECT_TRUE(b.isPressed());
    Ui::pointerMove(0, {330, 380});
    EXPECT_EQ(ra.last.position, (Vec2{330, 380}));
    EXPECT_EQ(ra.last.pressPosition, (Vec2{320, 360}));
    // The delta counts from the previous position of the same pointer, {330 - 320, 380 - 360},
    // while the press position stays where the finger first landed.
    EXPECT_EQ(ra.last.delta, (Vec2{10, 20}));
    Ui::pointerUp(1, {960, 370});
    EXPECT_EQ(clicksB, 1);
    EXPECT_EQ(clicksA, 0);
    EXPECT_TRUE(a.isPressed());
    Ui::pointerUp(0, {330, 380});
    EXPECT_EQ(clicksA, 1);
    // The up comes before the click, and a drag alone does not cancel the click: the finger moved
    // over 20 pixels but was released on the same button, with no scrolling list to claim the
    // drag.
    EXPECT_EQ(ra.log, (std::vector<std::string>{"down 0", "drag 0", "up 0", "click 0"}));
    EXPECT_EQ(rb.log, (std::vector<std::string>{"down 1", "up 1", "click 1"}));

    tap(Ui::mousePointerId, {300, 350});
    EXPECT_EQ(ra.log.back(), "click -1");

    // Released away from the button: no click; the press began on the UI all the same.
    Ui::pointerDown(3, {320, 360});
    EXPECT_TRUE(Ui::isPointerOverUi(3));
    Ui::pointerUp(3, {20, 20});
    // Two clicks come from finger 0 and the mouse tap; the press that ended at {20, 20} adds none.
    EXPECT_EQ(clicksA, 2);
    EXPECT_FALSE(Ui::isPointerOverUi(3));
    Ui::pointerDown(4, {10, 10});
    EXPECT_FALSE(Ui::isPointerOverUi(4));  // nothing there: the press is the world's
    Ui::pointerUp(4, {10, 10});
}

TEST_F(UiTest, OnlyInteractableControlsAreTheSelectedControlOfAPress) {
    // Presses register by the selected control's name (the press reaches the handler on the
    // button through its label, which is what the finger lands on).
    Button& pause = UiFactory::button(*root, "Pause", "II");
    pause.rectTransform()->placeAt({0.5f, 0.5f}, {}, {200, 100});
    pause.gameObject().addComponent<PressRegistry>();
    GameObject& label = pause.transform().find("Text")->gameObject();
    // Makes the label itself the thing that is hit, so the press has to travel up from the child
    // to the button. The event must then name the button, not the label, as the pressed object.
    label.getComponent<Text>()->raycastTarget = true;
    int clicks = 0;
    pause.onClick.addListener([&] { ++clicks; });

    Ui::pointerDown(0, {640, 360});
    ASSERT_EQ(PressRegistry::downs.size(), 1u);
    EXPECT_EQ(PressRegistry::downs[0].pointerPress.get(), &pause.gameObject());
    EXPECT_EQ(PressRegistry::pressed.count("Pause"), 1u);
    Ui::pointerUp(0, {640, 360});
    EXPECT_EQ(PressRegistry::pressed.count("Pause"), 0u);
    EXPECT_EQ(clicks, 1);

    // A named way to make the button unusable; calling set(true) applies it and set(false) takes
    // it back, so the loop below tests each lock by itself.
    struct Lock {
        const char* what;
        std::function<void(bool)> set;
    };
    CanvasGroup& group = pause.gameObject().addComponent<CanvasGroup>();
    const Lock locks[] = {
        {"button not interactable", [&](bool locked) { pause.setInteractable(!locked); }},
        {"canvas group not interactable", [&](bool locked) { group.interactable = !locked; }},
        {"button component disabled", [&](bool locked) { pause.setEnabled(!locked); }},
    };
    for (const Lock& l : locks) {
        l.set(true);
        PressRegistry::downs.clear();
        tap(0, {640, 360});
        // A locked button still receives the pointer down, so its handler runs once. What changes
        // is that the event carries no selected object, which leaves the registry empty and the
        // click count at 1.
        ASSERT_EQ(PressRegistry::downs.size(), 1u) << l.what;
        EXPECT_FALSE(PressRegistry::downs[0].selectedObject) << l.what;
        EXPECT_TRUE(PressRegistry::pressed.empty()) << l.what;
        EXPECT_EQ(clicks, 1) << l.what;
        l.set(false);
    }
    tap(0, {640, 360});
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiTest, ClickListenersRunOncePerClickAndByCode) {
    Button& b = UiFactory::button(*root, "Pay", "Pay");
    b.rectTransform()->placeAt({0.5f, 0.5f}, {}, {200, 100});
    std::vector<std::string> ran;
    b.onClick.addPersistentListener([&] { ran.push_back("scene"); });
    b.onClick.addListener([&] { ran.push_back("runtime"); });
    tap(0, {640, 360});
    EXPECT_EQ(ran, (std::vector<std::string>{"scene", "runtime"}));

    // Clicking by code runs the same listeners, scene-set ones included, even when the
    // button does not react to touches.
    ran.clear();
    b.setInteractable(false);
    b.onClick.invoke();
    EXPECT_EQ(ran, (std::vector<std::string>{"scene", "runtime"}));

    // Removing all listeners keeps the scene's binding.
    ran.clear();
    b.onClick.removeAllListeners();
    b.onClick.invoke();
    EXPECT_EQ(ran, (std::vector<std::string>{"scene"}));

    // A listener owned by an object goes with it.
    GameObject& owner = GameObject::create("Owner");
    auto& probe = owner.addComponent<Recorder>();
    b.onClick.addListener(probe, [&] { ran.push_back("owned"); });
    owner.destroy();
    // A frame passes between the destroy and the next invoke, so the test does not demand that the
    // listener be gone at the very moment destroy() returns.
    frame();
    ran.clear();
    b.onClick.invoke();
    EXPECT_EQ(ran, (std::vector<std::string>{"scene"}));
}

TEST_F(UiTest, ADragThatScrollsAListClicksNothing) {
    ScrollRect& sr = UiFactory::scrollView(*root, "List");
    sr.rectTransform()->placeAt({0.5f, 0.5f}, {}, {300, 300});
    // Without inertia the content moves with the pointer alone, so the distance can be compared
    // exactly.
    sr.inertia = false;
    Transform& content = sr.content->transform();
    std::vector<Button*> rows;
    // Eight rows of 75 need at least 600 units in a view 300 high, so the list has something to
    // scroll.
    for (int i = 0; i < 8; ++i) {
        Button& row = UiFactory::button(content, "Row" + std::to_string(i), "Row");
        row.rectTransform()->setSizeDelta({0, 75});
        rows.push_back(&row);
    }
    int clicks = 0;
    rows[0]->onClick.addListener([&] { ++clicks; });
    // The rows get their places from the layout pass; the row's centre read next would otherwise
    // not yet be valid.
    Ui::layout();
    Vec2 p = rows[0]->rectTransform()->screenRect().center();

    // A small wobble still clicks.
    Ui::pointerDown(0, p);
    Ui::pointerMove(0, p + Vec2{0, 3});
    Ui::pointerUp(0, p + Vec2{0, 3});
    EXPECT_EQ(clicks, 1);

    // A real drag moves the content and clicks nothing, even though it ends on the row.
    float before = sr.content->anchoredPosition().y;
    Ui::pointerDown(0, p);
    // Ten moves of 8 pixels make 80, and at scale 1 the content has to follow by the same 80: the
    // distance covered before the drag is recognised must not be lost.
    for (int i = 1; i <= 10; ++i) Ui::pointerMove(0, p + Vec2{0, float(i) * 8});
    EXPECT_NEAR(sr.content->anchoredPosition().y - before, 80, 0.5f);
    // Brings the finger back over the row before releasing. Its position alone would now allow a
    // click, so the missing click shows that the drag itself ruled it out.
    Ui::pointerMove(0, p);
    Ui::pointerUp(0, p);
    EXPECT_EQ(clicks, 1);
    EXPECT_GT(sr.normalizedPosition().y, 0.0f);
    EXPECT_LE(sr.normalizedPosition().y, 1.0f);

    // Clamped lists never show past their ends, whatever the drag or the wheel.
    sr.movementType = ScrollRect::MovementType::Clamped;
    // A normalised y of 1 is the top of the list and 0 the bottom. A positive wheel step at the
    // top changes nothing, and a step of -100 goes far past the bottom and stops at 0.
    sr.setNormalizedPosition({0, 1});
    Ui::scroll(p, {0, 5});
    EXPECT_NEAR(sr.normalizedPosition().y, 1.0f, 1e-3f);
    Ui::scroll(p, {0, -100});
    EXPECT_NEAR(sr.normalizedPosition().y, 0.0f, 1e-3f);
}

// ---- sliders and toggles ----------------------------------------------------------------------------------

TEST_F(UiTest, SliderClampsRoundsAndNotifiesOnlyOnChange) {
    Slider& s = UiFactory::slider(*root, "Slider", 0, 1, 0);
    std::vector<float> seen;
    s.onValueChanged.addListener([&](float v) { seen.push_back(v); });
    // One action on the slider, the value expected afterwards and whether it sends exactly one
    // notification. The steps share one slider and each starts from the value the previous one
    // left, so inserting or reordering a step changes what the later ones should expect.
    struct Step {
        const char* what;
        std::function<void()> act;
        float value;
        bool notifies;
    };
    // The later steps traced: the minimum pulls 0.5 up to 0.75, whole numbers round that to 1, and
    // 1.5 gives 2. Then 2.5 also gives 2, so nobody is told; 3.5 rounds to 4 and is clamped to 3;
    // a third of the range 0 to 3 is 1.
    const Step steps[] = {
        {"inside the range", [&] { s.setValue(0.25f); }, 0.25f, true},
        {"the same value again", [&] { s.setValue(0.25f); }, 0.25f, false},
        {"above the maximum", [&] { s.setValue(7); }, 1.0f, true},
        {"above the maximum again", [&] { s.setValue(9); }, 1.0f, false},
        {"below the minimum", [&] { s.setValue(-3); }, 0.0f, true},
        {"not a number", [&] { s.setValue(std::nanf("")); }, 0.0f, false},
        {"without notification", [&] { s.setValueWithoutNotify(0.5f); }, 0.5f, false},
        {"a wider range keeps the value", [&] { s.setMaxValue(2); }, 0.5f, false},
        {"a minimum above the value pulls it up", [&] { s.setMinValue(0.75f); }, 0.75f, true},
        {"whole-number mode rounds the value", [&] { s.setMinValue(0); s.setWholeNumbers(true); }, 1.0f, true},
        {"1.5 rounds half to even: 2", [&] { s.setValue(1.5f); }, 2.0f, true},
        {"2.5 rounds to 2", [&] { s.setMaxValue(3); s.setValue(2.5f); }, 2.0f, false},
        {"3.5 would round to 4 but clamps", [&] { s.setValue(3.5f); }, 3.0f, true},
        {"normalised position", [&] { s.setNormalizedValue(1.0f / 3.0f); }, 1.0f, true},
    };
    for (const Step& st : steps) {
        size_t before = seen.size();
        st.act();
        EXPECT_FLOAT_EQ(s.value(), st.value) << st.what;
        if (st.notifies) {
            ASSERT_EQ(seen.size(), before + 1) << st.what;
            EXPECT_FLOAT_EQ(seen.back(), st.value) << st.what;
        } else {
            EXPECT_EQ(seen.size(), before) << st.what;
        }
    }
    EXPECT_FLOAT_EQ(s.normalizedValue(), 1.0f / 3.0f);
    s.onValueChanged.removeAllListeners();
    s.setValue(0);
    // Eight of the steps above notify. Setting 0 after the listeners are removed must not add a
    // ninth entry.
    EXPECT_EQ(seen.size(), 8u);
}

TEST_F(UiTest, SliderFollowsThePointerAndTheFocusedGamepad) {
    Slider& s = UiFactory::slider(*root, "Balance", 0, 2, 1);
    s.setWholeNumbers(true);
    s.rectTransform()->placeAt({0.5f, 0.5f}, {}, {328, 36});  // travel 300 px (handle 28)
    std::vector<float> seen;
    s.onValueChanged.addListener([&](float v) { seen.push_back(v); });
    Rect r = s.rectTransform()->screenRect();
    float y = r.center().y;
    // The handle's centre can travel from 14 pixels inside the left edge, half the handle, over
    // 300 pixels. 10 of 300 on a range of 0 to 2 is about 0.07 and rounds to 0; 160 gives about
    // 1.07 and 170 about 1.13, which both round to 1.
    Ui::pointerDown(0, {r.x + 14 + 10, y});     // near the left end: 0
    EXPECT_FLOAT_EQ(s.value(), 0);
    Ui::pointerMove(0, {r.x + 14 + 160, y});    // past the middle: 1
    EXPECT_FLOAT_EQ(s.value(), 1);
    Ui::pointerMove(0, {r.x + 14 + 170, y});    // still 1: nothing new to tell
    Ui::pointerMove(0, {r.x + 900, y});         // beyond the end: clamped at 2
    Ui::pointerUp(0, {r.x + 900, y});
    EXPECT_EQ(seen, (std::vector<float>{0, 1, 2}));
    // The handle sits at the value.
    EXPECT_NEAR(s.handleRect->screenRect().center().x, r.x + 14 + 300, 0.5f);

    // Pointer calls worked without this; it is needed from here on because the gamepad is read
    // during a frame.
    Ui::install();
    Ui::setFocused(&s);
    Input::setGamepad(true);
    // The button is held for one frame and released for another, which makes one press and
    // therefore one whole step, from 2 down to 1.
    Input::setGamepadButton(GamepadButton::DPadLeft, true);
    frame();
    Input::setGamepadButton(GamepadButton::DPadLeft, false);
    frame();
    EXPECT_FLOAT_EQ(s.value(), 1);
    s.setInteractable(false);
    // Losing interactability drops the focus at once, without a frame. The press that follows,
    // near the left end, would set 0 if the slider still listened.
    EXPECT_EQ(Ui::focused(), nullptr);
    Ui::pointerDown(0, {r.x + 20, y});
    Ui::pointerUp(0, {r.x + 20, y});
    EXPECT_FLOAT_EQ(s.value(), 1);
}

TEST_F(UiTest, ToggleFlipsOnClickAndKeepsItsGroupToOne) {
    Toggle& a = UiFactory::toggle(*root, "SoundToggle", "Sound off", false);
    a.rectTransform()->placeAt({0.5f, 0.5f}, {0, 100}, {240, 40});
    std::vector<bool> seen;
    a.onValueChanged.addListener([&](bool v) { seen.push_back(v); });
    Vec2 pa = a.rectTransform()->screenRect().center();
    EXPECT_FALSE(a.graphic->enabled());
    tap(0, pa);
    EXPECT_TRUE(a.isOn());
    EXPECT_TRUE(a.graphic->enabled());
    a.setIsOn(true);                 // unchanged: no notification
    // Switches off silently so that the next tap switches on again. The list then holds exactly
    // two entries, one per tap, which proves that neither of the two calls in between notified.
    a.setIsOnWithoutNotify(false);
    tap(0, pa);
    EXPECT_EQ(seen, (std::vector<bool>{true, true}));
    a.setInteractable(false);
    tap(0, pa);
    EXPECT_TRUE(a.isOn());
    a.setInteractable(true);

    // In a group that allows no switch-off, one toggle is always on.
    GameObject& gobj = GameObject::create("Group");
    auto& group = gobj.addComponent<ToggleGroup>();
    Toggle& b = UiFactory::toggle(*root, "B", "B", false);
    b.rectTransform()->placeAt({0.5f, 0.5f}, {0, -100}, {240, 40});
    a.setGroup(&group);
    b.setGroup(&group);
    // Toggle A was on when it joined. Turning B on forces A off, and a second tap on B leaves it
    // on, because switching it off would leave the group with none.
    tap(0, b.rectTransform()->screenRect().center());
    EXPECT_TRUE(b.isOn());
    EXPECT_FALSE(a.isOn());
    tap(0, b.rectTransform()->screenRect().center());
    EXPECT_TRUE(b.isOn());
    group.allowSwitchOff = true;
    tap(0, b.rectTransform()->screenRect().center());
    EXPECT_FALSE(group.anyTogglesOn());
}

// ---- text fields ----------------------------------------------------------------------------------------------

class InputFieldTest : public UiTest {
protected:
    void SetUp() override {
        // The base version is not called automatically by an override, and it must come first: it
        // builds the root that the field is placed under.
        UiTest::SetUp();
        Ui::install();
        field = &UiFactory::inputField(*root, "Prompt", "Your name");
        field->rectTransform()->placeAt({0.5f, 0.5f}, {}, {300, 48});
        // The listeners write into lists owned by the fixture; TearDown resets the engine before
        // those lists are destroyed.
        field->onValueChanged.addListener([this](const std::string& t) { changes.push_back(t); });
        field->onEndEdit.addListener([this](const std::string& t) { ends.push_back(t); });
        frame();
    }
    void click() { tap(0, field->rectTransform()->screenRect().center()); }
    // The whole string is queued and taken in by a single frame, so one call counts as one change:
    // typing "Zoë" adds one entry to changes, not three.
    static void type(const std::string& s) {
        Input::addTextInput(s);
        frame();
    }
    // The press and the release each get a frame. Without the release the key would stay down and
    // a later call with the same key would not be a new press.
    static void key(Key k) {
        Input::setKey(k, true);
        frame();
        Input::setKey(k, false);
        frame();
    }
    bool placeholderShown() const { return field->placeholder->enabled(); }

    InputField* field = nullptr;
    std::vector<std::string> changes, ends;
};

TEST_F(InputFieldTest, EditsAtTheCaretAndEndsOnEnter) {
    EXPECT_TRUE(placeholderShown());
    click();
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(Ui::editingField(), field);
    // Still empty, but being edited is enough to hide the hint.
    EXPECT_FALSE(placeholderShown());
    type("Zoë");
    EXPECT_EQ(field->text(), "Zoë");
    EXPECT_EQ(field->textComponent->text(), "Zoë");
    key(Key::Backspace);                    // removes the whole two-byte letter
    EXPECT_EQ(field->text(), "Zo");
    // The caret moves from 2 to 1, between "Z" and "o"; the inserted "r" makes "Zro" and pushes
    // the caret back to 2. Positions count letters, not bytes.
    key(Key::Left);
    type("r");
    EXPECT_EQ(field->text(), "Zro");
    EXPECT_EQ(field->caretPosition(), 2);
    type("\n\t");                           // one line: control characters are dropped
    EXPECT_EQ(field->text(), "Zro");
    EXPECT_TRUE(ends.empty());
    std::vector<std::string> submits;
    field->onSubmit.addListener([&](const std::string& t) { submits.push_back(t); });
    key(Key::Enter);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(submits, (std::vector<std::string>{"Zro"}));
    EXPECT_EQ(ends, (std::vector<std::string>{"Zro"}));
    // The dropped control characters left the text as it was, so they add no entry here, and
    // neither does ending the edit.
    EXPECT_EQ(changes, (std::vector<std::string>{"Zoë", "Zo", "Zro"}));
    type("x");                              // not editing: typing goes nowhere
    EXPECT_EQ(field->text(), "Zro");
}

TEST_F(InputFieldTest, DeleteHomeAndEndEditAroundTheCaret) {
    click();
    type("kart");
    key(Key::Home);
    key(Key::Delete);                       // the letter after the caret goes
    EXPECT_EQ(field->text(), "art");
    EXPECT_EQ(field->caretPosition(), 0);
    key(Key::End);
    key(Key::Delete);                       // nothing after the end
    EXPECT_EQ(field->text(), "art");
    type("s");
    EXPECT_EQ(field->text(), "arts");
}

/// What the game reads of the keyboard, frame by frame.
class KeyReader : public Component {
public:
    // The counters add up over the frames of the whole test, so input that leaks to the game for a
    // single frame is still visible at the end.
    int wHeld = 0, escapeDowns = 0, anyDowns = 0;
    float mostThrottle = 0;
    void update() override {
        if (Input::getKey(Key::W)) ++wHeld;
        if (Input::getKeyDown(Key::Escape)) ++escapeDowns;
        if (Input::anyKeyDown()) ++anyDowns;
        // Keeps the highest value seen instead of the latest, since an axis that was raised for
        // one frame would be back at zero by the time the test looks.
        mostThrottle = std::max(mostThrottle, Input::getAxis("Vertical"));
    }
};

TEST_F(InputFieldTest, TypingInAFieldNeverDrives) {
    auto& game = GameObject::create("Game").addComponent<KeyReader>();
    click();
    // "w" typed: its key is down for some frames, its letter goes into the field.
    Input::setKey(Key::W, true);
    type("w");
    EXPECT_TRUE(Input::keyboardCaptured());
    frame();
    Input::setKey(Key::W, false);
    key(Key::Escape);                       // ends the editing; the pause never hears it
    // Escape puts back the text from before the edit, which was empty, so the typed letter is
    // gone. The escape count checks that the very frame that ends the edit still hides the key
    // from the game.
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(Ui::editingField(), nullptr);
    EXPECT_EQ(game.wHeld, 0);
    EXPECT_EQ(game.escapeDowns, 0);
    EXPECT_EQ(game.anyDowns, 0);
    EXPECT_EQ(game.mostThrottle, 0.0f);
    EXPECT_FALSE(Input::keyboardCaptured());

    // Out of the field the same keys drive and pause again.
    Input::setKey(Key::W, true);
    frame();
    Input::setKey(Key::W, false);
    key(Key::Escape);
    EXPECT_EQ(game.wHeld, 1);
    EXPECT_EQ(game.escapeDowns, 1);
    EXPECT_EQ(game.mostThrottle, 1.0f);
}

TEST_F(InputFieldTest, EscapeRestoresAndAPressElsewhereEndsTheEdit) {
    field->setText("Ann");
    EXPECT_TRUE(ends.empty());              // setting the text is not an end of editing
    EXPECT_FALSE(placeholderShown());
    click();
    type("e");
    key(Key::Escape);
    EXPECT_EQ(field->text(), "Ann");
    // Cancelling is reported as an end of editing too, with the restored text and not the
    // abandoned "Anne".
    EXPECT_EQ(ends, (std::vector<std::string>{"Ann"}));

    click();
    type("ie");
    // The press alone is expected to finish the edit, and unlike Escape it keeps what was typed.
    Ui::pointerDown(0, {5, 5});             // anywhere else, even on nothing
    Ui::pointerUp(0, {5, 5});
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ends.back(), "Annie");

    click();
    field->gameObject().setActive(false);   // a hidden field stops editing
    EXPECT_EQ(Ui::editingField(), nullptr);
    // Three ends in all: Escape, the press elsewhere and the hidden field. The last one is
    // reported as well, although no frame ran.
    EXPECT_EQ(ends.size(), 3u);
}

TEST_F(InputFieldTest, LimitsAndContentTypesFilterTyping) {
    struct Case {
        InputField::ContentType type;
        // Longest text accepted, counted in letters; 0 means no limit.
        int limit;
        const char* typed;
        const char* result;
    };
    // A minus is taken as the first character only, so "-12a3-4" loses its letter and its second
    // minus. A decimal number keeps its first point and drops later ones, so "3.1.4x" becomes
    // "3.14".
    const Case cases[] = {
        {InputField::ContentType::Standard, 5, "abcdefgh", "abcde"},
        {InputField::ContentType::IntegerNumber, 0, "-12a3-4", "-1234"},
        {InputField::ContentType::DecimalNumber, 0, "3.1.4x", "3.14"},
        {InputField::ContentType::Alphanumeric, 0, "a b_c9!", "abc9"},
        {InputField::ContentType::Password, 0, "pw", "pw"},
    };
    for (const Case& c : cases) {
        field->setText("");
        field->contentType = c.type;
        field->characterLimit = c.limit;
        click();
        type(c.typed);
        EXPECT_EQ(field->text(), c.result) << c.typed;
        // Ends the edit so that the click of the next case starts a new one with its own type and
        // limit.
        key(Key::Enter);
    }
    // Relies on the password case being the last of the table: the field still holds "pw", while
    // the visible text shows one star per letter.
    EXPECT_EQ(field->textComponent->text(), "**");
    // Text set by code is cut to the limit too.
    field->contentType = InputField::ContentType::Standard;
    field->characterLimit = 3;
    // Each of these letters takes two bytes in UTF-8. Keeping three of them shows that the limit
    // counts letters and does not cut one in half.
    field->setText("éééé");
    EXPECT_EQ(field->text(), "ééé");
}

// ---- joystick and gamepad ---------------------------------------------------------------------------------------

TEST_F(UiTest, JoystickFeedsTheMovementAxesAndItsClassWideListeners) {
    Joystick& j = UiFactory::joystick(*root, "Joystick", 200);
    j.rectTransform()->placeAt({0, 0}, {50, 50}, {200, 200});
    int downs = 0, ups = 0;
    // These lists belong to the class, not to this joystick, and the listeners capture local
    // variables of the test, so they must not be called after it ends; the reset at the end
    // empties them.
    Joystick::pointerDownListeners().addListener([&] { ++downs; });
    Joystick::pointerUpListeners().addListener([&] { ++ups; });
    Vec2 c = j.rectTransform()->screenRect().center();
    // Half the stick's width of 200 times the share of it that the handle may use: the distance at
    // which an axis reaches full deflection.
    float travel = 100 * j.handleRange;

    Ui::pointerDown(0, c + Vec2{2, 0});     // inside the dead zone
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 0);
    Ui::pointerMove(0, c + Vec2{travel * 3, 0});
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 1);
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), 0);
    EXPECT_NEAR(j.handle->screenRect().center().x - c.x, travel, 0.5f);  // handle stays on its ring
    // A push of 0.55 reads as about 0.5, not 0.55, because the range left outside the dead zone is
    // stretched back to 0..1. A dead zone of a tenth fits: (0.55 - 0.1) / (1 - 0.1) = 0.5.
    Ui::pointerMove(0, c + Vec2{0, -travel * 0.55f});
    EXPECT_NEAR(Input::getAxis("Vertical"), -0.5f, 0.01f);
    // A second finger does not take the stick over.
    Ui::pointerDown(1, c + Vec2{travel, 0});
    EXPECT_NEAR(Input::getAxis("Vertical"), -0.5f, 0.01f);
    Ui::pointerUp(1, c);
    Ui::pointerUp(0, c);
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), 0);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);

    Ui::pointerDown(0, c + Vec2{travel, 0});
    j.gameObject().setActive(false);        // hidden while held: the axes let go
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 0);
    Joystick::pointerDownListeners().removeAllListeners();
    j.gameObject().setActive(true);
    // Ends the press that was held while the stick was hidden, so the next down with the same id
    // begins a new one. With the listeners removed that down is not counted, and downs stays at 2.
    Ui::pointerUp(0, c);
    Ui::pointerDown(0, c);
    EXPECT_EQ(downs, 2);
    Engine::reset();
    EXPECT_EQ(Joystick::pointerUpListeners().listenerCount(), 0);
}

TEST_F(UiTest, GamepadMovesTheFocusAndPressesTheFocusedButton) {
    Ui::install();
    Button& left = UiFactory::button(*root, "Garage_Button", "Garage");
    left.rectTransform()->placeAt({0.3f, 0.5f}, {}, {200, 80});
    Button& right = UiFactory::button(*root, "Start_Button", "Start");
    right.rectTransform()->placeAt({0.7f, 0.5f}, {}, {200, 80});
    Button& below = UiFactory::button(*root, "Back_Button", "Back");
    below.rectTransform()->placeAt({0.3f, 0.2f}, {}, {200, 80});
    left.gameObject().addComponent<PressRegistry>();
    right.gameObject().addComponent<PressRegistry>();
    int starts = 0;
    right.onClick.addListener([&] { ++starts; });
    Input::setGamepad(true);
    // Sets the button and runs a frame at once, since a change of a gamepad button is noticed
    // during a frame. Each press needs a matching call with false before the same button can be
    // pressed again.
    auto pad = [](GamepadButton b, bool down) {
        Input::setGamepadButton(b, down);
        frame();
    };

    pad(GamepadButton::DPadRight, true);    // nothing focused: the first control in reading order
    pad(GamepadButton::DPadRight, false);
    EXPECT_EQ(Ui::focused(), &left);
    pad(GamepadButton::DPadRight, true);
    pad(GamepadButton::DPadRight, false);
    EXPECT_EQ(Ui::focused(), &right);
    // The A button acts as a pointer with an id of its own: pressing it sends the focused button a
    // pointer down, and the click follows on release, just as with a finger.
    pad(GamepadButton::A, true);
    EXPECT_EQ(PressRegistry::pressed.count("Start_Button"), 1u);
    EXPECT_EQ(PressRegistry::pressed["Start_Button"], Ui::submitPointerId);
    EXPECT_EQ(starts, 0);
    pad(GamepadButton::A, false);
    EXPECT_EQ(PressRegistry::pressed.count("Start_Button"), 0u);
    EXPECT_EQ(starts, 1);

    pad(GamepadButton::DPadLeft, true);
    pad(GamepadButton::DPadLeft, false);
    pad(GamepadButton::DPadDown, true);
    pad(GamepadButton::DPadDown, false);
    EXPECT_EQ(Ui::focused(), &below);
    // A hidden control cannot keep the focus, and it loses it at once, before any frame runs.
    below.gameObject().setActive(false);
    EXPECT_EQ(Ui::focused(), nullptr);

    // A pointer press never moves the focus, so a pad press later does not repeat it.
    Ui::setFocused(&right);
    tap(0, left.rectTransform()->screenRect().center());
    EXPECT_EQ(Ui::focused(), &right);
    // With the lower button hidden, the right one is the last in reading order, so Tab wraps round
    // to the left one.
    Input::setKey(Key::Tab, true);
    frame();
    Input::setKey(Key::Tab, false);
    frame();
    EXPECT_EQ(Ui::focused(), &left);
}

// ---- text and drawing ---------------------------------------------------------------------------------------------

TEST(RichText, SizeColourAndBoldTagsSplitTheText) {
    using detail::parseRichText;
    // The arguments after the text are the starting size, colour and boldness, which hold for the
    // parts outside any tag. The braces are ordinary characters here.
    auto runs = parseRichText("{0}:{1}:<size=35>{2}</size>", 20, Color::white(), false);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "{0}:{1}:");
    EXPECT_FLOAT_EQ(runs[0].size, 20);
    EXPECT_EQ(runs[1].text, "{2}");
    EXPECT_FLOAT_EQ(runs[1].size, 35);

    // Four runs: "a" plain, "b" red at half opacity (80 in hexadecimal is 128), "c" the same
    // colour and bold, "d" back at the starting style once both tags are closed.
    runs = parseRichText("a<color=#FF000080>b<b>c</b></color>d", 10, Color::white(), false);
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[1].color, Color(Color32(255, 0, 0, 128)));
    EXPECT_TRUE(runs[2].bold);
    EXPECT_FALSE(runs[3].bold);
    EXPECT_EQ(runs[3].color, Color::white());

    struct Case {
        const char* in;
        const char* shown;
    };
    // Tags that are unknown, malformed or closed without being open stay visible as text, while an
    // unclosed tag still applies. In "<b><i>x</b></i>" the innermost open tag is the italic one,
    // so the bold closing does not match and is shown, and the italic closing is accepted.
    const Case cases[] = {
        {"12:05:<size=35>99</size>", "12:05:99"},
        {"<b>YOU WON</b>", "YOU WON"},
        {"<color=red>ON</color>", "ON"},
        {"a < b > c", "a < b > c"},
        {"</size>stray", "</size>stray"},
        {"<size=abc>x</size>", "<size=abc>x</size>"},
        {"<size=40>open", "open"},
        {"<b><i>x</b></i>", "x</b>"},
        {"<unknown>t", "<unknown>t"},
    };
    for (const Case& c : cases) EXPECT_EQ(detail::stripRichText(c.in), c.shown) << c.in;
}

TEST_F(UiTest, TextShowsWhatAPlayerReads) {
    Text& t = UiFactory::text(*root, "HighScore", "01:23:<size=35>45</size>", 40);
    EXPECT_EQ(t.displayedText(), "01:23:45");
    t.richText = false;
    EXPECT_EQ(t.displayedText(), "01:23:<size=35>45</size>");
    InputField& f = UiFactory::inputField(*root, "Field", "…");
    f.setText("Kai");
    EXPECT_EQ(f.displayedText(), "Kai");
}

TEST_F(UiTest, ImageFillAmountIsClamped) {
    Image& img = box("Fill", {0.5f, 0.5f}, {}, {100, 20});
    // Not-a-number becomes 0, so an undefined ratio gives an empty bar.
    const std::pair<float, float> cases[] = {{0.3f, 0.3f}, {1.7f, 1.0f}, {-2.0f, 0.0f}, {std::nanf(""), 0.0f}, {1.0f, 1.0f}};
    for (auto [in, out] : cases) {
        img.setFillAmount(in);
        EXPECT_FLOAT_EQ(img.fillAmount(), out) << in;
    }
}

TEST_F(UiTest, CanvasesDrawIntoImGuiListsHeadless) {
    auto& painter = detail::UiPainter::get();
    // Applies a change, paints one complete frame and returns its vertices. The changes stay in
    // place for later calls, so the order of the calls below matters: the text is drawn next to a
    // bar that is already a quarter filled.
    auto draw = [&](const std::function<void()>& setup) {
        setup();
        painter.beginFrame({1280, 720}, 1.0f / 60.0f);
        painter.paintCanvases();
        painter.endFrame();
        return painter.drawnVertices();
    };
    Image& img = box("Bar", {0, 0}, {100, 100}, {200, 20});
    img.type = Image::Type::Filled;
    auto full = draw([] {});
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(full.empty());
    // Every vertex of the bar lies in its rectangle (ImGui's y points down).
    for (Vec2 v : full) {
        // The bar covers x 100 to 300 and y 100 to 120 from the bottom, which is 600 to 620
        // counted from the top. One pixel on each side is allowed for smoothed edges.
        EXPECT_GE(v.x, 99.0f);
        EXPECT_LE(v.x, 301.0f);
        EXPECT_GE(v.y, 720.0f - 121.0f);
        EXPECT_LE(v.y, 720.0f - 99.0f);
    }
    // Half filled from the left: nothing right of the middle.
    for (Vec2 v : draw([&] { img.setFillAmount(0.5f); })) EXPECT_LE(v.x, 201.0f);
    EXPECT_TRUE(draw([&] { img.setFillAmount(0); }).empty());
    EXPECT_FALSE(draw([&] {
                     img.fillMethod = Image::FillMethod::Radial360;
                     img.setFillAmount(0.25f);
                 }).empty());
    auto withText = draw([&] { UiFactory::text(*root, "Label", "Speed <size=60>88</size>", 20); });
    EXPECT_GT(withText.size(), full.size());
    // Has to be the last check, since it hides everything on the canvas.
    EXPECT_TRUE(draw([&] { canvas->gameObject().setActive(false); }).empty());
}

TEST_F(UiTest, TurnedRoundedPanelsKeepTheirRoundedCorners) {
    // A 200 x 100 panel with corners of radius 30 in the middle of the screen, turned: every
    // vertex drawn, turned back into the panel's own frame, lies inside the rounded outline
    // (the corner arcs cut off), and the arcs are there (the farthest vertex is on one, not
    // on a square corner 111.8 pixels out). Filled, outlined, tinted and with a picture.
    auto& painter = detail::UiPainter::get();
    Image& panel = box("Turned", {0.5f, 0.5f}, {}, {200, 100});
    panel.cornerRadius = 30;
    // The corner arcs are centred at {100 - 30, 50 - 30} = {70, 20}, about 72.8 from the middle.
    // One radius further gives roughly 102.8, clearly short of a square corner.
    const float arcReach = std::hypot(70.0f, 20.0f) + 30.0f;  // centre to the corner arcs' far points
    auto texture = std::make_shared<Texture2D>(4, 4, Color32{255, 255, 255, 255});
    texture->apply();
    auto picture = Sprite::create(texture);
    struct Look {
        const char* name;
        float outline;
        Color tint;
        bool picture;
    };
    const Look looks[] = {{"plain", 0, Color::white(), false},
                          {"outlined", 6, Color::white(), false},
                          {"tinted", 0, {0.5f, 0.5f, 0.5f, 1}, false},
                          {"picture", 0, Color::white(), true}};
    for (const Look& l : looks)
        for (float degrees : {0.0f, 17.0f, 30.0f, 45.0f, 90.0f, 135.0f, 180.0f, -60.0f}) {
            SCOPED_TRACE(std::string(l.name) + " at " + std::to_string(degrees));
            // One panel is reused for all combinations, so each round sets every property it
            // varies, including clearing the sprite, and nothing carries over from the look
            // before.
            panel.outlineWidth = l.outline;
            panel.outlineColor = {1, 0, 0, 1};
            panel.bottomTint = l.tint;
            panel.sprite = l.picture ? picture : nullptr;
            panel.transform().setLocalEulerAngles({0, 0, degrees});
            painter.beginFrame({1280, 720}, 1.0f / 60.0f);
            painter.paintCanvases();
            painter.endFrame();
            std::vector<Vec2> drawn = painter.drawnVertices();
            ASSERT_GT(drawn.size(), 16u) << "a rounded outline has more than the four corners";
            const float a = degrees * mathf::Deg2Rad;
            float farthest = 0;
            for (Vec2 v : drawn) {
                // ImGui's y points down; the panel turns anticlockwise on the y-up screen.
                const float dx = v.x - 640.0f, dy = 360.0f - v.y;
                // Rotates by the opposite angle. At 90 degrees a vertex seen 100 above the centre
                // comes back as x = 100, y = 0, the right-hand edge of the unturned panel.
                const float x = dx * std::cos(a) + dy * std::sin(a), y = -dx * std::sin(a) + dy * std::cos(a);
                farthest = std::max(farthest, std::hypot(x, y));
                const float aa = 1.5f;  // the anti-aliased fringe
                EXPECT_LE(std::fabs(x), 100.0f + aa) << x << "," << y;
                EXPECT_LE(std::fabs(y), 50.0f + aa) << x << "," << y;
                // Distance past the arc's centre on each axis, with all four corners folded into
                // one. Only where both are positive does the arc bound the panel; a square corner
                // would give {30, 30}, about 42.4 out, and fail.
                const float cx = std::fabs(x) - 70.0f, cy = std::fabs(y) - 20.0f;
                if (cx > 0 && cy > 0) {
                    EXPECT_LE(std::hypot(cx, cy), 30.0f + aa) << "on a square corner: " << x << "," << y;
                }
            }
            // Checks the other direction: corners cut too deep would pass all the limits above but
            // fall short of the arc's far point.
            EXPECT_NEAR(farthest, arcReach, 2.0f);
        }
}

}  // namespace
