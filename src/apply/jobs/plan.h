// The one interpreter of every job's plan: it runs a plan, takes it back newest first when an
// operation fails, and repairs it after a cut from its journal and the names in the folder alone,
// each operation as its definition (records/operations.h) says. A kind of job (kinds.h) only
// builds its plan.
#pragma once

#include <functional>
#include <string>

#include "apply/records/journal.h"
#include "platform/os/held_folder.h"

namespace apply {

// Writes the journal with record's plan, then runs its operations in folder in order; after the
// copy the journal is written again, with what was copied and how far the job got. A first
// journal the system denies is a Refusal of kind NeedsRights. When an operation fails, those done
// are taken back newest first until an undo fails too; the journal is removed once every undo has
// succeeded (else it is kept for the next start), and JobFailure says the failed operation's step
// and where the program is left when the undo of its rename failed. What is no Failure is taken
// back the same way and goes on up. A removal of a file set aside takes nothing back: when it
// fails the job is done all the same, and its journal stays for the next start to remove the file.
void RunPlan(const platform::HeldFolder& folder, JournalRecord& record, const Journal& journal,
             const JobActions& actions = {});

// After a cut, from the record and the names in folder alone. The files are as some number of
// the plan's operations left them, the most that fits; beyond the plan's point the names alone
// prove nothing, and what the copy put in must be whole, of the size and SHA-256 the journal
// noted (each file hashed once). At or beyond the point, with that copy whole and, where it is
// still to take a name, passing installable, the rest is done: Finished. Otherwise what was done
// is taken back, newest first: Undone, with installable's refusal in refused, if that was why.
// Files as no cut leaves them are taken back where each undo finds its names (the renamed file
// there, its old name free), as long as the program ends under its name; else nothing is
// changed: Unknown. A step that fails throws, and the files are then as a cut there leaves them.
enum class Repair { Finished, Undone, Unknown };

// The job's own checks of the copy it installs, under its name now; throws Refusal.
using Installable = std::function<void(const std::wstring& copy)>;

// change false: what it would do, and nothing done (a what-if).
Repair RepairPlan(const platform::HeldFolder& folder, const JournalRecord& record, const Installable& installable = {},
                  std::wstring* refused = nullptr, bool change = true);

}  // namespace apply
