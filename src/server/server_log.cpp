/*
 * Formats log lines and sends them to standard error and an optional file. write drops lines above
 * the current level, then holds the mutex while it outputs the line, counts its bytes and, once
 * the limit is reached, calls rotate.
 */
#include "server/server_log.h"

#include <chrono>
#include <ctime>
#include <filesystem>

namespace server {

bool parseLogLevel(const std::string& s, LogLevel& out) {
    if (s == "error") out = LogLevel::Error;
    else if (s == "warn") out = LogLevel::Warn;
    else if (s == "info") out = LogLevel::Info;
    else if (s == "debug") out = LogLevel::Debug;
    else return false;
    return true;
}

ServerLog::~ServerLog() {
    if (file_) std::fclose(file_);
}

// An empty path turns file logging off and counts as success.
bool ServerLog::setFile(const std::string& path, long maxBytes, int keep) {
    std::lock_guard<std::mutex> lock(mu_);
    if (file_) std::fclose(file_);
    file_ = nullptr;
    path_ = path;
    maxBytes_ = maxBytes;
    keep_ = keep;
    if (path.empty()) return true;
    file_ = std::fopen(path.c_str(), "a");
    if (!file_) return false;
    std::error_code ec;
    // Appending continues an existing file, so its present size counts towards the limit.
    auto size = std::filesystem::file_size(path, ec);
    written_ = ec ? 0 : static_cast<long>(size);
    return true;
}

// Runs with mu_ already held by write, so it must not lock it again.
void ServerLog::rotate() {
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ec;
    // Goes from the highest number down so no file is overwritten before it has moved: with keep_
    // 3, .2 becomes .3, then .1 becomes .2. Missing files merely set ec, which is ignored.
    for (int i = keep_ - 1; i >= 1; --i)
        std::filesystem::rename(path_ + "." + std::to_string(i), path_ + "." + std::to_string(i + 1), ec);
    if (keep_ > 0) std::filesystem::rename(path_, path_ + ".1", ec);
    else std::filesystem::remove(path_, ec);
    file_ = std::fopen(path_.c_str(), "w");
    written_ = 0;
}

void ServerLog::write(LogLevel l, const std::string& s) {
    if (!enabled(l)) return;
    // Indexed by LogLevel, so the order must match the enum.
    static const char* names[] = {"error", "warn", "info", "debug"};
    std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    char stamp[32];
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    std::string line = std::string(stamp) + " " + names[static_cast<int>(l)] + ": " + s + "\n";
    std::lock_guard<std::mutex> lock(mu_);
    if (stderr_) std::fputs(line.c_str(), stderr);
    if (file_) {
        std::fputs(line.c_str(), file_);
        std::fflush(file_);
        written_ += static_cast<long>(line.size());
        if (maxBytes_ > 0 && written_ >= maxBytes_) rotate();
    }
}

}  // namespace server
