// One-line text fields.
#include <algorithm>

#include "engine/ui/rich_text.h"
#include "engine/ui/ui_internal.h"

namespace engine {

namespace detail {
void setEditingField(InputField* f);
}

namespace {
// Counts code points, not bytes, so a cut never splits a multi-byte character. A limit of zero or
// less means no limit.
std::u32string cut(std::u32string s, int limit) {
    if (limit > 0 && int(s.size()) > limit) s.resize(size_t(limit));
    return s;
}
}  // namespace

void InputField::awake() {
    Selectable::awake();
    refresh();
}

void InputField::refresh() {
    if (Text* t = textComponent.get()) {
        // With rich text off, a tag the user types shows as plain characters instead of styling
        // the field.
        t->richText = false;
        // One asterisk per code point: "é" takes two bytes in text_ but shows a single star.
        if (contentType == ContentType::Password) t->setText(std::string(size_t(detail::utf8Length(text_)), '*'));
        else t->setText(text_);
    }
    if (Graphic* p = placeholder.get()) p->setEnabled(text_.empty() && !editing_);
}

void InputField::setTextWithoutNotify(const std::string& t) {
    text_ = detail::utf8Encode(cut(detail::utf8Decode(t), characterLimit));
    // The new text may be shorter than the old one, and the editing code uses caret_ as an index
    // into the decoded text, so it must stay within 0..length.
    caret_ = std::clamp(caret_, 0, detail::utf8Length(text_));
    refresh();
}

void InputField::setText(const std::string& t) {
    // The comparison runs after the cut to characterLimit. With a limit of 3 and "abc" in the
    // field, setting "abcd" leaves "abc" and raises no event.
    std::string before = text_;
    setTextWithoutNotify(t);
    if (text_ != before) onValueChanged.invoke(text_);
}

void InputField::setCaretPosition(int p) { caret_ = std::clamp(p, 0, detail::utf8Length(text_)); }

void InputField::activate() {
    if (editing_ || !isInteractableNow()) return;
    editing_ = true;
    // Kept so that Escape in processKey can put back the text from before the edit.
    original_ = text_;
    caret_ = detail::utf8Length(text_);
    detail::setEditingField(this);
    refresh();
}

void InputField::deactivate() {
    if (!editing_) return;
    // Cleared before onEndEdit runs, so a listener that calls deactivate() again returns at once
    // and the event is not raised twice.
    editing_ = false;
    detail::setEditingField(nullptr);
    refresh();
    onEndEdit.invoke(text_);
}

// Judges c against text_ as it stands, with at as a code point index. The caller must have text_
// up to date.
bool InputField::accepts(char32_t c, int at) const {
    const std::u32string cur = detail::utf8Decode(text_);
    auto has = [&](char32_t x) { return cur.find(x) != std::u32string::npos; };
    bool digit = c >= U'0' && c <= U'9';
    switch (contentType) {
        case ContentType::Standard:
        case ContentType::Password: return true;
        case ContentType::Alphanumeric: return digit || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
        // A digit is refused at index 0 once a minus exists, which keeps the minus in front: with
        // "-5" and the caret at 0, typing 3 does nothing.
        case ContentType::IntegerNumber: return digit ? !(at == 0 && has(U'-')) : (c == U'-' && at == 0 && !has(U'-'));
        case ContentType::DecimalNumber:
            if (digit) return !(at == 0 && has(U'-'));
            if (c == U'-') return at == 0 && !has(U'-');
            if (c == U'.') return !has(U'.') && !(at == 0 && has(U'-'));
            return false;
    }
    return false;
}

void InputField::insertText(const std::string& utf8) {
    if (!editing_ || readOnly) return;
    std::u32string cur = detail::utf8Decode(text_);
    bool changed = false;
    for (char32_t c : detail::utf8Decode(utf8)) {
        if (c < 0x20 || c == 0x7F) continue;  // one line: no control characters
        if (characterLimit > 0 && int(cur.size()) >= characterLimit) break;
        // accepts() reads text_, not cur, so text_ must include the characters inserted so far.
        // Pasting "1.2.3" into an empty decimal field then gives "1.23", as the second point is
        // refused.
        text_ = detail::utf8Encode(cur);
        if (!accepts(c, caret_)) continue;
        cur.insert(cur.begin() + caret_, c);
        ++caret_;
        changed = true;
    }
    text_ = detail::utf8Encode(cur);
    if (changed) {
        refresh();
        onValueChanged.invoke(text_);
    }
}

void InputField::processKey(Key k) {
    if (!editing_) return;
    int len = detail::utf8Length(text_);
    switch (k) {
        case Key::Backspace:
            // The caret sits between characters, and Backspace removes the one before it: "abc"
            // with the caret at 2 becomes "ac" with the caret at 1.
            if (readOnly || caret_ == 0) return;
            {
                std::u32string cur = detail::utf8Decode(text_);
                cur.erase(cur.begin() + (caret_ - 1));
                --caret_;
                text_ = detail::utf8Encode(cur);
            }
            refresh();
            onValueChanged.invoke(text_);
            return;
        case Key::Delete:
            if (readOnly || caret_ >= len) return;
            {
                std::u32string cur = detail::utf8Decode(text_);
                cur.erase(cur.begin() + caret_);
                text_ = detail::utf8Encode(cur);
            }
            refresh();
            onValueChanged.invoke(text_);
            return;
        case Key::Home: caret_ = 0; return;
        case Key::End: caret_ = len; return;
        case Key::Left: caret_ = std::max(0, caret_ - 1); return;
        case Key::Right: caret_ = std::min(len, caret_ + 1); return;
        case Key::Enter:
            // onSubmit comes first, then deactivate() raises onEndEdit with the text as the
            // listeners left it.
            onSubmit.invoke(text_);
            deactivate();
            return;
        case Key::Escape:
            // Restored while still editing, so listeners get onValueChanged if the text differs,
            // then onEndEdit with the restored text.
            setText(original_);
            deactivate();
            return;
        default: return;
    }
}

void InputField::onPointerClick(PointerEventData&) {
    if (isInteractableNow()) activate();
}

void InputField::onDisable() {
    deactivate();
    Selectable::onDisable();
}

void InputField::update() {
    Selectable::update();
    // Catches a field that stops being interactable in the middle of an edit; the typed text is
    // kept and onEndEdit is raised.
    if (editing_ && !isInteractableNow()) deactivate();
}

}  // namespace engine
