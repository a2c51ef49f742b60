// The runner's player commands against a real interface: taps land on what is on top, drags
// move a finger, the gamepad's buttons and sticks reach the game for their time, and the
// control query reports what a player can see and reach. Headless, a screenshot is skipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/script_runner.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "support/engine_fixture.h"

namespace {

using namespace engine;

/// What the gamepad did, frame by frame.
class PadWatcher : public Component {
public:
    // Presses are counted on the frame they begin, held frames for as long as the button is down.
    // A half-second press therefore adds 1 to the first and 30 to the second.
    int startDowns = 0;
    int startHeldFrames = 0;
    float lastLeftX = 0;
    // One sample per update, so a test can count the frames a stick was pushed and see where it
    // ended.
    std::vector<float> leftX;
    void update() override {
        if (Input::getGamepadButtonDown(GamepadButton::Start)) ++startDowns;
        if (Input::getGamepadButton(GamepadButton::Start)) ++startHeldFrames;
        leftX.push_back(Input::getGamepadAxis(GamepadAxis::LeftX));
    }
};

/// Where a finger dragged it.
class DragWatcher : public Component, public IPointerDownHandler, public IDragHandler {
public:
    Vec2 from, to;
    int drags = 0;
    // Both points start at the press, so a press without a drag leaves them equal.
    void onPointerDown(PointerEventData& e) override { from = to = e.position; }
    void onDrag(PointerEventData& e) override {
        to = e.position;
        ++drags;
    }
};

class ScriptPlayerTest : public testing_support::EngineTest {
protected:
    // The canvas has the same size as the screen, so one canvas unit is one pixel and the tests
    // can give positions and sizes in pixels.
    void SetUp() override {
        EngineTest::SetUp();
        Input::setScreenSize({1280, 720});
        root = &UiFactory::canvas("Canvas", {1280, 720}).transform();
    }
    // Both streams are emptied before each run, so a test can compare the whole output of its
    // latest script. The name given here is what error messages start with.
    int run(const std::string& script) {
        out.str("");
        err.str("");
        app::ScriptRunner runner(out, err);
        return runner.runText(script, "player.txt");
    }
    // The anchor also serves as the button's own pivot. A 200x80 button anchored at the centre
    // spans x 540 to 740, while one anchored at the top left with position (20, -20) has its top
    // left corner 20 pixels in from both edges.
    Button& button(const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size) {
        Button& b = UiFactory::button(*root, name, name);
        b.rectTransform()->placeAt(anchor, pos, size);
        return b;
    }
    Transform* root = nullptr;
    std::ostringstream out, err;
};

TEST_F(ScriptPlayerTest, TapsLandOnWhatIsOnTop) {
    Button& play = button("Play", {0.5f, 0.5f}, {}, {200, 80});
    Button& hidden = button("Hidden", {0, 1}, {20, -20}, {100, 60});
    Image& cover = UiFactory::panel(*root, "Cover", Color::white());
    // The panel takes the top left 300x200 pixels and "Hidden" lies at x 20 to 120, 20 to 100
    // down, so no part of the button is left uncovered.
    cover.rectTransform()->placeAt({0, 1}, {0, 0}, {300, 200});  // over "Hidden", drawn later
    Button& offScreen = button("Off", {1, 0.5f}, {60, 0}, {200, 80});  // half beyond the right edge
    int plays = 0, hiddens = 0;
    play.onClick.addListener([&] { ++plays; });
    hidden.onClick.addListener([&] { ++hiddens; });
    (void)offScreen;

    // By name, by a point from the top left (the middle of the screen), and on a covered control.
    EXPECT_EQ(run("tap Play\ntap 640 360\ntap Hidden\n"), 0) << err.str();
    // The tap by name and the tap at (640, 360) both reach Play. The script still ends with 0
    // although its third tap hit the cover: a covered control can be aimed at, it just does not
    // get the tap.
    EXPECT_EQ(plays, 2);
    EXPECT_EQ(hiddens, 0) << "the cover takes the tap";

    struct Case {
        const char* query;
        const char* answer;
    };
    // The position is that of a corner, not the middle: x is (1280 - 200) / 2 = 540 and y is (720
    // - 80) / 2 = 320. Being visible asks only that the control is shown, so it holds for the
    // covered and the clipped button. A name that matches nothing answers false and is no error.
    const Case cases[] = {
        {"control Play visible", "true"},   {"control Play onscreen", "true"}, {"control Play tappable", "true"},
        {"control Play x", "540"},          {"control Play y", "320"},         {"control Play w", "200"},
        {"control Play h", "80"},           {"control Hidden visible", "true"}, {"control Hidden tappable", "false"},
        {"control Off visible", "true"},    {"control Off onscreen", "false"},  {"control Nothing visible", "false"},
        {"control Nothing tappable", "false"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(std::string("print ") + c.query + "\n"), 0) << c.query << ": " << err.str();
        EXPECT_EQ(out.str(), std::string(c.query) + " = " + c.answer + "\n");
    }
    // Hiding a control hides it from the query too.
    play.gameObject().setActive(false);
    EXPECT_EQ(run("expect control Play visible == false\n"), 0) << err.str();
    // Code 1 means a well-formed script failed while running; code 2 is kept for lines that cannot
    // be understood.
    EXPECT_EQ(run("tap Play\n"), 1) << "a control that is not shown cannot be tapped";
}

TEST_F(ScriptPlayerTest, TheControlsQueriesListTheSmallTheOverlappingAndTheClipped) {
    struct Case {
        const char* query;
        const char* answer;
    };
    // Nothing but a whole-screen drag area: it is no target.
    button("Drag", {0.5f, 0.5f}, {}, {1280, 720}).rectTransform()->stretch(0);
    // This runs before the other controls exist. Were the full-screen button counted as a target,
    // it would later overlap every one of them.
    for (const Case& c : {Case{"controls smaller 68", "none"}, Case{"controls overlapping", "none"},
                          Case{"controls offscreen", "none"}}) {
        EXPECT_EQ(run(std::string("print ") + c.query + "\n"), 0) << c.query << ": " << err.str();
        EXPECT_EQ(out.str(), std::string(c.query) + " = " + c.answer + "\n");
    }
    button("Big", {0, 1}, {20, -20}, {200, 80});
    button("Small", {0, 1}, {20, -200}, {120, 40});
    // Big spans x 20 to 220 and 20 to 100 down; this one spans x 180 to 280 and 60 to 140 down, so
    // they share a 40x40 patch.
    button("Across", {0, 1}, {180, -60}, {100, 80});   // over Big's right end
    button("Beside", {0, 1}, {220, -200}, {100, 70});  // touches nothing
    button("Off", {1, 0.5f}, {60, 0}, {200, 80});       // half beyond the right edge
    // At 40x40 it is below the limit of 68, so its absence from the answers shows that a control
    // out of reach is not listed.
    Button& under = button("Under", {0, 0}, {20, 20}, {40, 40});
    Image& cover = UiFactory::panel(*root, "Cover", Color::white());
    cover.rectTransform()->placeAt({0, 0}, {0, 0}, {100, 100});  // over "Under": out of reach
    Button& faded = button("Faded", {0, 0}, {300, 20}, {30, 30});
    // The 30x30 button is small as well, and is left out because it does not respond to input.
    faded.setInteractable(false);
    (void)under;
    // One short side is enough to be listed: Beside is 100 wide but 70 high, so it passes at 68
    // and is listed at 75. Entries are joined by commas, and an overlapping pair by a slash.
    const Case cases[] = {
        {"controls smaller 68", "Small 120x40"},
        {"controls smaller 75", "Small 120x40,Beside 100x70"},
        {"controls overlapping", "Big/Across"},
        {"controls offscreen", "Off"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(std::string("print ") + c.query + "\n"), 0) << c.query << ": " << err.str();
        EXPECT_EQ(out.str(), std::string(c.query) + " = " + c.answer + "\n");
    }
    // In canvas units: at twice the reference size every control is twice as many pixels.
    Input::setScreenSize({2560, 1440});
    // Small now measures 240x80 pixels and its shorter side passes 68. Counted in units it is
    // still 120x40 and is listed.
    EXPECT_EQ(run("print controls smaller 68\nprint controls smaller 68 units\n"), 0) << err.str();
    EXPECT_EQ(out.str(), "controls smaller 68 = none\ncontrols smaller 68 units = Small 120x40\n");
}

TEST_F(ScriptPlayerTest, DragsMoveAFingerFromTheControlsMiddle) {
    Image& area = UiFactory::panel(*root, "Area", Color::white());
    area.rectTransform()->placeAt({0, 0}, {100, 100}, {200, 200});  // middle at (200, 200) from the bottom left
    auto& watch = area.gameObject().addComponent<DragWatcher>();
    EXPECT_EQ(run("drag Area 90 40 0.5\n"), 0) << err.str();
    EXPECT_EQ(watch.from, (Vec2{200, 200}));
    // The command's second number points down the screen while event positions count up from the
    // bottom, so 40 is taken away: 200 - 40 = 160.
    EXPECT_EQ(watch.to, (Vec2{290, 160})) << "right and down on the screen";
    // At 60 frames a second, 0.5 s is 30 frames with one drag event in each.
    EXPECT_EQ(watch.drags, 30) << "half a second of frames";
}

TEST_F(ScriptPlayerTest, GamepadButtonsAndSticksLastTheirTimeThenRest) {
    auto& pad = GameObject::create("Pad").addComponent<PadWatcher>();
    EXPECT_EQ(run("pad start\npad start 0.5\naxis leftx -0.75 0.25\n"), 0) << err.str();
    EXPECT_EQ(pad.startDowns, 2);
    // A press without a time lasts a single frame; the second one lasts 0.5 s, or 30 frames. The
    // two downs above also show that the button was released in between.
    EXPECT_EQ(pad.startHeldFrames, 1 + 30);
    int pushed = 0;
    for (float v : pad.leftX)
        if (v == -0.75f) ++pushed;
    // 0.25 s is 15 frames. The last sample must be 0, so the stick has to be back at rest for at
    // least one update before the script ends.
    EXPECT_EQ(pushed, 15);
    EXPECT_EQ(pad.leftX.back(), 0.0f);
    EXPECT_TRUE(Input::gamepadConnected());
}

TEST_F(ScriptPlayerTest, AHeadlessScreenshotIsSkippedWithOneLogLine) {
    Log::clearRecent();
    // Skipping is no failure: a script that takes screenshots still ends with 0 without a window.
    EXPECT_EQ(run("screenshot shot.png\n"), 0) << err.str();
    int lines = 0;
    for (const std::string& l : Log::recent())
        if (l.find("screenshot shot.png skipped") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
    EXPECT_FALSE(std::filesystem::exists("shot.png"));

    // With a window's saver, the file is asked for, and a failed save fails the line.
    std::vector<std::string> saved;
    std::ostringstream o, e;
    // The run() helper builds its runner inside, with no place to set a saver, so this part needs
    // a runner of its own.
    app::ScriptRunner runner(o, e);
    runner.setScreenshot([&](const std::string& p) {
        saved.push_back(p);
        return p != "bad.png";
    });
    // Returning false from the saver makes the line fail with code 1. The malformed code 2 would
    // be wrong, since the line itself is well formed.
    EXPECT_EQ(runner.runText("screenshot good.png\nscreenshot bad.png\n", "player.txt"), 1);
    EXPECT_EQ(saved, (std::vector<std::string>{"good.png", "bad.png"}));
}

TEST_F(ScriptPlayerTest, MalformedPlayerLinesStopBeforeAnythingHappens) {
    struct Case {
        const char* line;
        const char* says;
    };
    // Each text must follow the line prefix directly, so it is the start of the message. NaN has
    // its own row because it compares false with both bounds, and a plain test for "below -1 or
    // above 1" would let it through.
    const Case cases[] = {
        {"pad select", "unknown gamepad button 'select'"},
        {"pad", "pad needs a button name"},
        {"pad a -1", "expected a number of seconds from 0"},
        {"axis leftx 1.5", "expected a value from -1 to 1, found '1.5'"},
        {"axis wheel 0.5", "unknown gamepad axis 'wheel'"},
        {"axis leftx nan", "expected a value from -1 to 1, found 'nan'"},
        {"tap", "tap needs a control name or a screen point X Y"},
        {"tap 10 ten", "expected a screen y in pixels, found 'ten'"},
        {"drag Area 10", "drag needs a control name and a movement DX DY"},
        {"drag Area 1e9 0", "a drag moves at most 100000 pixels each way"},
        {"screenshot", "screenshot needs a file name"},
        {"print control Area colour", "the control query ends in visible, onscreen, tappable, x, y, w or h, not 'colour'"},
        {"print controls", "the controls query ends in 'smaller N [units]', 'overlapping' or 'offscreen'"},
        {"print controls tiny", "the controls query ends in 'smaller N [units]', 'overlapping' or 'offscreen'"},
        {"print controls smaller -1", "a control size is from 0 to 100000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(std::string("wait 1 frames\n") + c.line + "\n"), 2) << c.line;
        EXPECT_NE(err.str().find(std::string("player.txt:2: ") + c.says), std::string::npos) << c.line << ": " << err.str();
    }
}

}  // namespace
