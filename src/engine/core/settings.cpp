/*
 * Keeps string settings in two process-wide maps, one filled from a file and one from code.
 * Lookups try the code's values first, so set() wins whether it comes before or after load().
 * getBool() builds on has() and get(), turning the stored text into a flag.
 */
#include "platform/settings.h"

#include <fstream>
#include <map>

#include "platform/log.h"

namespace engine {

namespace {
struct Store {
    std::map<std::string, std::string> file, overrides;
};
Store& store() {
    static Store s;
    return s;
}
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}
}  // namespace

bool Settings::load(const std::string& path) {
    // Emptied before the file is opened, so a failed load leaves no file values behind; overrides
    // stay.
    store().file.clear();
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string t = trim(line);
        // A '#' starts a comment only at the start of a line; later it belongs to the value.
        if (t.empty() || t[0] == '#') continue;
        size_t eq = t.find('=');
        std::string key = eq == std::string::npos ? "" : trim(t.substr(0, eq));
        if (key.empty()) {
            Log::error("settings: " + path + ":" + std::to_string(number) + " is not 'key = value'; skipped");
            continue;
        }
        // Only the first '=' splits: "a = b=c" stores "b=c". A repeated key keeps its last value.
        store().file[key] = trim(t.substr(eq + 1));
    }
    return true;
}

void Settings::set(const std::string& key, const std::string& value) { store().overrides[key] = value; }

bool Settings::has(const std::string& key) { return store().overrides.count(key) || store().file.count(key); }

std::string Settings::get(const std::string& key, const std::string& defaultValue) {
    if (auto it = store().overrides.find(key); it != store().overrides.end()) return it->second;
    if (auto it = store().file.find(key); it != store().file.end()) return it->second;
    return defaultValue;
}

bool Settings::getBool(const std::string& key, bool defaultValue) {
    if (!has(key)) return defaultValue;
    std::string v = get(key);
    if (v == "on" || v == "true" || v == "yes" || v == "1") return true;
    if (v == "off" || v == "false" || v == "no" || v == "0") return false;
    // Matching is case-sensitive, so "On" lands here.
    Log::error("settings: " + key + " = '" + v + "' is not on or off; using " + (defaultValue ? "on" : "off"));
    return defaultValue;
}

void Settings::clear() {
    store().file.clear();
    store().overrides.clear();
}

}  // namespace engine
