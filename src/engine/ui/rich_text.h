// Rich-text markup of UI texts and UTF-8 helpers (no drawing; tests use these directly).
#pragma once

#include <string>
#include <vector>

#include "platform/math.h"

namespace engine::detail {

/// A stretch of text with one look.
struct TextRun {
    std::string text;
    float size = 14;     ///< font size (canvas units)
    Color color;
    bool bold = false;
};

/// Splits `text` at its tags. Understood: <size=N>, <color=#RRGGBB>, <color=#RRGGBBAA>,
/// <color=name>, <b>, <i> and their closing tags. Anything else, and a closing tag that does
/// not match the innermost open tag, stays in the text as written. Runs of equal look are
/// merged; empty runs are dropped.
std::vector<TextRun> parseRichText(const std::string& text, float size, Color color, bool bold);
/// The text without the tags parseRichText understands.
std::string stripRichText(const std::string& text);

/// Code points of UTF-8 text; malformed bytes read as U+FFFD.
std::u32string utf8Decode(const std::string& s);
std::string utf8Encode(const std::u32string& s);
/// Number of code points.
int utf8Length(const std::string& s);

}  // namespace engine::detail
