/*
 * Turns configuration text into a ServerConfig. loadConfigFile reads a whole file and hands its
 * text to parseConfig, which goes line by line, looks the key up in a table of integer settings
 * and then in a chain of special keys, and writes each value straight into the caller's struct. A
 * last pass through validateConfig checks the finished settings. Work stops at the first problem,
 * returning false with a message, to which loadConfigFile adds the path.
 */
#include "server/server_config.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "server/server_log.h"

namespace server {

namespace {

// Strips "\r" as well, so a file with Windows line endings parses the same. A blank string gives
// an empty one.
std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Succeeds only when all of v is one decimal number within lo..hi, both included; otherwise out is
// left untouched.
bool toInt(const std::string& v, long lo, long hi, long& out) {
    if (v.empty()) return false;
    // strtol sets errno on overflow but does not clear it on success, so an older error would
    // otherwise look like a bad number.
    errno = 0;
    char* end = nullptr;
    long n = std::strtol(v.c_str(), &end, 10);
    if (errno != 0 || !end || *end != '\0' || n < lo || n > hi) return false;
    out = n;
    return true;
}

}  // namespace

// Values are stored as the lines are read: keys that do not appear keep what the caller had, a
// repeated key takes its last value, and after a failure the earlier lines stay applied.
bool parseConfig(const std::string& text, ServerConfig& c, std::string& error) {
    struct IntKey {
        const char* name;
        int* field;
        long lo, hi;
    };
    // Each upper bound must fit an int, because the parsed long is cast to one below.
    const IntKey ints[] = {
        {"max_peers", &c.maxPeers, 1, 4095},
        {"max_peers_per_address", &c.maxPeersPerAddress, 1, 4095},
        {"max_rooms", &c.maxRooms, 1, 100000},
        {"max_players_per_room", &c.maxPlayersPerRoom, 1, 255},
        {"max_packet_bytes", &c.maxPacketBytes, 256, 1 << 20},
        {"max_stream_bytes", &c.maxStreamBytes, 16, 1 << 16},
        {"messages_per_second", &c.messagesPerSecond, 1, 100000},
        {"message_burst", &c.messageBurst, 1, 100000},
        {"max_strikes_per_second", &c.maxStrikesPerSecond, 1, 100000},
        {"max_properties_per_player", &c.maxPropertiesPerPlayer, 0, 4096},
        {"max_room_properties", &c.maxRoomProperties, 0, 4096},
        {"max_property_bytes", &c.maxPropertyBytes, 16, 65536},
        {"max_views_per_player", &c.maxViewsPerPlayer, 0, 999},
        {"max_room_views", &c.maxRoomViews, 0, 999},
        {"max_scene_views", &c.maxSceneViews, 0, 100000},
        {"max_rpc_name_length", &c.maxRpcNameLength, 1, 256},
        {"max_rpc_args", &c.maxRpcArgs, 0, 64},
        {"max_name_length", &c.maxNameLength, 1, 256},
        {"max_resource_length", &c.maxResourceLength, 1, 256},
        {"max_string_bytes", &c.maxStringBytes, 1, 65536},
        {"max_depth", &c.maxDepth, 2, 16},
        {"send_rate", &c.sendRate, 10, 20},
        {"peer_timeout_ms", &c.peerTimeoutMs, 100, 3999},
        {"player_ttl_cap_ms", &c.playerTtlCapMs, 0, 3600000},
        {"empty_room_ttl_cap_ms", &c.emptyRoomTtlCapMs, 0, 3600000},
        {"log_file_max_bytes", &c.logFileMaxBytes, 1024, INT_MAX},
        {"log_file_keep", &c.logFileKeep, 0, 100},
    };
    std::istringstream in(text);
    std::string line;
    for (int no = 1; std::getline(in, line); ++no) {
        // The comment is cut before the split, so a value cannot contain "#". For example,
        // "send_rate = 12 # slow" ends up as key "send_rate" and value "12", which lies within
        // 10..20.
        auto hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        line = trim(line);
        if (line.empty()) continue;
        // Only the first "=" splits the line, so a value may contain more of them.
        auto eq = line.find('=');
        auto where = "line " + std::to_string(no) + ": ";
        if (eq == std::string::npos) {
            error = where + "expected key = value";
            return false;
        }
        std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        bool known = false;
        for (const IntKey& k : ints) {
            if (key != k.name) continue;
            long n;
            if (!toInt(value, k.lo, k.hi, n)) {
                error = where + key + " needs a whole number from " + std::to_string(k.lo) + " to " + std::to_string(k.hi);
                return false;
            }
            *k.field = static_cast<int>(n);
            known = true;
        }
        if (known) continue;
        if (key == "port") {
            long n;
            if (!toInt(value, 0, 65535, n)) {
                error = where + "port needs a number from 0 to 65535";
                return false;
            }
            c.port = static_cast<std::uint16_t>(n);
        } else if (key == "bind") {
            c.bind = value;
        } else if (key == "app_id") {
            c.appId = value;
        } else if (key == "log_level") {
            // The parsed level is used only as a check; the config keeps the text.
            LogLevel l;
            if (!parseLogLevel(value, l)) {
                error = where + "log_level is one of error, warn, info, debug";
                return false;
            }
            c.logLevel = value;
        } else if (key == "log_file") {
            c.logFile = value;
        } else {
            error = where + "unknown key '" + key + "'";
            return false;
        }
    }
    // Catches what the loop accepts unchecked, such as an empty or overlong app_id. These errors
    // carry no line number, since they concern the settings as a whole.
    return validateConfig(c, error);
}

bool loadConfigFile(const std::string& path, ServerConfig& cfg, std::string& error) {
    std::ifstream f(path);
    if (!f) {
        error = "cannot read " + path;
        return false;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    if (!parseConfig(ss.str(), cfg, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// Repeats two ranges of the parser's table so that a struct filled in by other means is checked
// too; change both places together.
bool validateConfig(const ServerConfig& c, std::string& error) {
    if (c.appId.empty() || c.appId.size() > 31) {
        error = "app_id needs 1 to 31 characters";
        return false;
    }
    if (c.sendRate < 10 || c.sendRate > 20) {
        error = "send_rate must be 10 to 20 messages per second";
        return false;
    }
    // The limit stays just under the 4000 ms that a Room starts with as its playerTtlMs.
    if (c.peerTimeoutMs < 100 || c.peerTimeoutMs >= 4000) {
        error = "peer_timeout_ms must be 100 to 3999 (a dead peer is noticed within the player time to live)";
        return false;
    }
    if (c.messageBurst < 1 || c.messagesPerSecond < 1) {
        error = "messages_per_second and message_burst must be positive";
        return false;
    }
    return true;
}

}  // namespace server
