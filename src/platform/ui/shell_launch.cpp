#include "platform/ui/shell_launch.h"

#include <shellapi.h>

#include "platform/os/failure.h"
#include "platform/os/process.h"
#include "platform/os/system_library.h"

namespace platform {
namespace {

void ShellExecuteQuietly(HWND owner, const std::wstring& operation, const std::wstring& file) {
    // Not imported, as the shell's other functions are not (platform/os/shell.cpp).
    static const SystemLibrary shell32(L"shell32.dll");
    SHELLEXECUTEINFOW execute{};
    execute.cbSize = sizeof execute;
    // Without FLAG_NO_UI the shell may stop on a dialog of its own ("no program is associated").
    execute.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    execute.hwnd = owner;
    execute.lpVerb = operation.c_str();
    execute.lpFile = file.c_str();
    execute.nShow = SW_SHOWNORMAL;
    UseCom();  // the shell may hand the file to a COM handler
    if (!shell32.Find<decltype(ShellExecuteExW)>("ShellExecuteExW")(&execute)) ThrowLastError(L"Open", file);
}

}  // namespace

Seam<void(HWND, const std::wstring&, const std::wstring&)>& ShellLaunchSeam() {
    static Seam<void(HWND, const std::wstring&, const std::wstring&)> seam(ShellExecuteQuietly);
    return seam;
}

void ShellLaunch(HWND owner, const std::wstring& operation, const std::wstring& file) {
    ShellLaunchSeam()(owner, operation, file);
}

}  // namespace platform
