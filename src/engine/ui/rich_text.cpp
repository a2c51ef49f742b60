// Rich-text tags and UTF-8.
#include "engine/ui/rich_text.h"

#include <cctype>
#include <cstdlib>

namespace engine::detail {

namespace {
struct NamedColor {
    const char* name;
    Color color;
};
// Names are compared exactly, so "Red" with a capital is not found.
const NamedColor kColors[] = {
    {"white", {1, 1, 1, 1}},        {"black", {0, 0, 0, 1}},          {"red", {1, 0, 0, 1}},
    {"green", {0, 0.5f, 0, 1}},     {"lime", {0, 1, 0, 1}},           {"blue", {0, 0, 1, 1}},
    {"yellow", {1, 1, 0, 1}},       {"orange", {1, 0.65f, 0, 1}},     {"cyan", {0, 1, 1, 1}},
    {"magenta", {1, 0, 1, 1}},      {"grey", {0.5f, 0.5f, 0.5f, 1}},  {"gray", {0.5f, 0.5f, 0.5f, 1}},
    {"silver", {0.75f, 0.75f, 0.75f, 1}},
};

bool parseHexColor(const std::string& v, Color& out) {
    if (v.size() != 7 && v.size() != 9) return false;
    if (v[0] != '#') return false;
    // Alpha starts at 255, so the six-digit form is opaque; eight digits set it as well.
    unsigned vals[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < (v.size() - 1) / 2; ++i) {
        char buf[3] = {v[1 + i * 2], v[2 + i * 2], 0};
        // strtoul alone would take a sign or a space, as in "+5". The cast is needed because
        // isxdigit is undefined for negative char values.
        if (!std::isxdigit(static_cast<unsigned char>(buf[0])) || !std::isxdigit(static_cast<unsigned char>(buf[1]))) return false;
        vals[i] = unsigned(std::strtoul(buf, nullptr, 16));
    }
    out = Color(Color32(std::uint8_t(vals[0]), std::uint8_t(vals[1]), std::uint8_t(vals[2]), std::uint8_t(vals[3])));
    return true;
}

// Holds the full style in force, not just what its tag changed, so closing a tag only has to pop
// the stack.
struct Style {
    std::string tag;  ///< the tag that opened this style ("" for the base)
    float size;
    Color color;
    bool bold;
};

/// Reads a tag at text[at] == '<'. Returns its length (0 if not a tag we understand) and
/// updates the style stack.
size_t readTag(const std::string& text, size_t at, std::vector<Style>& stack) {
    size_t close = text.find('>', at + 1);
    if (close == std::string::npos) return 0;
    std::string body = text.substr(at + 1, close - at - 1);
    size_t len = close - at + 1;
    if (body.empty()) return 0;
    if (body[0] == '/') {
        std::string name = body.substr(1);
        // Only the innermost open tag can be closed: in "<b><i>x</b>" the "</b>" is refused and
        // stays in the text. The size check protects the base style, whose empty tag name "</>"
        // would otherwise match.
        if (stack.size() > 1 && stack.back().tag == name) {
            stack.pop_back();
            return len;
        }
        return 0;
    }
    // Starts from the enclosing style, so a nested tag changes one property and inherits the rest.
    Style s = stack.back();
    std::string name = body, value;
    if (size_t eq = body.find('='); eq != std::string::npos) {
        name = body.substr(0, eq);
        value = body.substr(eq + 1);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
    }
    if (name == "b" && value.empty()) {
        s.bold = true;
    } else if (name == "i" && value.empty()) {
        // Shown upright: the fonts carry no italic.
    } else if (name == "size" && !value.empty()) {
        char* end = nullptr;
        double n = std::strtod(value.c_str(), &end);
        // Refuses trailing characters, as in "12px". Written as !(n > 0), the test rejects NaN
        // along with zero and negative sizes.
        if (end == value.c_str() || *end != '\0' || !(n > 0) || n > 10000) return 0;
        s.size = float(n);
    } else if (name == "color" && !value.empty()) {
        Color c;
        bool ok = parseHexColor(value, c);
        if (!ok)
            for (const auto& nc : kColors)
                if (value == nc.name) {
                    c = nc.color;
                    ok = true;
                }
        if (!ok) return 0;
        s.color = c;
    } else {
        return 0;
    }
    s.tag = name;
    stack.push_back(s);
    return len;
}
}  // namespace

std::vector<TextRun> parseRichText(const std::string& text, float size, Color color, bool bold) {
    std::vector<TextRun> runs;
    std::vector<Style> stack{{"", size, color, bold}};
    std::string cur;
    auto flush = [&] {
        if (cur.empty()) return;
        const Style& s = stack.back();
        // Joins neighbouring text of equal style, so "a<b></b>c" yields a single run "ac".
        if (!runs.empty() && runs.back().size == s.size && runs.back().color == s.color && runs.back().bold == s.bold)
            runs.back().text += cur;
        else
            runs.push_back({cur, s.size, s.color, s.bold});
        cur.clear();
    };
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            // The tag is read into a copy because flush() takes its style from stack, and the text
            // gathered so far still belongs to the old one. The copy replaces stack only after
            // that.
            std::vector<Style> probe = stack;
            size_t len = readTag(text, i, probe);
            if (len) {
                flush();
                stack = std::move(probe);
                i += len;
                continue;
            }
        }
        // A '<' that opens no known tag lands here too and is shown as typed.
        cur += text[i++];
    }
    flush();
    return runs;
}

std::string stripRichText(const std::string& text) {
    std::string out;
    // Size and colour are placeholders, as only the text of the runs is used. Unknown tags stay in
    // the result, as they do on screen.
    for (const TextRun& r : parseRichText(text, 1, Color::white(), false)) out += r.text;
    return out;
}

std::u32string utf8Decode(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits give the sequence length. "é" is C3 A9: C3 >> 5 is 6, so two
        // bytes; the low bits give 3, and (3 << 6) | 0x29 is 0xE9.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // A stray continuation byte or a sequence cut off by the end gives one U+FFFD per byte, so
        // the loop always moves on.
        if (n == 0 || i + size_t(n) > s.size()) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k < n; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((cc >> 6) != 2) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out += U'\uFFFD';
            // Skips just the lead byte, so a good character behind it survives: C3 41 decodes to
            // U+FFFD and "A".
            ++i;
            continue;
        }
        out += cp;
        i += size_t(n);
    }
    return out;
}

// Picks the shortest form for each code point: below 0x80 one byte, below 0x800 two, below 0x10000
// three, else four. 0xE9 becomes C3 A9.
std::string utf8Encode(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Counts what utf8Decode() yields, so a malformed byte counts as one. This matches the indexes
// InputField uses for its caret.
int utf8Length(const std::string& s) { return int(utf8Decode(s).size()); }

}  // namespace engine::detail
