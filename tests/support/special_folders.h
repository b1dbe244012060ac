// The special folders the shell "reports", for a test's own: ids not given report nothing.
#pragma once

#include <map>
#include <string>

#include "platform/os/shell.h"

namespace testing_support {

class SpecialFolders {
public:
    explicit SpecialFolders(std::map<int, std::wstring> folders);

private:
    std::map<int, std::wstring> folders_;
    platform::Seam<std::wstring(int)>::Replacement replacement_;
};

}  // namespace testing_support
