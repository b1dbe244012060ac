/*
 * Both builders turn a record's names into an ordered list of operations. An empty aside means no
 * file was in the way, and leaves out both the rename to it and its removal.
 */
#include "apply/jobs/earlier_plans.h"

namespace apply {

using Kind = Operation::Kind;

Plan UpgradePlanOfVersion3(const JournalRecord& r) {
    Plan plan{{{Kind::Make, Step::UpgradeInPlace, r.staged, {}},
               {Kind::Copy, Step::UpgradeInPlace, r.staged, {}},
               {Kind::Check, Step::UpgradeInPlace, r.staged, {}},
               {Kind::Check, Step::ProgramAttributes, r.program, {}}}};
    // Frees the backup's name before the program is renamed to it; the file set aside is removed
    // only after the last rename.
    if (!r.aside.empty()) plan.operations.push_back({Kind::Rename, Step::OldBackup, r.backup, r.aside});
    plan.operations.insert(plan.operations.end(), {{Kind::Reset, Step::ProgramAttributes, r.program, {}},
                                                   {Kind::Rename, Step::BackupRename, r.program, r.backup}});
    // Counts the operations before the staged file takes the program's name: 4 + 1 + 2 = 7 with an
    // aside, 6 without.
    plan.finishedAfter = plan.operations.size();
    plan.operations.push_back({Kind::Rename, Step::UpgradeInPlace, r.staged, r.program});
    if (!r.aside.empty()) plan.operations.push_back({Kind::Remove, Step::UpgradeInPlace, r.aside, {}});
    return plan;
}

Plan DowngradePlanOfVersion3(const JournalRecord& r) {
    Plan plan{{{Kind::Reset, Step::OldBackup, r.program, {}}, {Kind::Reset, Step::OldBackup, r.backup, {}}}};
    if (!r.aside.empty()) plan.operations.push_back({Kind::Rename, Step::OldBackup, r.staged, r.aside});
    // Here staged is the name the program moves to, not a new copy as in an upgrade.
    plan.operations.push_back({Kind::Rename, Step::OldBackup, r.program, r.staged});
    plan.finishedAfter = plan.operations.size();
    plan.operations.push_back({Kind::Rename, Step::OldBackup, r.backup, r.program});
    if (!r.aside.empty()) plan.operations.push_back({Kind::Remove, Step::OldBackup, r.aside, {}});
    return plan;
}

}  // namespace apply
