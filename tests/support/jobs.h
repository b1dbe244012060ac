// A job run as the window gives it to the jobs, for the tests that lay out its files themselves.
#pragma once

#include <string>

#include "apply/jobs/outcome.h"

namespace testing_support {

// An upgrade by upgradeFile, or a downgrade, of the program base (its name without ".exe") in
// folder (ending in "\"), with the user's records in userFolder; nothing told or waited for.
apply::Outcome RunJobOn(bool upgrade, const std::wstring& folder, const std::wstring& base,
                        const std::wstring& upgradeFile, const std::wstring& userFolder);

}  // namespace testing_support
