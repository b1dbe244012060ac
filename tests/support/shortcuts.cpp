/*
 * Loads a .lnk file through the shell's COM objects and copies out its target and arguments; a
 * failure before the load is done returns a Shortcut with loaded false.
 */
#include "support/shortcuts.h"

#include <windows.h>
#include <shlobj.h>

#include "platform/os/handles.h"
#include "platform/os/process.h"

namespace testing_support {

Shortcut ReadShortcut(const std::wstring& lnkPath) {
    Shortcut shortcut;
    platform::UseCom();
    IShellLinkW* rawLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&rawLink))))
        return shortcut;
    platform::ComPtr<IShellLinkW> link(rawLink);
    IPersistFile* rawFile = nullptr;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&rawFile)))) return shortcut;
    platform::ComPtr<IPersistFile> file(rawFile);
    if (FAILED(file->Load(lnkPath.c_str(), STGM_READ))) return shortcut;
    wchar_t text[MAX_PATH * 2] = L"";
    link->GetPath(text, MAX_PATH * 2, nullptr, SLGP_RAWPATH);
    shortcut.target = text;
    // Emptied between the two reads, so that a failed GetArguments cannot leave the target
    // standing as the arguments.
    text[0] = 0;
    link->GetArguments(text, MAX_PATH * 2);
    shortcut.arguments = text;
    // Set once the file has loaded; the results of GetPath and GetArguments are not checked.
    shortcut.loaded = true;
    return shortcut;
}

}  // namespace testing_support
