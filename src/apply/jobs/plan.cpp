#include "apply/jobs/plan.h"

#include "apply/rules/refusal.h"
#include "platform/os/failure.h"
#include "platform/os/on_failure.h"

namespace apply {
namespace {

// Takes back the first done operations, newest first: where the program is left, when its
// undo failed.
std::wstring TakeBack(const Plan& plan, size_t done, const Journal& journal) {
    for (size_t i = done; i-- > 0;) {
        if (!plan[i].undo) continue;
        bool failed = false;
        platform::WithRecovery(plan[i].undo, [&](const platform::Failure&) { failed = true; });
        // An undo that fails stops the rest: the files stay as a cut at this point leaves them,
        // which the next start knows how to finish or undo, and the journal stays for it.
        if (failed) return plan[i].programLeftAt;
    }
    journal.Remove();
    return {};
}

// The journal is the first file a job makes in the program's folder: when the system denies it,
// the user may not change that folder at all, and waiting or trying again mends nothing.
void WriteFirstJournal(const Journal& journal, const JournalRecord& record) {
    try {
        journal.Write(record);
    } catch (const platform::Failure& failure) {
        if (!platform::IsDenied(failure) || !journal.Gone()) throw;
        throw Refusal::NeedsRights(record.folder);
    }
}

}  // namespace

void RunPlan(const Plan& plan, JournalRecord& record, const Journal& journal) {
    size_t done = 0;
    // A journal that cannot be written fails at the step of the operation it comes before or after.
    Step step = plan.empty() ? Step::OldBackup : plan.front().step;
    try {
        WriteFirstJournal(journal, record);
        for (const Operation& operation : plan) {
            step = operation.step;
            operation.action();
            ++done;
            if (!operation.note) continue;
            operation.note(record);
            journal.Write(record);
        }
    } catch (const platform::Failure& failure) {
        throw JobFailure(failure, step, TakeBack(plan, done, journal));
    } catch (...) {
        TakeBack(plan, done, journal);
        throw;
    }
}

}  // namespace apply
