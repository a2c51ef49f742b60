/*
 * Plays a text script against the running engine and reduces the outcome to an exit code. runFile
 * reads the text and passes it to runText, which splits all lines into words and checks each
 * command word before run carries out the first one. run offers a line to runPlayerInput, then
 * tries its own commands, then those registered by the game; game time in these commands passes
 * through frames, one fixed step at a time. malformed and failed throw a ScriptError from any
 * depth, and runText turns it into a message with the line number and the code to return. held_
 * and nextPointer_ outlive a single line, so a control held on one line can be released on a later
 * one.
 */
#include "app/script_runner.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "platform/engine.h"

namespace app {

using namespace engine;

namespace {
// Carries the exit code and message out of nested helpers to runText, which stops the script at
// the first one it catches.
struct ScriptError {
    int code;
    std::string message;
};

// Values within 1e-9 of a whole number print without a fraction as long as they stay below 1e15,
// which also keeps llround in range. Others get six significant digits, so 3.0 gives "3" and
// 2.3456789 gives "2.34568".
std::string fmtNumber(double v) {
    if (std::fabs(v - std::round(v)) < 1e-9 && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(std::llround(v)));
    std::ostringstream ss;
    ss.precision(6);
    ss << v;
    return ss.str();
}

// The whole word must be a number: "3s" fails because strtod stops at the s. "nan" and "1e999"
// parse but are not finite, so they fail too. `out` means something only when this returns true.
bool parseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

// An empty word is quoted as well, so that it stays visible in a message as "".
std::string quoteIfNeeded(const std::string& w) {
    return w.find_first_of(" \t") == std::string::npos && !w.empty() ? w : "\"" + w + "\"";
}

constexpr int kPressFrames = 1;  // a finger's tap lasts one frame
}  // namespace

// Both streams are kept by reference and must outlive the runner.
ScriptRunner::ScriptRunner(std::ostream& out, std::ostream& err, float frameSeconds)
    : out_(out), err_(err), frameSeconds_(frameSeconds) {}

void ScriptRunner::addQuery(const std::string& word, std::function<std::string()> fn) { queries_[word] = std::move(fn); }
void ScriptRunner::setFrameStep(std::function<void(float)> step) { step_ = std::move(step); }
void ScriptRunner::setScreenshot(std::function<bool(const std::string&)> save) { screenshot_ = std::move(save); }

// Register words before runText is called, since it rejects unknown ones up front. A second
// registration of a word replaces the first. The commands that run handles itself are matched
// earlier, so a game command cannot take over a word such as "load".
void ScriptRunner::addCommand(const std::string& word, Command fn) { commands_[word] = std::move(fn); }

// Quotes group only when they open a word: ab"c d" splits into ab"c and d". In the same way #
// starts a comment only where a word would begin, so a#b is one word. On false, `words` may
// already hold the words before the open quote.
bool ScriptRunner::tokenize(const std::string& line, std::vector<std::string>& words) {
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        // A carriage return counts as a blank, so scripts with CRLF line ends split the same way
        // although the file is read in binary.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#') break;
        std::string w;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                // A backslash escapes only a quote or another backslash. Before anything else it
                // stays in the word, so "C:\dir" keeps its backslash.
                if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) w += line[i++];
                else if (d == '"') {
                    closed = true;
                    break;
                } else w += d;
            }
            if (!closed) return false;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') w += line[i++];
        }
        // The closing quote ends the word even with no blank after it, so "a"b gives two words. An
        // empty pair of quotes gives an empty word, which still counts as an argument.
        words.push_back(std::move(w));
    }
    return true;
}

int ScriptRunner::runFile(const std::string& path) {
    std::error_code ec;
    // Tested first because on some platforms opening a directory succeeds and only the later read
    // fails. The error_code overload keeps a file system error from throwing here; the open below
    // then reports the trouble.
    if (std::filesystem::is_directory(path, ec)) {
        err_ << path << ": cannot read the script: it is a directory\n";
        return 2;
    }
    // Cleared so that the message below cannot quote an error left over from an earlier call.
    errno = 0;
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        err_ << path << ": cannot read the script" << (errno ? std::string(": ") + std::strerror(errno) : "") << "\n";
        return 2;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    if (f.bad()) {
        err_ << path << ": cannot read the script: a read failed\n";
        return 2;
    }
    return runText(ss.str(), path);
}

// Returns 0 when every line passes, also for a script with no commands, or else the code of the
// first line that fails; the lines after it do not run.
int ScriptRunner::runText(const std::string& text, const std::string& name) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    // An unclosed quote or an unknown command anywhere is reported before anything runs.
    std::vector<std::pair<int, std::vector<std::string>>> program;
    while (std::getline(in, line)) {
        ++lineNo;
        std::vector<std::string> w;
        if (!tokenize(line, w)) {
            err_ << name << ":" << lineNo << ": a double quote is not closed\n";
            return 2;
        }
        // Blank and comment lines are dropped here, which is why the line number is stored with
        // the words, and why run may read w[0] without a check.
        if (!w.empty()) program.emplace_back(lineNo, std::move(w));
    }
    // A built-in command must be listed here as well as handled in run or runPlayerInput; without
    // the entry its lines are rejected before the script starts.
    static const char* const known[] = {"load",   "press",      "hold", "release", "key", "type", "wait", "pref",
                                        "print",  "expect",     "screenshot", "pad",  "axis", "tap",  "drag"};
    for (auto& [no, words] : program) {
        bool ok = false;
        for (const char* k : known) ok = ok || words[0] == k;
        ok = ok || commands_.count(words[0]) > 0;
        if (!ok) {
            err_ << name << ":" << no << ": unknown command '" << words[0] << "'\n";
            return 2;
        }
    }
    for (auto& [no, words] : program) {
        try {
            run(words);
        } catch (const ScriptError& e) {
            err_ << name << ":" << no << ": " << e.message << "\n";
            return e.code;
        }
    }
    return 0;
}

// Neither of these returns, so callers use the value they have just checked without a further
// branch. Code 2 is for a line that is written wrongly, code 1 for a well-formed line that the
// game did not satisfy.
void ScriptRunner::malformed(const std::string& what) { throw ScriptError{2, what}; }
void ScriptRunner::failed(const std::string& what) { throw ScriptError{1, what}; }

double ScriptRunner::number(const std::string& word, const char* what) {
    double v;
    if (!parseNumber(word, v)) malformed(std::string("expected ") + what + ", found '" + word + "'");
    return v;
}

// Accepts any spelling of a whole value, so "1e3" is 1000, while "2.5" is malformed. The bounds
// are compared as doubles before the cast, because casting a double outside the range of int is
// undefined.
int ScriptRunner::wholeNumber(const std::string& word, const char* what, long long min, long long max) {
    const double v = number(word, "a number");
    if (v != std::floor(v)) malformed(std::string("expected ") + what + ", found '" + word + "'");
    if (v < static_cast<double>(min) || v > static_cast<double>(max)) {
        malformed(std::string("expected ") + what + " from " + std::to_string(min) + " to " + std::to_string(max) +
                  ", found '" + word + "'");
    }
    return static_cast<int>(v);
}

// With frames of 1/60 s the upper limit is about 35.8 million seconds. Checking it here lets
// framesFor cast its result without a range test of its own.
double ScriptRunner::duration(const std::string& word, const char* what) {
    const double v = number(word, what);
    // Every wait is counted in frames, an int.
    const double most = static_cast<double>(INT_MAX - 1) * static_cast<double>(frameSeconds_);
    if (v < 0 || v > most) {
        malformed(std::string("expected ") + what + " from 0 to " + fmtNumber(std::floor(most)) + ", found '" + word +
                  "'");
    }
    return v;
}

// A count of 0 advances nothing when a step function is set. With one set, each frame is a
// separate call; otherwise the engine gets the whole batch at once.
void ScriptRunner::frames(int n) {
    if (!step_) {
        Engine::runFrames(n, frameSeconds_);
        return;
    }
    for (int i = 0; i < n; ++i) step_(frameSeconds_);
}

// Part of a frame costs a whole one: at 1/60 s a wait of 0.02 s is 1.2 frames and becomes 2. The
// 1e-9 keeps a quotient that rounding pushed just above a whole number from adding a frame. Zero
// seconds gives 0 frames.
int ScriptRunner::framesFor(double s) const {
    // duration() bounds `s`, so the count fits in an int.
    const double n = std::ceil(s / static_cast<double>(frameSeconds_) - 1e-9);
    return n > 0 ? static_cast<int>(n) : 0;
}

void ScriptRunner::seconds(double s) { frames(framesFor(s)); }

// Reads one query starting at w[at] and leaves `at` on the first word it did not use. The caller
// decides what may follow: nothing for print, an operator and a value for expect, either of the
// two for wait until.
std::string ScriptRunner::query(const std::vector<std::string>& w, size_t& at) {
    auto need = [&](const char* what) -> const std::string& {
        if (at >= w.size()) malformed(std::string("the query needs ") + what);
        return w[at++];
    };
    const std::string& q = need("a query word");
    if (q == "pref") {
        const std::string& type = need("a type (int, float or string)");
        const std::string& key = need("a key");
        if (type == "int") return std::to_string(Prefs::getInt(key, 0));
        if (type == "float") return fmtNumber(Prefs::getFloat(key, 0.0f));
        if (type == "string") return Prefs::getString(key, "");
        malformed("pref type must be int, float or string, not '" + type + "'");
    }
    if (q == "scene") {
        Scene* s = SceneManager::activeScene();
        // With no active scene the answer is an empty string, which a bare wait until treats as
        // not holding.
        return s ? s->name() : "";
    }
    if (q == "timescale") return fmtNumber(Time::timeScale());
    if (q == "object") {
        const std::string& objName = need("an object name");
        const std::string& what = need("exists, active, x, y or z");
        GameObject* g = GameObject::find(objName);
        // For a missing object, exists and active answer "false", so a wait can poll for it. Its
        // x, y and z fail the script instead, even inside wait until, because the error leaves the
        // wait at once.
        if (what == "exists") return g ? "true" : "false";
        if (what == "active") return g && g->activeInHierarchy() ? "true" : "false";
        if (what == "x" || what == "y" || what == "z") {
            if (!g) failed("object '" + objName + "' does not exist");
            Vec3 p = g->transform().position();
            return fmtNumber(what == "x" ? p.x : what == "y" ? p.y : p.z);
        }
        malformed("object query must end in exists, active, x, y or z, not '" + what + "'");
    }
    if (q == "text") {
        const std::string& objName = need("an object name");
        GameObject* g = GameObject::find(objName);
        if (!g) failed("object '" + objName + "' does not exist");
        // The first component that can display text answers; later ones on the same object are not
        // looked at.
        for (Component* c : g->components())
            if (auto* t = dynamic_cast<ITextDisplay*>(c)) return t->displayedText();
        failed("object '" + objName + "' shows no text");
    }
    if (q == "tag") {
        const std::string& tag = need("a tag");
        const std::string& count = need("'count'");
        if (count != "count") malformed("tag query must end in 'count'");
        return std::to_string(GameObject::findGameObjectsWithTag(tag).size());
    }
    if (q == "analytics") {
        const std::string& event = need("an event name");
        const std::string& count = need("'count'");
        if (count != "count") malformed("analytics query must end in 'count'");
        const auto& events = Analytics::recorded();
        return std::to_string(std::count(events.begin(), events.end(), event));
    }
    if (q == "control") return controlQuery(w, at);
    if (q == "controls") return controlsQuery(w, at);
    // Looked up after the built-in words, so a registered query with the same name as one of those
    // is not reached.
    if (auto it = queries_.find(q); it != queries_.end()) return it->second();
    malformed("unknown query '" + q + "'");
}

// Compares as numbers when both sides parse, so "7" equals "7.0"; otherwise as exact text, where
// only == and != have a meaning.
bool ScriptRunner::compare(const std::string& lhs, const std::string& op, const std::string& rhs) {
    double a, b;
    bool numeric = parseNumber(lhs, a) && parseNumber(rhs, b);
    if (numeric) {
        // The tolerance is absolute up to magnitude 1 and relative above it. For 2000 and 2000.1
        // it is about 0.2, so == holds. Strict < and > ignore it, so 2000 < 2000.1 holds as well.
        double tol = 1e-4 * std::max(1.0, std::max(std::fabs(a), std::fabs(b)));
        if (op == "==") return std::fabs(a - b) <= tol;
        if (op == "!=") return std::fabs(a - b) > tol;
        if (op == "<") return a < b;
        if (op == "<=") return a <= b + tol;
        if (op == ">") return a > b;
        if (op == ">=") return a >= b - tol;
    } else {
        if (op == "==") return lhs == rhs;
        if (op == "!=") return lhs != rhs;
        if (op == "<" || op == "<=" || op == ">" || op == ">=")
            failed("cannot order '" + lhs + "' and '" + rhs + "': they are not both numbers");
    }
    malformed("unknown comparison '" + op + "' (use == != < <= > >=)");
}

void ScriptRunner::run(const std::vector<std::string>& w) {
    const std::string& cmd = w[0];
    // The returned reference points into `w`, which stays unchanged while the line runs.
    auto arg = [&](size_t i, const char* what) -> const std::string& {
        if (i >= w.size()) malformed(cmd + " needs " + what);
        return w[i];
    };
    // `n` counts the command word too, so a command with one argument passes 2.
    auto noMore = [&](size_t n) {
        if (w.size() > n) malformed("unexpected '" + w[n] + "' after " + cmd);
    };
    auto control = [&](const std::string& name) -> GameObject& {
        GameObject* g = findControl(name);
        if (!g) failed("there is no active control named '" + name + "'");
        return *g;
    };

    // Goes first; a true result means the line has been dealt with there.
    if (runPlayerInput(w)) return;
    if (cmd == "load") {
        const std::string& scene = arg(1, "a scene name");
        noMore(2);
        if (!SceneManager::isRegistered(scene)) failed("scene '" + scene + "' is not part of the game");
        auto op = SceneManager::loadSceneAsync(scene, LoadSceneMode::Single);
        // Gives up after 3600 frames, which is 60 s of game time at the default frame length.
        for (int f = 0; f < 3600 && !op->isDone(); ++f) frames(1);
        if (!op->isDone()) failed("scene '" + scene + "' did not finish loading");
        frames(1);  // its objects have had their first frame
        return;
    }
    if (cmd == "press") {
        const std::string& name = arg(1, "a control name");
        noMore(2);
        GameObject& g = control(name);
        // Pointer 0 belongs to one-shot presses. Held controls take ids from 1 upward, so a press
        // in the middle of a hold does not disturb it.
        Pointer::press(g, 0);
        frames(kPressFrames);
        Pointer::release(0);
        frames(1);
        return;
    }
    if (cmd == "hold") {
        const std::string& name = arg(1, "a control name");
        noMore(2);
        GameObject& g = control(name);
        // Holding a control that is already held does nothing and takes no frame. A second press
        // under a new id would overwrite the stored one, and release could no longer find the
        // first.
        if (held_.count(name)) return;
        int id = nextPointer_++;
        held_[name] = id;
        Pointer::press(g, id);
        frames(1);
        return;
    }
    if (cmd == "release") {
        const std::string& name = arg(1, "a control name");
        noMore(2);
        // Found by name in held_, not among the live controls, so the pointer can be lifted even
        // if the control has since gone.
        auto it = held_.find(name);
        if (it == held_.end()) failed("'" + name + "' is not held");
        Pointer::release(it->second);
        held_.erase(it);
        frames(1);
        return;
    }
    if (cmd == "key") {
        const std::string& k = arg(1, "a key name");
        Key key = keyFromName(k);
        if (key == Key::None) malformed("unknown key '" + k + "'");
        // The time and the word count are checked before the key goes down, so a malformed line
        // cannot leave it pressed.
        double secs = w.size() > 2 ? duration(w[2], "a number of seconds") : 0.0;
        noMore(3);
        Input::setKey(key, true);
        if (secs > 0) seconds(secs);
        else frames(1);
        Input::setKey(key, false);
        frames(1);
        return;
    }
    if (cmd == "type") {
        const std::string& text = arg(1, "the text to type");
        noMore(2);
        Input::addTextInput(text);
        frames(1);
        return;
    }
    if (cmd == "wait") {
        const std::string& a = arg(1, "a count, a time or 'until'");
        if (a == "until") {
            size_t at = 2;
            // Find an optional "timeout S" at the end.
            double timeout = 30;
            size_t end = w.size();
            // The timeout is recognised from the end of the line. In "wait until scene == Menu
            // timeout 5" there are 7 words, `end` becomes 5, and the condition keeps the words up
            // to Menu. The default of 30 s is 1800 frames at 1/60 s.
            if (w.size() >= 4 && w[w.size() - 2] == "timeout") {
                timeout = duration(w.back(), "a timeout in seconds");
                end = w.size() - 2;
            }
            std::vector<std::string> cond(w.begin(), w.begin() + static_cast<long>(end));
            auto holds = [&]() {
                // query moves its index forward, so each check starts from a fresh copy of `at`.
                size_t i = at;
                std::string v = query(cond, i);
                // With no operator, any value other than "false", "0" or an empty string holds.
                if (i == cond.size()) return v == "true" || (v != "false" && v != "0" && !v.empty());
                if (i + 2 != cond.size()) malformed("wait until QUERY [OP VALUE] [timeout S]");
                return compare(v, cond[i], cond[i + 1]);
            };
            const int maxFrames = framesFor(timeout);
            // The condition is checked before the first frame, so one that already holds costs no
            // time, and a timeout of 0 still gets one check.
            for (int f = 0; f <= maxFrames; ++f) {
                if (holds()) return;
                frames(1);
            }
            size_t i = at;
            std::string v = query(cond, i);
            failed("waited " + fmtNumber(timeout) + " s but the condition still does not hold (value: " + v + ")");
        }
        const std::string& unit = arg(2, "'frames' or 's'");
        noMore(3);
        if (unit == "frames" || unit == "frame") frames(wholeNumber(a, "a whole number of frames", 0, INT_MAX - 1));
        else if (unit == "s") seconds(duration(a, "a number of seconds"));
        else malformed("wait takes 'frames' or 's', not '" + unit + "'");
        return;
    }
    if (cmd == "pref") {
        if (arg(1, "'set'") != "set") malformed("pref takes 'set'");
        const std::string& type = arg(2, "a type (int, float or string)");
        const std::string& key = arg(3, "a key");
        const std::string& value = arg(4, "a value");
        noMore(5);
        if (type == "int") {
            Prefs::setInt(key, wholeNumber(value, "a whole number", INT_MIN, INT_MAX));
        } else if (type == "float") {
            const double v = number(value, "a number");
            // Tested before the cast, because converting a double beyond the range of float is
            // undefined.
            if (std::fabs(v) > static_cast<double>(FLT_MAX)) {
                malformed("expected a number a float can hold (up to about 3.4e38), found '" + value + "'");
            }
            Prefs::setFloat(key, static_cast<float>(v));
        } else if (type == "string") {
            Prefs::setString(key, value);
        } else {
            malformed("pref type must be int, float or string, not '" + type + "'");
        }
        return;
    }
    if (cmd == "print") {
        size_t at = 1;
        std::string v = query(w, at);
        if (at != w.size()) malformed("unexpected '" + w[at] + "' after the query");
        std::string q;
        // Puts the quotes back around words with blanks, so the output reads like the script:
        // object "Main Menu" active = true.
        for (size_t i = 1; i < w.size(); ++i) q += (i > 1 ? " " : "") + quoteIfNeeded(w[i]);
        out_ << q << " = " << v << "\n";
        out_.flush();
        return;
    }
    if (cmd == "expect") {
        size_t at = 1;
        std::string v = query(w, at);
        // Exactly two words must remain. In "expect scene == Menu" the query leaves `at` at 2 and
        // the line has 4 words.
        if (at + 2 != w.size()) malformed("expect QUERY OP VALUE");
        const std::string& op = w[at];
        const std::string& expected = w[at + 1];
        if (!compare(v, op, expected)) {
            std::string q;
            for (size_t i = 1; i < at; ++i) q += (i > 1 ? " " : "") + quoteIfNeeded(w[i]);
            failed("expected " + q + " " + op + " " + quoteIfNeeded(expected) + ", but it is " + quoteIfNeeded(v));
        }
        return;
    }
    if (auto it = commands_.find(cmd); it != commands_.end()) {
        // The handler receives its arguments without the command word.
        std::vector<std::string> args(w.begin() + 1, w.end());
        CommandResult r = it->second(args);
        // Any code other than 0 and 2 ends the script as a failure with exit code 1. The frame
        // below runs only after success, so the next line sees the game one step later.
        if (r.code == 2) malformed(r.message);
        if (r.code != 0) failed(r.message);
        frames(1);
        return;
    }
    malformed("unknown command '" + cmd + "'");
}

}  // namespace app
