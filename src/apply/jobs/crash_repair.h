// What becomes of a job that was cut off: the interpreter (plan.h) finishes or undoes the plan its
// journal holds, and the user is told which.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/os/held_folder.h"

namespace apply {

// At start: every journal the pointers in userFolder lead to. Nothing when there was nothing to
// say; otherwise a line for each job. A repaired job's journal and pointer are removed, and the
// repair leaves its line in the history; a repair that fails keeps them (failed is then set, and
// the next start tries again). A damaged journal, or one that names a link, is reported and kept
// aside beside its program, never acted on; a damaged pointer is reported and removed. A journal whose folder cannot be reached now keeps its pointer.
// A job another instance is running now is left alone. While userFolder is a link, nothing is read
// or repaired: the words say so, and failed is set. needsRights, when given, gets the programs
// whose folder this process may not change, instead of words: a process with the rights repairs
// them (their pointers stay).
std::optional<std::wstring> RecoverInterruptedJobs(const std::wstring& userFolder, bool* failed = nullptr,
                                                   std::vector<std::wstring>* needsRights = nullptr);

// The jobs cut off in folder (ending in "\") whose program is not there now (cut between its
// renames), found by their journals beside it when no pointer led to them: each is repaired as
// the next job on its program would, with its program's lock. Nothing when there was none.
std::optional<std::wstring> RepairWhereProgramsAreMissing(const std::wstring& folder, const std::wstring& userFolder);

// Before a job on programFile in folder, with the program's lock held: the
// journal beside it, if any, is repaired as above; a damaged one is reported and kept aside, and
// this job does not go on, since what became of the earlier one is unknown. When there is no
// journal, files of ours beside the program that no journal names are removed, quietly, where
// they can be.
struct Repaired {
    std::optional<std::wstring> said;  // nothing when there was no journal
    bool failed = false;               // the job must not go on
};
Repaired RepairBeforeJob(const platform::HeldFolder& folder, const std::wstring& programFile,
                         const std::wstring& userFolder);

// What that repair would do, in words, doing nothing (a what-if): nothing when there is no
// journal. A damaged journal is Refusal (NotRepaired), as it keeps the job back.
std::optional<std::wstring> ForeseenRepair(const platform::HeldFolder& folder, const std::wstring& programFile);

// The same on its own, as the command line's /repair asks: the program's lock taken, waiting up
// to lockWait milliseconds for another instance's job. Refusal (NeedsRights, InUse, or a link on
// the way) when it cannot be taken.
Repaired RepairProgram(const std::wstring& programFolder, const std::wstring& programFile,
                       const std::wstring& userFolder, unsigned long lockWait);

}  // namespace apply
