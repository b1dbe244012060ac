// The folders the shell "reports" (the user's application data, the Programs menu...), folders of
// the test's own: ids not given report nothing.
#pragma once

#include <map>
#include <string>

#include "platform/os/shell.h"

namespace testing_support {

class ShellFolders {
public:
    explicit ShellFolders(std::map<int, std::wstring> folders);

private:
    std::map<int, std::wstring> folders_;
    platform::Seam<std::wstring(int)>::Replacement replacement_;
};

}  // namespace testing_support
