/*
 * Holds a line of JSON against the built-in schema and puts each breach into words. SchemaBreaches
 * parses both, then Check walks value and schema side by side, calling itself for fields and
 * items. The breaches gather in one shared string, each with its path, such as "result.a[2]".
 */
#include "support/result_schema.h"

#include <cmath>

#include "support/json_reader.h"
#include "support/result_schema_text.h"

namespace testing_support {
namespace {

bool HasType(const JsonValue& value, const std::string& type) {
    using Kind = JsonValue::Kind;
    if (type == "null") return value.kind == Kind::Null;
    if (type == "boolean") return value.kind == Kind::Boolean;
    if (type == "string") return value.kind == Kind::String;
    if (type == "array") return value.kind == Kind::Array;
    if (type == "object") return value.kind == Kind::Object;
    if (type == "number") return value.kind == Kind::Number;
    // An integer is a number without a fraction: 3.0 passes and 3.5 does not. A type name not
    // known here matches nothing.
    return type == "integer" && value.kind == Kind::Number && std::floor(value.number) == value.number;
}

bool Same(const JsonValue& a, const JsonValue& b) {
    if (a.kind != b.kind) return false;
    // Arrays and objects are never the same here, even with equal contents; enum values are
    // compared as simple values only.
    return a.kind == JsonValue::Kind::Null || (a.kind == JsonValue::Kind::String && a.text == b.text) ||
           (a.kind == JsonValue::Kind::Number && a.number == b.number) ||
           (a.kind == JsonValue::Kind::Boolean && a.boolean == b.boolean);
}

void Check(const JsonValue& value, const JsonValue& schema, const std::string& where, std::string& breaches) {
    // Null when the schema lacks the keyword, which then sets no limit.
    const auto keyword = [&](const char* name) -> const JsonValue* {
        const auto found = schema.fields.find(name);
        return found == schema.fields.end() ? nullptr : &found->second;
    };
    const auto breach = [&](const std::string& what) { breaches += (breaches.empty() ? "" : "; ") + where + ": " + what; };
    if (const JsonValue* type = keyword("type")) {
        bool any = false;
        // The type may be one name or an array of names. A single name has no items, so the loop
        // after it adds nothing.
        if (type->kind == JsonValue::Kind::String) any = HasType(value, type->text);
        for (const JsonValue& one : type->items) any = any || HasType(value, one.text);
        // The only breach that ends the check of a value: the rest would be judged against a
        // schema for another type. The others add up.
        if (!any) return breach("not of its type");
    }
    if (const JsonValue* values = keyword("enum")) {
        bool listed = false;
        for (const JsonValue& one : values->items) listed = listed || Same(value, one);
        if (!listed) breach("\"" + value.text + "\" is none of its values");
    }
    if (const JsonValue* required = keyword("required"))
        for (const JsonValue& name : required->items)
            if (!value.fields.count(name.text)) breach("no " + name.text);
    const JsonValue* properties = keyword("properties");
    const JsonValue* additional = keyword("additionalProperties");
    for (const auto& [name, field] : value.fields) {
        // Without properties the end iterator only fills the place; the next line asks for
        // properties first, so it is never compared.
        const auto property = properties ? properties->fields.find(name) : value.fields.end();
        // A listed field is checked by its own schema. One not listed is a breach only where
        // additionalProperties is false; when that is absent or true, it passes unchecked.
        if (properties && property != properties->fields.end())
            Check(field, property->second, where + "." + name, breaches);
        else if (additional && additional->kind == JsonValue::Kind::Boolean && !additional->boolean)
            breach(name + " is no field of the schema's");
    }
    if (const JsonValue* items = keyword("items"))
        for (size_t i = 0; i < value.items.size(); ++i) Check(value.items[i], *items, where + "[" + std::to_string(i) + "]", breaches);
}

}  // namespace

std::string SchemaBreaches(const std::string& line) {
    // Parsed at the first call and kept for the later ones.
    static const std::optional<JsonValue> schema = ParseJson(kResultSchema);
    if (!schema) return "the schema is no JSON";
    const std::optional<JsonValue> value = ParseJson(line);
    if (!value) return "no JSON: " + line;
    std::string breaches;
    Check(*value, *schema, "result", breaches);
    return breaches;
}

}  // namespace testing_support
