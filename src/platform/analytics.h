// Analytics: custom events by name, fire and forget. Written as JSON lines to
// <data dir>/analytics.jsonl, one object a line:
//   {"time":"2026-12-24T10:50:41Z","event":"2020_android_menu_customize","run":"5f0c3a9e1b7d4c22"}
// ("run" is the same for every event of one run of the program) and kept in memory for tests.
// Switched off (the "analytics = off" setting), events are neither written nor kept.
#pragma once

#include <string>
#include <vector>

namespace engine {

class Analytics {
public:
    static void customEvent(const std::string& name);
    static const std::vector<std::string>& recorded();
    static void clearRecorded();
    static void setEnabled(bool enabled);
    static bool enabled();
    /// 16 hexadecimal digits naming this run of the program.
    static const std::string& runId();
};

}  // namespace engine
