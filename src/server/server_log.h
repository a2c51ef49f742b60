// The server's log: lines to standard error and to a file rotated by size.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace server {

enum class LogLevel { Error = 0, Warn = 1, Info = 2, Debug = 3 };
bool parseLogLevel(const std::string& s, LogLevel& out);

class ServerLog {
public:
    ServerLog() = default;
    ~ServerLog();
    void setLevel(LogLevel l) { level_ = l; }
    void setStderr(bool on) { stderr_ = on; }
    /// Logs to `path` as well; when it passes `maxBytes` it becomes path.1 (path.1 becomes
    /// path.2 ... up to `keep`) and a new file starts. False when the file cannot be opened.
    bool setFile(const std::string& path, long maxBytes, int keep);
    void error(const std::string& s) { write(LogLevel::Error, s); }
    void warn(const std::string& s) { write(LogLevel::Warn, s); }
    void info(const std::string& s) { write(LogLevel::Info, s); }
    void debug(const std::string& s) { write(LogLevel::Debug, s); }
    bool enabled(LogLevel l) const { return static_cast<int>(l) <= static_cast<int>(level_); }

private:
    void write(LogLevel l, const std::string& s);
    void rotate();
    LogLevel level_ = LogLevel::Info;
    bool stderr_ = true;
    std::string path_;
    long maxBytes_ = 0;
    int keep_ = 0;
    std::FILE* file_ = nullptr;
    long written_ = 0;
    std::mutex mu_;
};

}  // namespace server
