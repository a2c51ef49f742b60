// Analytics: custom events by name, fire and forget. Written as JSON lines to
// <data dir>/analytics.jsonl and kept in memory for tests.
#pragma once

#include <string>
#include <vector>

namespace engine {

class Analytics {
public:
    static void customEvent(const std::string& name);
    static const std::vector<std::string>& recorded();
    static void clearRecorded();
};

}  // namespace engine
