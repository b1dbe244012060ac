/*
 * Parses a JSON text by recursive descent into a tree of JsonValue. Whole starts Value, which
 * chooses the kind by the next character and calls itself for the items of arrays and the fields
 * of objects. The methods share at_, the place of the next unread byte. A failure returns nothing
 * through each caller in turn, so a half-read tree never comes out.
 */
#include "support/json_reader.h"

#include <cstdlib>

namespace testing_support {
namespace {

class Reader {
public:
    explicit Reader(const std::string& text) : text_(text) {}

    std::optional<JsonValue> Whole() {
        auto value = Value();
        Space();
        // Anything but space after the value fails the text: in "1 2" the number ends at 1, Space
        // moves on to 2, and the size is 3.
        if (!value || at_ != text_.size()) return std::nullopt;
        return value;
    }

private:
    void Space() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) ++at_;
    }
    // Space is skipped even when c does not follow; the character found instead stays unread for
    // the next attempt.
    bool Take(char c) {
        Space();
        if (at_ < text_.size() && text_[at_] == c) return ++at_, true;
        return false;
    }
    bool Word(const char* word) {
        const std::string w = word;
        // compare stops at the end of the text, so a word cut short, such as "tru", does not match
        // and at_ stays put.
        if (text_.compare(at_, w.size(), w) != 0) return false;
        at_ += w.size();
        return true;
    }
    std::optional<std::string> String() {
        if (!Take('"')) return std::nullopt;
        std::string out;
        while (at_ < text_.size() && text_[at_] != '"') {
            char c = text_[at_++];
            // JSON wants control characters escaped. Without the cast, bytes of UTF-8 above 0x7F
            // would be negative where char is signed, and be refused too.
            if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) return std::nullopt;
            c = text_[at_++];
            // The two strings pair up by position: 'n' is at index 5 in plain, and the line feed
            // at index 5 in meant.
            const std::string plain = "\"\\/bfnrt", meant = "\"\\/\b\f\n\r\t";
            if (const size_t k = plain.find(c); k != std::string::npos) {
                out += meant[k];
            } else if (c == 'u' && at_ + 4 <= text_.size()) {
                const unsigned long code = std::strtoul(text_.substr(at_, 4).c_str(), nullptr, 16);
                at_ += 4;
                // The code becomes one, two or three bytes of UTF-8: 00E9 gives 0xC0 | 3 and 0x80
                // | 0x29, that is C3 A9.
                if (code < 0x80) {
                    out += static_cast<char>(code);
                } else if (code < 0x800) {
                    out += static_cast<char>(0xC0 | (code >> 6));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                } else {
                    out += static_cast<char>(0xE0 | (code >> 12));
                    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                }
            } else {
                return std::nullopt;
            }
        }
        // The loop ends at the closing quote or at the end of the text; the latter is a string
        // never closed.
        if (at_ >= text_.size()) return std::nullopt;
        ++at_;
        return out;
    }
    std::optional<JsonValue> Value() {
        Space();
        JsonValue value;
        if (at_ >= text_.size()) return std::nullopt;
        const char c = text_[at_];
        if (c == '"') {
            auto text = String();
            if (!text) return std::nullopt;
            value.kind = JsonValue::Kind::String;
            value.text = *text;
        } else if (c == '{') {
            ++at_;
            value.kind = JsonValue::Kind::Object;
            // The empty object is taken here because the loop below insists on a key, which also
            // refuses a comma before the closing brace.
            if (Take('}')) return value;
            do {
                auto key = String();
                if (!key || !Take(':')) return std::nullopt;
                auto field = Value();
                // A key given twice fails the whole text, so neither value silently wins.
                if (!field || value.fields.count(*key)) return std::nullopt;
                value.fields[*key] = *field;
            } while (Take(','));
            if (!Take('}')) return std::nullopt;
        } else if (c == '[') {
            ++at_;
            value.kind = JsonValue::Kind::Array;
            if (Take(']')) return value;
            do {
                auto item = Value();
                if (!item) return std::nullopt;
                value.items.push_back(*item);
            } while (Take(','));
            if (!Take(']')) return std::nullopt;
        } else if (Word("null")) {
        } else if (Word("true")) {
            value.kind = JsonValue::Kind::Boolean;
            value.boolean = true;
        } else if (Word("false")) {
            value.kind = JsonValue::Kind::Boolean;
        } else {
            char* end = nullptr;
            value.number = std::strtod(text_.c_str() + at_, &end);
            // When strtod reads nothing it leaves end at the start: no kind of value begins here.
            if (end == text_.c_str() + at_) return std::nullopt;
            value.kind = JsonValue::Kind::Number;
            at_ = static_cast<size_t>(end - text_.c_str());
        }
        return value;
    }

    // A reference, not a copy: the text must outlive the Reader, as it does within ParseJson's one
    // expression.
    const std::string& text_;
    size_t at_ = 0;
};

}  // namespace

std::optional<JsonValue> ParseJson(const std::string& text) { return Reader(text).Whole(); }

}  // namespace testing_support
