/*
 * Records named events twice: in a list in memory, and as one JSON line each in a file under the
 * data directory. Both happen in customEvent(), which does nothing while the enabled flag is off.
 * The lines of one process share a run id, made on first use, so its events can be grouped later.
 * The list holds the names as given, while the file gets them escaped.
 */
#include "platform/analytics.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <random>

#include "platform/paths.h"

namespace engine {

namespace {
std::vector<std::string>& records() {
    static std::vector<std::string> r;
    return r;
}
bool& enabledFlag() {
    static bool on = true;
    return on;
}
std::string jsonEscape(const std::string& s) {
    std::string out;
    // The unsigned type matters: as signed chars, UTF-8 bytes would be negative and pass the `<
    // 0x20` test. Here they are copied through unchanged.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') { out += '\\'; out += static_cast<char>(c); }
        else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else out += static_cast<char>(c);
    }
    return out;
}
}  // namespace

void Analytics::setEnabled(bool enabled) { enabledFlag() = enabled; }
bool Analytics::enabled() { return enabledFlag(); }

const std::string& Analytics::runId() {
    static const std::string id = [] {
        std::random_device rd;
        std::uint64_t v = (static_cast<std::uint64_t>(rd()) << 32) ^ rd() ^
                          static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        // 16 hex digits and the terminator.
        char buf[17];
        std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
        return std::string(buf);
    }();
    return id;
}

void Analytics::customEvent(const std::string& name) {
    if (!enabledFlag()) return;
    // Stored before the file is opened, so the event is in recorded() even when the file cannot be
    // written.
    records().push_back(name);
    std::ofstream f(Paths::join(Paths::dataDir(), "analytics.jsonl"), std::ios::app);
    if (!f) return;  // fire and forget
    auto t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &tm);
    f << "{\"time\":\"" << when << "\",\"event\":\"" << jsonEscape(name) << "\",\"run\":\"" << runId() << "\"}\n";
}

const std::vector<std::string>& Analytics::recorded() { return records(); }
void Analytics::clearRecorded() { records().clear(); }

}  // namespace engine
