/*
 * Collects log lines in memory and, once setFile has named a path, appends them to that file. Both
 * info and error pass through keep, which stores the line, writes it and rotates the file when it
 * outgrows the limit. setFileLimit only stores its values; the next write or setFile applies them.
 */
#include "platform/log.h"

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>

namespace engine {

namespace {
struct LogState {
    std::vector<std::string> recent;
    std::ofstream file;
    std::string path;
    std::size_t written = 0;  ///< bytes in the current file
    std::size_t maxBytes = 1u << 20;
    int kept = 3;
    bool verbose = false;
};
LogState& state() {
    static LogState s;
    return s;
}
constexpr size_t kRecentLimit = 4000;

/// FILE -> FILE.1 -> FILE.2 ...; the oldest kept one is removed first.
void rotate(LogState& s) {
    namespace fs = std::filesystem;
    // Passing ec makes a missing file a non-event instead of an exception.
    std::error_code ec;
    if (s.file.is_open()) s.file.close();
    if (s.kept <= 0) {
        fs::remove(s.path, ec);
    } else {
        fs::remove(s.path + "." + std::to_string(s.kept), ec);
        // Counts down so no file overwrites one not yet moved: with kept at 3, .2 becomes .3, then
        // .1 becomes .2.
        for (int i = s.kept - 1; i >= 1; --i)
            fs::rename(s.path + "." + std::to_string(i), s.path + "." + std::to_string(i + 1), ec);
        fs::rename(s.path, s.path + ".1", ec);
    }
    s.file.open(s.path, std::ios::trunc);
    s.written = 0;
}

void keep(const std::string& line) {
    auto& r = state().recent;
    // Drops the oldest 1000 lines at once, so the costly shift is rare.
    if (r.size() >= kRecentLimit) r.erase(r.begin(), r.begin() + kRecentLimit / 4);
    r.push_back(line);
    LogState& s = state();
    if (s.file.is_open()) {
        s.file << line << '\n';
        // Flushed per line so the file is current if the process aborts.
        s.file.flush();
        s.written += line.size() + 1;
        if (s.written > s.maxBytes) rotate(s);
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
    LogState& s = state();
    if (s.file.is_open()) s.file.close();
    s.path = path;
    s.written = 0;
    if (path.empty()) return;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // Appending continues from the existing size; a missing file leaves 0.
    if (!ec) s.written = static_cast<std::size_t>(size);
    if (s.written > s.maxBytes) rotate(s);
    else s.file.open(path, std::ios::app);
}

void Log::setFileLimit(std::size_t maxBytes, int keptFiles) {
    LogState& s = state();
    s.maxBytes = maxBytes;
    s.kept = keptFiles < 0 ? 0 : keptFiles;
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
