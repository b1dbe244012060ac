// The plans of the journals of earlier versions, frozen as those versions built them: version 2
// held the names only, and its jobs' plans were these; version 3 held these plans. Today's plans
// (kinds.h) may change; these never do, so that an old journal is repaired as its own job planned.
#pragma once

#include "apply/records/journal.h"

namespace apply {

Plan UpgradePlanOfVersion3(const JournalRecord& record);
Plan DowngradePlanOfVersion3(const JournalRecord& record);

}  // namespace apply
