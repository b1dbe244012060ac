// One JSON object on one line, its fields in the order they are added: the command line's result
// for deployment tools that read it with a parser.
#pragma once

#include <string>
#include <vector>

namespace command_line {

class JsonObject {
public:
    JsonObject& Text(const char* key, const std::wstring& value);
    // null when value is empty or "-", as the history writes what is not there.
    JsonObject& TextOrNull(const char* key, const std::wstring& value);
    JsonObject& Number(const char* key, long long value);
    JsonObject& Null(const char* key);
    JsonObject& List(const char* key, const std::vector<std::wstring>& values);
    std::wstring Line() const { return L"{" + fields_ + L"}"; }

private:
    JsonObject& Raw(const char* key, const std::wstring& value);
    std::wstring fields_;
};

// value as a JSON string, quoted, every character that must be escaped escaped.
std::wstring JsonString(const std::wstring& value);

}  // namespace command_line
