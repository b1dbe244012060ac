// A job as a plan: the ordered file operations of an upgrade or a downgrade, each with the
// progress step it runs at, how to take it back, and what the journal notes once it is done. One
// runner executes every plan, so that a failure anywhere is met by the same undo and report.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "apply/records/journal.h"
#include "apply/jobs/upgrade.h"

namespace apply {

struct Operation {
    Operation(Step step, std::function<void()> action, std::function<void()> undo = {},
              std::wstring programLeftAt = {}, std::function<void(JournalRecord&)> note = {})
        : step(step), action(std::move(action)), undo(std::move(undo)), programLeftAt(std::move(programLeftAt)),
          note(std::move(note)) {}

    Step step;  // the progress step the failure report gives when it fails
    std::function<void()> action;
    std::function<void()> undo;                // empty: nothing to take back
    std::wstring programLeftAt;                // where the program stays when the undo fails; empty: not the program
    std::function<void(JournalRecord&)> note;  // what the journal records once it is done; may be empty
};

using Plan = std::vector<Operation>;

// Writes the journal, then runs the operations in order, writing the journal again after each
// one that notes something; a first journal the system denies is a Refusal of kind NeedsRights.
// When one fails, the undos of those done run newest first until one fails too; the journal is
// removed once every undo has succeeded (else it is kept for the next start), and JobFailure says
// the failed operation's step and where the program is left when its own undo failed. What is no
// Failure is taken back the same way and goes on up.
void RunPlan(const Plan& plan, JournalRecord& record, const Journal& journal);

}  // namespace apply
