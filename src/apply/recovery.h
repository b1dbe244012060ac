// What the next start does with a job that was cut off: from its journal and the files on disk,
// the job is finished or undone, and the user is told which.
#pragma once

#include <optional>
#include <string>

namespace apply {

// Nothing when no journal was left behind. Otherwise what was found and done, in words for the
// user; the journal is removed, unless the repair failed (it is tried again at the next start).
// A damaged journal is reported and removed, never acted on.
std::optional<std::wstring> RecoverInterruptedJob(const std::wstring& journalFolder);

}  // namespace apply
