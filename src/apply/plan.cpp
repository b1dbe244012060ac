#include "apply/plan.h"

#include "platform/os/failure.h"
#include "platform/os/on_failure.h"

namespace apply {
namespace {

// Takes back the first done operations, newest first: where the program is left, when its
// undo failed.
std::wstring TakeBack(const Plan& plan, size_t done, const Journal& journal) {
    std::wstring programLeftAt;
    bool allBack = true;
    for (size_t i = done; i-- > 0;) {
        if (!plan[i].undo) continue;
        platform::WithRecovery(plan[i].undo, [&](const platform::Failure&) {
            allBack = false;
            if (programLeftAt.empty()) programLeftAt = plan[i].programLeftAt;
        });
    }
    // Anything not taken back is the next start's to repair: its journal stays.
    if (allBack) journal.Remove();
    return programLeftAt;
}

}  // namespace

void RunPlan(const Plan& plan, JournalRecord& record, const Journal& journal) {
    size_t done = 0;
    // A journal that cannot be written fails at the step of the operation it comes before or after.
    Step step = plan.empty() ? Step::OldBackup : plan.front().step;
    try {
        journal.Write(record);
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
