// Plain log and error lines. Info lines go to the log file (and to standard error when
// verbose); error lines go to both always. Tests capture the lines in memory.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

class Log {
public:
    static void info(const std::string& line);
    static void error(const std::string& line);
    /// Writes lines to this file as well (appending); "" stops file logging. The file is kept
    /// under a size: once a line takes it past the limit it becomes FILE.1 (FILE.1 becomes
    /// FILE.2 and so on; the oldest beyond the kept count goes) and a new FILE starts.
    static void setFile(const std::string& path);
    /// The size limit of the log file and how many earlier files are kept (default 1 MiB, 3).
    static void setFileLimit(std::size_t maxBytes, int keptFiles);
    static void setVerbose(bool verbose);
    /// The last lines logged (at most a few thousand), oldest first; errors start with "error: ".
    static const std::vector<std::string>& recent();
    static void clearRecent();
    /// True when some recent line contains `text`.
    static bool contains(const std::string& text);
};

}  // namespace engine
