#include "platform/log.h"

#include <cstdio>
#include <deque>
#include <fstream>

namespace engine {

namespace {
struct LogState {
    std::vector<std::string> recent;
    std::ofstream file;
    bool verbose = false;
};
LogState& state() {
    static LogState s;
    return s;
}
constexpr size_t kRecentLimit = 4000;

void keep(const std::string& line) {
    auto& r = state().recent;
    if (r.size() >= kRecentLimit) r.erase(r.begin(), r.begin() + kRecentLimit / 4);
    r.push_back(line);
    if (state().file.is_open()) {
        state().file << line << '\n';
        state().file.flush();
    }
}
}  // namespace

void Log::info(const std::string& line) {
    keep(line);
    if (state().verbose) std::fprintf(stderr, "%s\n", line.c_str());
}

void Log::error(const std::string& line) {
    keep("error: " + line);
    std::fprintf(stderr, "vantori: %s\n", line.c_str());
}

void Log::setFile(const std::string& path) {
    auto& f = state().file;
    if (f.is_open()) f.close();
    if (!path.empty()) f.open(path, std::ios::app);
}

void Log::setVerbose(bool v) { state().verbose = v; }
const std::vector<std::string>& Log::recent() { return state().recent; }
void Log::clearRecent() { state().recent.clear(); }

bool Log::contains(const std::string& text) {
    for (auto& l : state().recent)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace engine
