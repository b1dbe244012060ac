// What the next start does with a job that was cut off: from its journal and the files on disk,
// the job is finished or undone, and the user is told which.
#pragma once

#include <optional>
#include <string>

namespace apply {

// Nothing when no journal was left behind. Otherwise what was found and done, in words for the
// user, a line for each job; each journal is removed, unless its repair failed (failed is then
// set, and the next start tries again). A damaged journal is reported and removed, never acted
// on. A job another instance is running now is left alone.
std::optional<std::wstring> RecoverInterruptedJob(const std::wstring& journalFolder, bool* failed = nullptr);

}  // namespace apply
