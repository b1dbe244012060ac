// How a job ended, as one value: the window's message, the history line and the command line's
// line and exit code are each a small function of it.
#pragma once

#include <functional>
#include <string>

#include "apply/jobs/upgrade.h"
#include "platform/os/failure.h"

namespace apply {

struct Outcome {
    enum class Kind {
        Done,
        Refused,             // by a rule or a check, nothing changed
        AlreadyThisUpgrade,  // nothing changed
        OlderDeclined,       // the older build was not wanted, nothing changed
        NotRepaired,         // an earlier job on the program was cut off and could not be repaired
        InUse,               // another program holds the program file, nothing changed
        NeedsRights,         // the user may not change the program's folder, nothing changed
        CouldNotLook,        // a failure before the job's first step (a folder that cannot be listed)
        Failed,              // at a step, with the program back under its name or not
        InternalError,       // no known failure at all
    };
    Kind kind = Kind::Done;
    // Refused, AlreadyThisUpgrade, NotRepaired, InUse, NeedsRights: the words the user is shown;
    // OlderDeclined: the question; InternalError: what the error says of itself.
    std::wstring words;
    // The words for a command line, where they differ from words (Refusal::Unattended).
    std::wstring unattended;
    Done done;  // Done: what the job did
    // CouldNotLook, Failed: the step (the first for CouldNotLook), the failure, and where the
    // program is when it is not back under its name.
    int step = 0;
    std::wstring reason;  // "description (number)"
    std::wstring failureText;  // CouldNotLook: the full run-time error text
    std::wstring programLeftAt;
    // The changes that met a brief lock and needed more than one try, and how many: "renaming
    // Tool X_old.exe needed 5 tries"; empty when none did.
    std::wstring tries;
};

// "description (number)", the one way a failure is stated.
std::wstring FailureReason(const platform::Failure& failure);

// Runs job, which fills in what it did; whatever it throws becomes the outcome instead.
Outcome Judge(const std::function<void(Outcome&)>& job) noexcept;

// The jobs of upgrade.h, judged, with brief locks waited out (patience.h). An older build is put
// to confirm; a no is OlderDeclined.
Outcome RunUpgrade(const Request& request, const Confirm& confirm = {}, const platform::CopyProgress& copying = {});
Outcome RunDowngrade(const Request& request);

// The history line's result and reason.
std::wstring HistoryResult(const Outcome& outcome);
std::wstring HistoryReason(const Outcome& outcome);

}  // namespace apply
