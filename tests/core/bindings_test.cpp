// The controls file: written with the defaults on first start, read back, a rebinding moves a
// game action to another key or button, and lines that make no sense change nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/input.h"
#include "platform/log.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

class BindingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder. The removal below clears what an earlier process with the same id may have left.
        dir = fs::temp_directory_path() / ("vantori-controls-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        // Only the path is made here, not its folders: the first-start test needs load() to create
        // them.
        file = (dir / "vantori" / "controls.conf").string();
        Log::clearRecent();
    }
    void TearDown() override {
        // Bindings belong to the whole process, so without this a rebinding would carry over into
        // the next test.
        Bindings::reset();
        fs::remove_all(dir);
    }
    void write(const std::string& text) {
        fs::create_directories(fs::path(file).parent_path());
        // The temporary stream closes at the end of this statement, so the text is complete before
        // load() reads it.
        std::ofstream(file) << text;
    }
    fs::path dir;
    std::string file;
};

TEST_F(BindingsTest, AFirstStartWritesTheDefaultsWhichReadBackAsTheGamesOwnKeys) {
    ASSERT_TRUE(Bindings::load(file));
    ASSERT_TRUE(fs::exists(file)) << "the folder is made too";
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_EQ(text.str(), Bindings::defaultsText());
    for (const char* line : {"throttle = w, up\n", "pause = escape\n", "slow_motion = t\n", "pad.pause = start\n"})
        EXPECT_NE(text.str().find(line), std::string::npos) << line;
    ASSERT_TRUE(Bindings::load(file));
    // The log was last cleared in SetUp, so this one entry is the total for both loads.
    EXPECT_EQ(Log::recent().size(), 1u) << "reading the defaults reports nothing";
    for (Key k : {Key::W, Key::Up, Key::Escape, Key::T, Key::Q, Key::Enter}) EXPECT_EQ(Bindings::translate(k), k);
    EXPECT_EQ(Bindings::translate(GamepadButton::Start), GamepadButton::Start);
}

TEST_F(BindingsTest, ARebindingMovesTheActionAndBadLinesChangeNothing) {
    write("# mine\n"
          "throttle = I, k   # two keys\n"
          "camera = w\n"
          "pad.pause = back\n"
          "brake = banana\n"
          "fly = space\n"
          "pad.camera = trigger\n"
          "just words\n");
    ASSERT_TRUE(Bindings::load(file));
    struct Case {
        Key pressed, acts;
    };
    // A pressed key is translated to the default key of the action it now works. Up was a default
    // throttle key, but it keeps its own meaning even though throttle was given other keys.
    const Case cases[] = {
        {Key::I, Key::W}, {Key::K, Key::W},          // the new throttle keys
        {Key::W, Key::C},                            // W now works the camera
        {Key::Up, Key::Up}, {Key::S, Key::S},        // named nowhere: their own job
        {Key::Space, Key::Space},                    // "fly" is no action
    };
    for (const Case& c : cases) EXPECT_EQ(Bindings::translate(c.pressed), c.acts) << keyName(c.pressed);
    EXPECT_EQ(Bindings::translate(GamepadButton::Back), GamepadButton::Start);
    // "trigger" is rejected, so the camera button stays where it was.
    EXPECT_EQ(Bindings::translate(GamepadButton::Y), GamepadButton::Y);
    int errors = 0;
    for (const std::string& l : Log::recent())
        if (l.rfind("error: controls: " + file, 0) == 0) ++errors;
    EXPECT_EQ(errors, 4) << "banana, fly, trigger and the line with no '='";
    EXPECT_TRUE(Log::contains(file + ":5: 'banana' is no key"));

    Bindings::reset();
    EXPECT_EQ(Bindings::translate(Key::I), Key::I);
}

}  // namespace
