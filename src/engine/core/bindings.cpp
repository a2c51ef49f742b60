// The player's controls file: actions bound to keys and gamepad buttons, applied where the
// devices' presses come in.
#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "platform/input.h"
#include "platform/log.h"

namespace engine {

namespace {

struct KeyAction {
    const char* name;
    // Other keys bound to the action are translated into this one.
    Key gameKey;                 ///< what the game listens to
    std::vector<Key> defaults;   ///< what a fresh file binds
};
struct PadAction {
    const char* name;
    // What translate() returns for a button bound to this action; defaultButton serves just to
    // write the default file.
    GamepadButton gameButton;
    GamepadButton defaultButton;
};

// The table's order is the order of lines in the default file. Names are matched exactly against
// the file, so changing one makes existing files log it as no action.
const std::vector<KeyAction>& keyActions() {
    static const std::vector<KeyAction> a = {
        {"throttle", Key::W, {Key::W, Key::Up}},       {"brake", Key::S, {Key::S, Key::Down}},
        {"steer_left", Key::A, {Key::A, Key::Left}},   {"steer_right", Key::D, {Key::D, Key::Right}},
        {"handbrake", Key::Space, {Key::Space}},       {"camera", Key::C, {Key::C}},
        {"lights", Key::L, {Key::L}},                  {"reset", Key::R, {Key::R}},
        {"drift", Key::F, {Key::F}},                   {"slow_motion", Key::T, {Key::T}},
        {"pause", Key::Escape, {Key::Escape}},
    };
    return a;
}

const std::vector<PadAction>& padActions() {
    static const std::vector<PadAction> a = {
        {"pad.handbrake", GamepadButton::A, GamepadButton::A},
        {"pad.back", GamepadButton::B, GamepadButton::B},
        {"pad.boost", GamepadButton::X, GamepadButton::X},
        {"pad.camera", GamepadButton::Y, GamepadButton::Y},
        {"pad.pause", GamepadButton::Start, GamepadButton::Start},
        {"pad.lights", GamepadButton::DPadUp, GamepadButton::DPadUp},
        {"pad.reset", GamepadButton::DPadDown, GamepadButton::DPadDown},
        {"pad.drift", GamepadButton::DPadLeft, GamepadButton::DPadLeft},
        {"pad.slow_motion", GamepadButton::DPadRight, GamepadButton::DPadRight},
        {"pad.gear_down", GamepadButton::LeftShoulder, GamepadButton::LeftShoulder},
        {"pad.gear_up", GamepadButton::RightShoulder, GamepadButton::RightShoulder},
    };
    return a;
}

// Serves both directions: load() looks up names and buttonName() looks up buttons. Names must be
// lower case, because splitList() lowers what it reads from the file.
const std::pair<const char*, GamepadButton> kButtonNames[] = {
    {"a", GamepadButton::A},           {"b", GamepadButton::B},
    {"x", GamepadButton::X},           {"y", GamepadButton::Y},
    {"back", GamepadButton::Back},     {"start", GamepadButton::Start},
    {"leftshoulder", GamepadButton::LeftShoulder}, {"rightshoulder", GamepadButton::RightShoulder},
    {"dpup", GamepadButton::DPadUp},   {"dpdown", GamepadButton::DPadDown},
    {"dpleft", GamepadButton::DPadLeft}, {"dpright", GamepadButton::DPadRight},
};

const char* buttonName(GamepadButton b) {
    for (const auto& [n, v] : kButtonNames)
        if (v == b) return n;
    return "?";
}

// Each array is indexed by what was physically pressed and holds what the game should see. This
// relies on the enum values running from 0 up to Count without leaving that range.
struct BindingState {
    std::array<Key, static_cast<size_t>(Key::Count)> keys{};
    std::array<GamepadButton, static_cast<size_t>(GamepadButton::Count)> buttons{};
    // The braces above zero every entry, which would map each key to the value 0; clear() turns
    // that into "every key is itself".
    BindingState() { clear(); }
    void clear() {
        for (size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<Key>(i);
        for (size_t i = 0; i < buttons.size(); ++i) buttons[i] = static_cast<GamepadButton>(i);
    }
};
BindingState& bindings() {
    static BindingState s;
    return s;
}

// Carriage returns count as blanks, so files with Windows line ends parse the same. An all-blank
// string is caught before substr, which would throw on npos.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Empty items are dropped and the rest lowered: " W, ,Up" gives "w" and "up".
std::vector<std::string> splitList(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream ss(s);
    std::string item;
    while (std::getline(ss, item, ',')) {
        std::string t = trim(item);
        // The parameter is unsigned char because tolower is undefined for negative values, which a
        // plain char can hold for non-ASCII bytes.
        std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
        if (!t.empty()) out.push_back(t);
    }
    return out;
}

}  // namespace

// Builds the text from the same tables that load() parses with, so an action added to a table
// appears in new files without further work.
std::string Bindings::defaultsText() {
    std::string t =
        "# Vantori controls. One action a line: ACTION = KEY[, KEY...]; for the gamepad\n"
        "# pad.ACTION = BUTTON[, BUTTON...]. A key or button named here does what its line says;\n"
        "# one named nowhere keeps its own job. Delete this file to get these defaults back.\n"
        "# Keys: a-z, 0-9, f1-f12, space, enter, escape, backspace, tab, left, right, up, down,\n"
        "#       shift, rshift, ctrl, rctrl, alt, delete, home, end\n"
        "# Buttons: a, b, x, y, back, start, leftshoulder, rightshoulder, dpup, dpdown, dpleft, dpright\n"
        "# Gamepad mappings of unusual controllers: gamecontrollerdb.txt beside this file\n"
        "# (SDL's game controller database format), or SDL_GAMECONTROLLERCONFIG.\n";
    for (const KeyAction& a : keyActions()) {
        t += a.name;
        t += " = ";
        for (size_t i = 0; i < a.defaults.size(); ++i) t += (i ? ", " : "") + keyName(a.defaults[i]);
        t += "\n";
    }
    for (const PadAction& a : padActions()) t += std::string(a.name) + " = " + buttonName(a.defaultButton) + "\n";
    return t;
}

// Returns true once the file was read, or written with defaults, even if single lines were bad;
// those are logged and skipped. False means the file could not be read or written.
bool Bindings::load(const std::string& path) {
    // Starts from the identity mapping, so every early return leaves working controls and bindings
    // from an earlier load do not linger.
    reset();
    namespace fs = std::filesystem;
    // The error_code overloads report failure without throwing. A directory that could not be
    // created shows up below as a failed write.
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        fs::create_directories(fs::path(path).parent_path(), ec);
        std::ofstream out(path);
        out << defaultsText();
        // A stream that failed to open also fails this test, so one check covers opening and
        // writing.
        if (!out) {
            Log::error("controls: cannot write the default controls to " + path);
            return false;
        }
        Log::info("controls: wrote the default controls to " + path);
        // The new file need not be parsed: default keys stay themselves and each pad default
        // equals its game button, so the identity mapping already matches it.
        return true;
    }
    std::ifstream in(path);
    if (!in) {
        Log::error("controls: cannot read " + path + "; the default controls apply");
        return false;
    }
    BindingState& s = bindings();
    std::string line;
    int no = 0;
    while (std::getline(in, line)) {
        ++no;
        const std::string where = path + ":" + std::to_string(no) + ": ";
        // A # starts a comment anywhere in the line, not just at its beginning.
        if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        line = trim(line);
        if (line.empty()) continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            Log::error("controls: " + where + "expected ACTION = KEY, found '" + line + "'");
            continue;
        }
        const std::string action = trim(line.substr(0, eq));
        // The list may be empty: "drift =" is a valid line that changes no mapping, and the key F
        // still acts as itself.
        const std::vector<std::string> names = splitList(line.substr(eq + 1));
        bool known = false;
        for (const KeyAction& a : keyActions()) {
            if (action != a.name) continue;
            known = true;
            for (const std::string& n : names) {
                const Key k = keyFromName(n);
                if (k == Key::None) Log::error("controls: " + where + "'" + n + "' is no key");
                // The game listens to an action's default keys itself (Up also moves through
                // menus), so they stay themselves.
                else if (std::find(a.defaults.begin(), a.defaults.end(), k) != a.defaults.end()) s.keys[static_cast<size_t>(k)] = k;
                else s.keys[static_cast<size_t>(k)] = a.gameKey;
            }
        }
        // Buttons have no exception for defaults: "pad.handbrake = b" stores A in the entry for B,
        // and a later "pad.back = b" puts B back.
        for (const PadAction& a : padActions()) {
            if (action != a.name) continue;
            known = true;
            for (const std::string& n : names) {
                bool found = false;
                for (const auto& [bn, b] : kButtonNames)
                    if (n == bn) {
                        s.buttons[static_cast<size_t>(b)] = a.gameButton;
                        found = true;
                    }
                if (!found) Log::error("controls: " + where + "'" + n + "' is no gamepad button");
            }
        }
        // Concerns the action name alone; a bad key under a known action has already logged its
        // own error.
        if (!known) Log::error("controls: " + where + "'" + action + "' is no action");
    }
    return true;
}

Key Bindings::translate(Key pressed) {
    const size_t i = static_cast<size_t>(pressed);
    return i < bindings().keys.size() ? bindings().keys[i] : pressed;
}

GamepadButton Bindings::translate(GamepadButton pressed) {
    const size_t i = static_cast<size_t>(pressed);
    return i < bindings().buttons.size() ? bindings().buttons[i] : pressed;
}

void Bindings::reset() { bindings().clear(); }

}  // namespace engine
