// The plans of the two jobs, built from the names their journal holds, so that the plan a job
// runs and the one an earlier version's journal implies are one and the same.
#pragma once

#include "apply/records/journal.h"

namespace apply {

// The upgrade is copied beside the program before anything changes, so that a missing upgrade
// file or a full drive leaves the program as it was, and the program is never half-written: it
// goes missing only between two renames. A missing program is found before the old backup,
// perhaps its only copy, is touched. Finished once the program has become the backup.
Plan UpgradePlan(const JournalRecord& record);
// The program is set aside under its dated name, and the backup takes its name. A dated copy of
// the same day is kept until the program is back under its name. Finished once the program is
// set aside.
Plan DowngradePlan(const JournalRecord& record);

inline Plan PlanOf(const JournalRecord& record) {
    return record.operation == L"upgrade" ? UpgradePlan(record) : DowngradePlan(record);
}

}  // namespace apply
