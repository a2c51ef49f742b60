// What the loader and the readers of one data asset share (engine only).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/asset.h"

namespace engine {

struct AssetReader::Context {
    std::string file;                  // "assets/CarsData/Jeep Wrangler.json"
    int errors = 0;
    std::map<std::string, int> lines;  // field path ("bodyColorHolder.defaultColor") -> line
    std::set<std::string> asked;       // field paths a reader looked up
    std::set<std::string> opened;      // object paths read through a reader ("" is the top)
    std::set<std::string> said;        // lines already logged for this file

    /// Logs `line` unless it was said before for this file.
    void say(const std::string& line);
    /// " (line N)" for a known field path, else "".
    std::string at(const std::string& path) const;
};

/// One key of a JSON text: its field path, its line (from 1) and its byte offset.
struct JsonField {
    std::string path;
    int line;
    std::size_t offset;
};

/// Every key of `text` in order, with paths as the readers name them ("a.b", "list[2].c").
/// Tolerates broken text: it stops where the text stops making sense.
std::vector<JsonField> scanJsonFields(const std::string& text);

}  // namespace engine
