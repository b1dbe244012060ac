/*
 * Answers folder paths by id through a replaceable function, which by default asks the shell.
 */
#include "platform/shell.h"

#include <windows.h>
#include <shlobj.h>

namespace platform {
namespace {

std::wstring ShellFolderPath(int id) {
    wchar_t path[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
    return path;
}

}  // namespace

// Built on first use, so static initialisation order does not matter.
Seam<std::wstring(int)>& SpecialFolderSeam() {
    static Seam<std::wstring(int)> seam(ShellFolderPath);
    return seam;
}

std::wstring SpecialFolderPath(int id) { return SpecialFolderSeam()(id); }

}  // namespace platform
