// Settings of the installation: plain "key = value" lines read from a file at start-up
// (<data dir>/settings.conf unless the command line names another), with values given on the
// command line laid over them. Unlike the preference store, the game never writes them.
//
//   # a comment
//   ads = fill=0.7
//   analytics = off
//
// Keys are words with dots ("ads.game_id"); blanks around keys and values are dropped; a line
// without '=' is reported once in the log and skipped. Every reader gives its own default, so
// a missing file or key changes nothing.
#pragma once

#include <string>

namespace engine {

class Settings {
public:
    /// The file read at start-up.
    static constexpr const char* defaultFileName = "settings.conf";

    /// Reads `path`, replacing what an earlier load read (command-line values stay on top).
    /// A missing file is not an error; returns whether the file was read.
    static bool load(const std::string& path);
    /// Sets a value that wins over the file (a command-line flag).
    static void set(const std::string& key, const std::string& value);
    static bool has(const std::string& key);
    static std::string get(const std::string& key, const std::string& defaultValue = "");
    /// "on", "true", "yes", "1" read as true, "off", "false", "no", "0" as false; anything
    /// else reads as the default (and says so in the log).
    static bool getBool(const std::string& key, bool defaultValue);
    /// Forgets the file's and the command line's values.
    static void clear();
};

}  // namespace engine
