// What a window makes of the child it started for a job: the child's exit code and the JSON object
// it sent back, read into the job's outcome. The window confirms what it can itself.
#pragma once

#include <optional>
#include <string>

#include "apply/jobs/outcome.h"

namespace command_line {

// The fields of the child's object the window uses; nothing when the text is no such object.
struct ChildResult {
    std::wstring reason, leftAt;
    int step = 0;
    std::string sha256After;  // empty for null
    std::wstring signerAfter;
};
std::optional<ChildResult> ReadChildResult(const std::string& object);

// The outcome the child's exit code says, in the words of its result.
apply::Outcome OutcomeOfChild(unsigned long code, const ChildResult& result);

}  // namespace command_line
