/*
 * Turns what a child process leaves behind, a JSON object and an exit code, into the Outcome a job
 * would have given. ReadChildResult parses the object into text fields and picks out the ones it
 * knows; OutcomeOfChild then lets the exit code alone decide the kind and takes the words and
 * details from those fields. Malformed text gives no result instead of an exception.
 */
#include "command_line/child_result.h"

#include <map>

#include "command_line/command_line.h"
#include "platform/os/text.h"

namespace command_line {
namespace {

// The values of a flat JSON object as JsonObject writes them: strings (unescaped), numbers and
// null as their text, arrays skipped. Nothing when the text is not one.
std::optional<std::map<std::string, std::string>> FieldsOf(const std::string& text) {
    std::map<std::string, std::string> fields;
    size_t at = 0;
    const auto skipSpace = [&] {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\r' || text[at] == '\n')) ++at;
    };
    const auto string = [&](std::string& value) {
        // Expects at on the opening quote and, on success, leaves it just past the closing one.
        // The text is appended to value, so callers pass an empty string.
        if (at >= text.size() || text[at] != '"') return false;
        for (++at; at < text.size() && text[at] != '"'; ++at) {
            if (text[at] != '\\') {
                value += text[at];
                continue;
            }
            if (++at >= text.size()) return false;
            const char c = text[at];
            if (c == 'u') {
                if (at + 4 >= text.size()) return false;
                const unsigned code = static_cast<unsigned>(std::stoul(text.substr(at + 1, 4), nullptr, 16));
                value += platform::ToUtf8(std::wstring(1, static_cast<wchar_t>(code)));
                at += 4;
            } else {
                // Any other escaped character stands for itself, which covers the quote, the
                // backslash and the slash.
                value += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c == 'b' ? '\b' : c == 'f' ? '\f' : c;
            }
        }
        // False when the text ran out before a closing quote; otherwise steps over that quote.
        return at++ < text.size();
    };
    skipSpace();
    if (at >= text.size() || text[at++] != '{') return std::nullopt;
    for (;;) {
        skipSpace();
        if (at < text.size() && text[at] == '}') return fields;
        std::string key, value;
        if (!string(key)) return std::nullopt;
        skipSpace();
        if (at >= text.size() || text[at++] != ':') return std::nullopt;
        skipSpace();
        if (at < text.size() && text[at] == '"') {
            if (!string(value)) return std::nullopt;
        } else if (at < text.size() && text[at] == '[') {
            // A what-if's plan: no child of a window makes one.
            for (int depth = 0; at < text.size(); ++at) {
                depth += text[at] == '[' ? 1 : text[at] == ']' ? -1 : 0;
                // Strings are read whole, so a bracket inside quotes does not count: in ["a]"]
                // only the last one closes the array.
                if (text[at] == '"') {
                    std::string ignored;
                    if (!string(ignored)) return std::nullopt;
                    // The string reader stopped past the closing quote; one step back lets the
                    // loop's ++at land on that same character and not skip it.
                    --at;
                }
                if (depth == 0) break;
            }
            ++at;
        } else {
            while (at < text.size() && text[at] != ',' && text[at] != '}') value += text[at++];
        }
        // An array leaves an empty value, and a repeated key keeps its last one.
        fields[key] = value;
        skipSpace();
        if (at < text.size() && text[at] == ',') {
            ++at;
            continue;
        }
        if (at < text.size() && text[at] == '}') return fields;
        return std::nullopt;
    }
}

std::wstring TextOf(const std::map<std::string, std::string>& fields, const char* key) {
    const auto found = fields.find(key);
    return found == fields.end() || found->second == "null" ? std::wstring() : platform::FromUtf8(found->second);
}

}  // namespace

std::optional<ChildResult> ReadChildResult(const std::string& object) {
    try {
        const auto fields = FieldsOf(object);
        // A result must have a code field, but its value is not read here: OutcomeOfChild is given
        // the code separately.
        if (!fields || !fields->count("code")) return std::nullopt;
        ChildResult result;
        result.reason = TextOf(*fields, "reason");
        result.leftAt = TextOf(*fields, "left_at");
        const std::wstring step = TextOf(*fields, "step");
        // A missing or null step becomes 0, which is also the number of a real step, so it means
        // something only beside a failure code. stoi throws on text that is no number.
        result.step = step.empty() ? 0 : std::stoi(step);
        result.sha256After = platform::ToUtf8(TextOf(*fields, "sha256_after"));
        result.signerAfter = TextOf(*fields, "signer_after");
        return result;
    } catch (const std::exception&) {
        return std::nullopt;  // a number that is none
    }
}

apply::Outcome OutcomeOfChild(unsigned long code, const ChildResult& result) {
    using Kind = apply::Outcome::Kind;
    apply::Outcome outcome;
    outcome.words = result.reason;
    if (code == kDone) {
        outcome.kind = Kind::Done;
        outcome.done.sha256 = result.sha256After;
        // Done::signer writes "-" for no one, so an empty signer becomes that.
        outcome.done.signer = result.signerAfter.empty() ? L"-" : result.signerAfter;
    } else if (code == kAlreadyThisUpgrade) {
        outcome.kind = Kind::AlreadyThisUpgrade;
    } else if (code == kInUse) {
        outcome.kind = Kind::InUse;
    } else if (code == kNeedsRights) {
        outcome.kind = Kind::NeedsRights;
    } else if (code == kRecoveryFailed) {
        outcome.kind = Kind::NotRepaired;
    } else if (code == kNotPutBack || (code > kFailedAtStep && code <= kFailedAtStep + 3) || code == kFailedAtStep) {
        // The range covers kFailedAtStep to kFailedAtStep + 3, four codes as Step has four values.
        // The step itself comes from the JSON, not from the code's offset.
        outcome.kind = Kind::Failed;
        outcome.step = result.step;
        outcome.programLeftAt = result.leftAt;
        outcome.reason = result.reason;
    } else if (code == kRefused) {
        outcome.kind = Kind::Refused;
    } else {
        // Any code not listed above ends here, whatever the object said.
        outcome.kind = Kind::InternalError;
    }
    return outcome;
}

}  // namespace command_line
