/*
 * Builds a JSON object as one growing string of fields. The typed adders turn a value into JSON
 * text and end in Raw, which alone writes the separating comma, the key and the colon. The braces
 * come only with Line, so fields can still be added after a reading.
 */
#include "command_line/json.h"

#include <cwchar>

namespace command_line {

std::wstring JsonString(const std::wstring& value) {
    std::wstring text = L"\"";
    for (const wchar_t c : value) {
        if (c == L'"' || c == L'\\') {
            text += L'\\';
            text += c;
        } else if (c == L'\n') {
            text += L"\\n";
        } else if (c == L'\r') {
            text += L"\\r";
        } else if (c == L'\t') {
            text += L"\\t";
        } else if (static_cast<unsigned long>(c) < 0x20) {
            wchar_t escaped[8];
            std::swprintf(escaped, 8, L"\\u%04x", static_cast<unsigned>(c));
            text += escaped;
        } else {
            text += c;
        }
    }
    return text + L"\"";
}

// value goes in as it is, so it must already be valid JSON. A key added twice appears twice.
JsonObject& JsonObject::Raw(const char* key, const std::wstring& value) {
    if (!fields_.empty()) fields_ += L", ";
    fields_ += JsonString(std::wstring(key, key + std::char_traits<char>::length(key))) + L": " + value;
    return *this;
}

JsonObject& JsonObject::Text(const char* key, const std::wstring& value) { return Raw(key, JsonString(value)); }

JsonObject& JsonObject::TextOrNull(const char* key, const std::wstring& value) {
    return value.empty() || value == L"-" ? Null(key) : Text(key, value);
}

JsonObject& JsonObject::Number(const char* key, long long value) { return Raw(key, std::to_wstring(value)); }

JsonObject& JsonObject::Null(const char* key) { return Raw(key, L"null"); }

JsonObject& JsonObject::List(const char* key, const std::vector<std::wstring>& values) {
    std::wstring list;
    for (const std::wstring& value : values) list += (list.empty() ? L"" : L", ") + JsonString(value);
    return Raw(key, L"[" + list + L"]");
}

}  // namespace command_line
