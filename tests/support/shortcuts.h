// Reads a shortcut back through the shell, as Explorer would.
#pragma once

#include <string>

namespace testing_support {

struct Shortcut {
    bool loaded = false;
    std::wstring target;
    std::wstring arguments;
};

Shortcut ReadShortcut(const std::wstring& lnkPath);

}  // namespace testing_support
