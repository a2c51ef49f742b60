// Typed reads from a JSON node, with errors that name the file, the field and its line.
#include <nlohmann/json.hpp>

#include <cfloat>
#include <climits>
#include <cmath>
#include <sstream>

#include "engine/core/asset_context.h"
#include "platform/asset.h"
#include "platform/log.h"

namespace engine {

using nlohmann::json;

namespace {
// Readers hold their nodes as untyped pointers. The pointer passed here must be non-null and point
// at a live json value.
const json& J(const void* p) { return *static_cast<const json*>(p); }

// Nine significant digits tell any two floats apart, so the float 0.1 shows as 0.100000001 while
// 0.5 stays 0.5.
std::string numberText(double v) {
    std::ostringstream out;
    out.precision(9);
    out << v;
    return out.str();
}

// A value as error messages quote it. Longer text is cut to 37 characters plus "...", 40 in all.
std::string jsonText(const json& j) {
    if (j.is_number_float()) return numberText(j.get<double>());
    std::string text = j.dump();
    return text.size() > 40 ? text.substr(0, 37) + "..." : text;
}

/// A float from a JSON number, false when it is no number or beyond what a float holds.
bool toFloat(const json& j, float& out) {
    if (!j.is_number()) return false;
    const double v = j.get<double>();
    // Tested before the cast, because converting a double beyond the float range is undefined.
    // 1e39 fails here.
    if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(FLT_MAX)) return false;
    out = static_cast<float>(v);
    return true;
}

/// An int from a JSON whole number (or a float with no fraction), false when out of range.
bool toInt(const json& j, int& out) {
    // Must come before the signed branch: is_number_integer() is also true for unsigned values,
    // and 18446744073709551615 read as a signed 64-bit number would turn into -1 and pass.
    if (j.is_number_unsigned()) {
        const auto v = j.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(INT_MAX)) return false;
        out = static_cast<int>(v);
        return true;
    }
    if (j.is_number_integer()) {
        const auto v = j.get<std::int64_t>();
        if (v < INT_MIN || v > INT_MAX) return false;
        out = static_cast<int>(v);
        return true;
    }
    if (j.is_number_float()) {
        const double v = j.get<double>();
        // The negated range test also refuses NaN, and it makes the cast below well defined. 3.0
        // gives 3; 3.5 is refused.
        if (!(v >= static_cast<double>(INT_MIN) && v <= static_cast<double>(INT_MAX)) || v != std::floor(v)) {
            return false;
        }
        out = static_cast<int>(v);
        return true;
    }
    return false;
}
}  // namespace

void AssetReader::Context::say(const std::string& line) {
    // insert() tells whether the text is new, so reading the same bad field twice logs one line.
    if (said.insert(line).second) Log::error(line);
}

std::string AssetReader::Context::at(const std::string& path) const {
    // An element of a list has no key of its own: it is on its list's line, or after it.
    for (std::string p = path; !p.empty();) {
        if (auto it = lines.find(p); it != lines.end()) return " (line " + std::to_string(it->second) + ")";
        // Cuts the last step off the path and tries again: "wheels[2].size" becomes "wheels[2]",
        // then "wheels". A path with no separator left has no line to report.
        const std::size_t cut = p.find_last_of(".[");
        if (cut == std::string::npos) break;
        p.erase(cut);
    }
    return "";
}

// A reader without a context: its errors carry no line numbers and repeats are not held back.
// `errors` may be null, and then nothing is counted.
AssetReader::AssetReader(const void* node, std::string file, std::string path, int* errors)
    : node_(node), file_(std::move(file)), path_(std::move(path)), errors_(errors) {}

// The context must outlive the reader, which keeps pointers to it and to its error count. Creating
// the reader is what marks its object path as opened.
AssetReader::AssetReader(const void* node, Context* context, std::string path)
    : node_(node), file_(context->file), path_(std::move(path)), errors_(&context->errors), context_(context) {
    context_->opened.insert(path_);
}

std::string AssetReader::fieldPath(std::string_view key) const {
    return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

// The reads report their bad values here. It counts and logs but does not throw, so the caller
// carries on with the value it had. With a context, a repeated message is still counted although
// it is logged once.
void AssetReader::fail(std::string_view key, std::string_view what) const {
    if (errors_) ++*errors_;
    const std::string path = fieldPath(key);
    if (context_) {
        context_->say(file_ + ": field '" + path + "'" + context_->at(path) + ": " + std::string(what));
    } else {
        Log::error(file_ + ": field '" + path + "': " + std::string(what));
    }
}

// Finds the value for the reads. A node that is no object, a missing key and a JSON null all give
// null, so writing null in the file acts like leaving the field out. The result points into the
// JSON tree and lasts only as long as that tree.
const void* AssetReader::lookup(std::string_view key) const {
    const json& n = J(node_);
    if (!n.is_object()) return nullptr;
    // Noted before the search, so keys the file lacks count as asked for too.
    if (context_) context_->asked.insert(fieldPath(key));
    auto it = n.find(std::string(key));
    if (it == n.end() || it->is_null()) return nullptr;
    return &*it;
}

bool AssetReader::has(std::string_view key) const { return lookup(key) != nullptr; }

// Checks presence only. A value of the wrong type passes here and is reported by the read that
// follows.
bool AssetReader::require(std::string_view key, std::string_view defaultText) const {
    if (has(key)) return true;
    fail(key, "is required but missing; using " + std::string(defaultText));
    return false;
}

void AssetReader::read(std::string_view key, int& out) const {
    read(key, out, INT_MIN, INT_MAX);
}

// `out` holds the default on entry. A missing field leaves it alone without a message; a bad one
// leaves it alone and names it in the error.
void AssetReader::read(std::string_view key, int& out, int min, int max) const {
    const void* p = lookup(key);
    if (!p) return;
    const json& j = J(p);
    int v = 0;
    // The order of the tests picks the message. With a range of 1 to 10, text gets "expected a
    // whole number", 2.5 gets "not 2.5", and 12 gets "out of range". 4.0 passes as 4.
    if (!j.is_number()) {
        fail(key, "expected a whole number; using " + std::to_string(out));
    } else if (j.is_number_float() && std::isfinite(j.get<double>()) && j.get<double>() != std::floor(j.get<double>())) {
        fail(key, "expected a whole number, not " + jsonText(j) + "; using " + std::to_string(out));
    } else if (!toInt(j, v) || v < min || v > max) {
        fail(key, jsonText(j) + " is out of range (" + std::to_string(min) + " to " + std::to_string(max) +
                      "); using " + std::to_string(out));
    } else {
        out = v;
    }
}

void AssetReader::read(std::string_view key, float& out) const {
    read(key, out, -FLT_MAX, FLT_MAX);
}

void AssetReader::read(std::string_view key, float& out, float min, float max) const {
    const void* p = lookup(key);
    if (!p) return;
    const json& j = J(p);
    float v = 0;
    if (!j.is_number()) {
        fail(key, "expected a number; using " + numberText(out));
    } else if (!toFloat(j, v) || v < min || v > max) {
        fail(key, jsonText(j) + " is out of range (" + numberText(min) + " to " + numberText(max) + "); using " +
                      numberText(out));
    } else {
        out = v;
    }
}

void AssetReader::read(std::string_view key, double& out) const {
    const void* p = lookup(key);
    if (!p) return;
    if (J(p).is_number()) out = J(p).get<double>();
    else fail(key, "expected a number; using " + numberText(out));
}

void AssetReader::read(std::string_view key, bool& out) const {
    const void* p = lookup(key);
    if (!p) return;
    const json& j = J(p);
    // The whole numbers 0 and 1 count as false and true. 2 is refused, and so is 1.0, which is
    // stored as a float.
    int v = -1;
    if (j.is_boolean()) out = j.get<bool>();
    else if (j.is_number_integer() && toInt(j, v) && (v == 0 || v == 1)) out = v == 1;
    else fail(key, std::string("expected true or false; using ") + (out ? "true" : "false"));
}

void AssetReader::read(std::string_view key, std::string& out) const {
    const void* p = lookup(key);
    if (!p) return;
    if (J(p).is_string()) out = J(p).get<std::string>();
    else fail(key, "expected text; using \"" + out + "\"");
}

namespace {
// Accepts a list or an object with the given names. The first `required` entries must be there;
// later ones keep the value `out` came with. A failure can leave `out` partly overwritten, so
// callers pass a scratch copy.
template <size_t N>
bool readFloats(const json& j, const char* const (&names)[N], float (&out)[N], size_t required) {
    if (j.is_array()) {
        // For a colour N is 4 and `required` is 3, so lists of three or four numbers pass.
        if (j.size() < required || j.size() > N) return false;
        for (size_t i = 0; i < j.size(); ++i) {
            if (!toFloat(j[i], out[i])) return false;
        }
        return true;
    }
    if (j.is_object()) {
        for (size_t i = 0; i < N; ++i) {
            // Looks up just the known names, so other keys in the object are ignored.
            auto it = j.find(names[i]);
            if (it == j.end()) {
                if (i < required) return false;
                continue;
            }
            if (!toFloat(*it, out[i])) return false;
        }
        return true;
    }
    return false;
}

template <size_t N>
std::string floatsText(const float (&v)[N], size_t n) {
    std::string text = "[";
    for (size_t i = 0; i < n; ++i) text += (i ? ", " : "") + numberText(v[i]);
    return text + "]";
}
}  // namespace

void AssetReader::read(std::string_view key, Vec2& out) const {
    const void* p = lookup(key);
    if (!p) return;
    static const char* const names[] = {"x", "y"};
    float v[2] = {out.x, out.y};
    // Kept apart from `v`, which a failed readFloats() may have partly changed, so the message
    // shows the real default.
    const float was[2] = {out.x, out.y};
    if (readFloats(J(p), names, v, 2)) out = {v[0], v[1]};
    else fail(key, "expected [x, y] of numbers; using " + floatsText(was, 2));
}

void AssetReader::read(std::string_view key, Vec3& out) const {
    const void* p = lookup(key);
    if (!p) return;
    static const char* const names[] = {"x", "y", "z"};
    float v[3] = {out.x, out.y, out.z};
    const float was[3] = {out.x, out.y, out.z};
    if (readFloats(J(p), names, v, 3)) out = {v[0], v[1], v[2]};
    else fail(key, "expected [x, y, z] of numbers; using " + floatsText(was, 3));
}

void AssetReader::read(std::string_view key, Color& out) const {
    const void* p = lookup(key);
    if (!p) return;
    static const char* const names[] = {"r", "g", "b", "a"};
    // Alpha starts at 1, not at the default's alpha: [1, 0, 0] gives an opaque red even if the
    // default was half transparent. If the read fails, the default keeps its own alpha.
    float v[4] = {out.r, out.g, out.b, 1.0f};
    const float was[4] = {out.r, out.g, out.b, out.a};
    if (readFloats(J(p), names, v, 3)) out = {v[0], v[1], v[2], v[3]};
    else fail(key, "expected [r, g, b, a] with components 0..1; using " + floatsText(was, 4));
}

namespace {
template <class T>
std::string listText(const std::vector<T>& v) {
    std::ostringstream out;
    out.precision(9);
    out << "[";
    for (size_t i = 0; i < v.size(); ++i) {
        if (i) out << ", ";
        if constexpr (std::is_same_v<T, std::string>) out << '"' << v[i] << '"';
        else out << v[i];
    }
    out << "]";
    return out.str();
}

/// `convert(element, value)` gives "" on success, else what is wrong with the element.
template <class T, class Convert>
void readList(const AssetReader& r, const void* p, std::string_view key, std::vector<T>& out, Convert convert,
              const char* what) {
    // A missing field keeps the default list without a message.
    if (!p) return;
    const json& j = J(p);
    if (!j.is_array()) {
        r.fail(key, std::string("expected a list of ") + what + "; using " + listText(out));
        return;
    }
    // Filled aside and moved into `out` only when every element has passed, so a list is taken
    // whole or not at all. [1, "x", 3] keeps the default and reports element 1. An empty list is
    // valid and replaces the default with an empty one.
    std::vector<T> v;
    for (size_t i = 0; i < j.size(); ++i) {
        T value{};
        const std::string wrong = convert(j[i], value);
        if (!wrong.empty()) {
            // Putting the index into the key gives a path like "sizes[1]"; Context::at() falls
            // back to the line of "sizes" when the element has none.
            r.fail(std::string(key) + "[" + std::to_string(i) + "]", wrong + "; using " + listText(out));
            return;
        }
        v.push_back(std::move(value));
    }
    out = std::move(v);
}
}  // namespace

void AssetReader::read(std::string_view key, std::vector<int>& out) const {
    readList(
        *this, lookup(key), key, out,
        [](const json& e, int& v) -> std::string {
            // Stricter than the single int read: 3.0 is stored as a float, so it is refused in a
            // list.
            if (!e.is_number_integer()) return "expected a whole number";
            if (!toInt(e, v)) return jsonText(e) + " is out of range for a whole number";
            return "";
        },
        "whole numbers");
}

void AssetReader::read(std::string_view key, std::vector<float>& out) const {
    read(key, out, -FLT_MAX, FLT_MAX);
}

void AssetReader::read(std::string_view key, std::vector<float>& out, float min, float max) const {
    readList(
        *this, lookup(key), key, out,
        [&](const json& e, float& v) -> std::string {
            if (!e.is_number()) return "expected a number";
            // The limits apply to each element by itself, and the first one outside them ends the
            // read.
            if (!toFloat(e, v) || v < min || v > max) {
                return jsonText(e) + " is out of range (" + numberText(min) + " to " + numberText(max) + ")";
            }
            return "";
        },
        "numbers");
}

void AssetReader::read(std::string_view key, std::vector<std::string>& out) const {
    readList(
        *this, lookup(key), key, out,
        [](const json& e, std::string& v) -> std::string {
            if (!e.is_string()) return "expected text";
            v = e.get<std::string>();
            return "";
        },
        "texts");
}

// Empty both for a missing field, without a message, and for a value that is no object, with an
// error. The child reports into the same context or error count, under its longer path.
std::optional<AssetReader> AssetReader::child(std::string_view key) const {
    const void* p = lookup(key);
    if (!p) return std::nullopt;
    if (!J(p).is_object()) {
        fail(key, "expected an object; using the defaults");
        return std::nullopt;
    }
    if (context_) return AssetReader(p, context_, fieldPath(key));
    return AssetReader(p, file_, fieldPath(key), errors_);
}

// Reports a value of the wrong kind, while a missing field just gives false.
bool AssetReader::isArray(std::string_view key) const {
    const void* p = lookup(key);
    if (!p) return false;
    if (!J(p).is_array()) {
        fail(key, "expected a list; using the defaults");
        return false;
    }
    return true;
}

// Gives 0 for a missing field and for a value that is no list, without logging; isArray() is the
// call that reports the latter.
std::size_t AssetReader::arraySize(std::string_view key) const {
    const void* p = lookup(key);
    return p && J(p).is_array() ? J(p).size() : 0;
}

// A usable reader comes back even on failure: it then reads an empty object, where every lookup
// finds nothing and the caller's defaults stay.
AssetReader AssetReader::element(std::string_view key, std::size_t index) const {
    // Static because the returned reader keeps its address after this call ends.
    static const json empty = json::object();
    const void* p = lookup(key);
    std::string path = fieldPath(key) + "[" + std::to_string(index) + "]";
    const json* node = &empty;
    // The bounds test must precede J(p)[index], as indexing a const json list past its end is
    // undefined.
    if (!p || !J(p).is_array() || index >= J(p).size()) {
        fail(std::string(key) + "[" + std::to_string(index) + "]", "there is no such element; using the defaults");
    } else if (!J(p)[index].is_object()) {
        fail(std::string(key) + "[" + std::to_string(index) + "]", "expected an object; using the defaults");
    } else {
        node = &J(p)[index];
    }
    if (context_) return AssetReader(node, context_, path);
    return AssetReader(node, file_, path, errors_);
}

// ---- where the fields are ----

std::vector<JsonField> scanJsonFields(const std::string& text) {
    // One level for each open bracket. For {"list": [{"c": 1}, {"c": 2}]} the recorded paths are
    // "list", "list[0].c" and "list[1].c".
    struct Level {
        bool object;
        std::string path;
        std::size_t index = 0;   // arrays: the element being read
        bool wantKey = true;     // objects: a key comes next
        std::string key;         // objects: the key of the value being read
    };
    std::vector<JsonField> fields;
    std::vector<Level> levels;
    int line = 1;
    // Path of the value at the current position, built from the innermost level. The top value has
    // the empty path.
    auto valuePath = [&]() -> std::string {
        if (levels.empty()) return "";
        const Level& top = levels.back();
        if (top.object) return top.path.empty() ? top.key : top.path + "." + top.key;
        return top.path + "[" + std::to_string(top.index) + "]";
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
        } else if (c == '"') {
            const std::size_t start = i;
            std::string s;
            // Consumes the whole string here, so brackets and commas inside it do not disturb the
            // levels.
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                // Steps over the backslash and takes the next character as it is, so an escaped
                // quote does not end the string.
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
                if (text[i] == '\n') ++line;
                s += text[i];
            }
            // A string is a key only where an object expects one; string values and list elements
            // are passed over.
            if (!levels.empty() && levels.back().object && levels.back().wantKey) {
                Level& top = levels.back();
                top.key = s;
                top.wantKey = false;
                // Comes after `top.key` is set, because valuePath() reads it. `start` is the
                // offset of the opening quote.
                fields.push_back({valuePath(), line, start});
            }
        } else if (c == '{' || c == '[') {
            // The path is taken before the push, while the enclosing level is still on top.
            Level next{c == '{', valuePath()};
            levels.push_back(std::move(next));
        } else if (c == '}' || c == ']') {
            // A closing bracket with nothing open means broken text; the fields found so far are
            // still returned.
            if (levels.empty()) break;
            levels.pop_back();
        } else if (c == ',') {
            if (levels.empty()) break;
            // After a comma an object expects its next key, while a list moves on to its next
            // index.
            if (levels.back().object) levels.back().wantKey = true;
            else ++levels.back().index;
        }
    }
    return fields;
}

}  // namespace engine
