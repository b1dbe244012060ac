// The names a job leaves in a folder, as a test finds them under Wine.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace testing_support {

// Until done() holds, asked again each time the names in folder change; false when it still does
// not once they have not changed for timeout milliseconds.
bool WaitForNames(const std::wstring& folder, const std::function<bool()>& done, unsigned long timeout = 10000);

// The names in folder (ending in "\") once a job has ended. Under load Wine may leave the lock of
// a job seen ended, in nobody's hands, where the next job takes it over, or still on its way out:
// such a lock is left out, the latter once it is gone; one still held is not.
std::vector<std::wstring> NamesLeft(const std::wstring& folder);
// The files in folder, read, with such a lock left out.
Files ContentsLeft(const TempFolder& folder);

}  // namespace testing_support
