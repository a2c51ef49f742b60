// The scripted runner: plays a journey written one command a line against the running engine.
//
//   load SCENE                        single-load a scene and wait until it is active
//   press NAME                        a one-shot press of the control NAME, as a finger would make it
//   hold NAME / release NAME          a held press and its release
//   key KEY [SECONDS]                 a keyboard key held for a while (key w 3, key space)
//   wait N frames | wait S s | wait until QUERY [OP VALUE] [timeout S]
//   pref set int|float|string KEY VALUE
//   print QUERY                       prints "QUERY = value" on standard output
//   expect QUERY OP VALUE             OP is == != < <= > >=
//   autopilot on|off                  (added by the game) the computer driver takes the
//                                     player's car along the world's route, and gives it back
//   fuel LITRES                       (added by the game) the litres left in the player car's tank
//   screenshot FILE                   a PNG of the current frame (a headless run skips it, one log line)
//   pad BUTTON [SECONDS]              a gamepad button held a while (pad start, pad a 2); buttons:
//                                     a b x y back start leftshoulder rightshoulder dpup dpdown dpleft dpright
//   axis NAME VALUE [SECONDS]         a stick or trigger (leftx lefty rightx righty lefttrigger
//                                     righttrigger, VALUE -1..1) held, then back at rest
//   tap NAME | tap X Y                a finger's tap at the middle of the control NAME, or at screen
//                                     pixels X Y (from the top left); it lands on what is on top there
//   drag NAME DX DY [SECONDS]         a finger put on the control NAME, moved DX DY pixels (right, down)
//                                     over SECONDS (default 0.25), then lifted
//   QUERY: pref int|float|string KEY | scene | timescale | money | object NAME exists|active|x|y|z
//        | text NAME | tag TAG count | analytics EVENT count
//        | control NAME visible|onscreen|tappable|x|y|w|h
//          visible: active with a rectangle on the screen; onscreen: wholly on the screen (not
//          clipped); tappable: a tap at its middle reaches it (nothing covers it); x y w h: its
//          screen rectangle in pixels from the top left
//
// '#' starts a comment; a NAME, KEY or VALUE with blanks is written in double quotes.
// Numbers are checked, never wrapped or cut to fit: frame counts are whole and fit an int,
// times are finite, not negative and no longer than an int of frames, pref values fit their type.
// Exit codes: 0 all passed, 1 a failed expectation / timed-out wait / missing control,
// 2 a malformed script (unknown command, bad number, missing argument, unreadable file or a
// directory).
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace engine {
class GameObject;
}

namespace app {

class ScriptRunner {
public:
    /// `frameSeconds` is the fixed frame time the runner steps the engine with.
    explicit ScriptRunner(std::ostream& out, std::ostream& err, float frameSeconds = 1.0f / 60.0f);

    /// Adds a query word ("money") answered by `fn`.
    void addQuery(const std::string& word, std::function<std::string()> fn);
    /// How one frame of `seconds` is stepped; Engine::frame unless set (a windowed run also
    /// takes the window's events and shows the frame).
    void setFrameStep(std::function<void(float seconds)> step);
    /// Saves the current frame as a PNG; while unset (headless) screenshot lines are skipped.
    void setScreenshot(std::function<bool(const std::string& path)> save);
    /// Steps one frame the way the script's frames are stepped.
    void step() { frames(1); }

    /// What a command added by the game reports: code 0 done, 1 failed, 2 malformed.
    struct CommandResult {
        int code = 0;
        std::string message;
    };
    using Command = std::function<CommandResult(const std::vector<std::string>& args)>;
    /// Adds a command word answered by `fn`; after it the runner steps one frame.
    void addCommand(const std::string& word, Command fn);

    /// Runs a script file; returns the exit code.
    int runFile(const std::string& path);
    /// Runs script text; `name` is used in messages.
    int runText(const std::string& text, const std::string& name);

    /// Splits a line into words; double quotes group blanks, \" and \\ escape. False when a
    /// quote is left open.
    static bool tokenize(const std::string& line, std::vector<std::string>& words);
    /// The control a press, hold, tap or drag of NAME means: an on-screen control of that name
    /// (an active object with a RectTransform) before any other active object that shares it,
    /// as a finger can only touch what is on the screen; nullptr when there is none.
    static engine::GameObject* findControl(const std::string& name);

private:
    struct Failure {
        int code;
        std::string message;
    };
    void run(const std::vector<std::string>& w);
    std::string query(const std::vector<std::string>& w, size_t& at);
    bool compare(const std::string& lhs, const std::string& op, const std::string& rhs);
    void frames(int n);
    void seconds(double s);
    [[noreturn]] void malformed(const std::string& what);
    [[noreturn]] void failed(const std::string& what);
    double number(const std::string& word, const char* what);
    /// A whole number in [min, max]; anything else is a malformed line.
    int wholeNumber(const std::string& word, const char* what, long long min, long long max);
    /// Seconds from 0 up to what an int count of frames can wait.
    double duration(const std::string& word, const char* what);
    int framesFor(double seconds) const;

    // What a player does with a gamepad, a finger, and the screen they see; and the controls' layout.
    bool runPlayerInput(const std::vector<std::string>& w);
    void runScreenshot(const std::vector<std::string>& w);
    void runPad(const std::vector<std::string>& w);
    void runAxis(const std::vector<std::string>& w);
    void runTap(const std::vector<std::string>& w);
    void runDrag(const std::vector<std::string>& w);
    std::string controlQuery(const std::vector<std::string>& w, size_t& at);
    std::string controlsQuery(const std::vector<std::string>& w, size_t& at);

    std::ostream& out_;
    std::ostream& err_;
    float frameSeconds_;
    std::map<std::string, std::function<std::string()>> queries_;
    std::map<std::string, Command> commands_;
    std::map<std::string, int> held_;  ///< control name -> pointer id
    std::function<void(float)> step_;
    std::function<bool(const std::string&)> screenshot_;
    int nextPointer_ = 1;
};

}  // namespace app
