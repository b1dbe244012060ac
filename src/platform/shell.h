// What the utility asks of the Windows shell.
#pragma once

#include <string>

#include "platform/seam.h"

namespace platform {

// Shell folder ids the utility asks for.
enum SpecialFolder : int {
    kDocumentsFolder = 5,
    kDesktopFolder = 16,
    kCommonDesktopFolder = 25,
};

// The file-system path of a special folder without a trailing "\", or empty when the shell
// cannot report it.
std::wstring SpecialFolderPath(int id);

// Tests choose the folders here.
Seam<std::wstring(int)>& SpecialFolderSeam();

}  // namespace platform
