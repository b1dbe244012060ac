// A reader of the JSON the command line writes, for the tests to parse it as a deployment tool
// would: objects, arrays, strings, numbers, true, false and null; nothing when the text is no
// whole JSON value.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct JsonValue {
    enum class Kind { Null, Boolean, Number, String, Array, Object } kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;  // UTF-8
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> fields;
};

std::optional<JsonValue> ParseJson(const std::string& text);

}  // namespace testing_support
