#include "platform/os/shell.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <memory>

#include "platform/os/application.h"
#include "platform/os/elevation.h"
#include "platform/os/failure.h"
#include "platform/os/handles.h"
#include "platform/os/held_folder.h"
#include "platform/os/paths.h"
#include "platform/os/process.h"
#include "platform/os/system_library.h"

namespace platform {
namespace {

// Not imported: under Wine the shell's DLL imports others that a planted copy beside the utility
// would stand in for, before the program could say where DLLs come from.
const SystemLibrary& Shell32() {
    static const SystemLibrary shell32(L"shell32.dll");
    return shell32;
}

std::wstring ShellFolderPath(int id) {
    wchar_t path[MAX_PATH];
    if (FAILED(Shell32().Find<decltype(SHGetFolderPathW)>("SHGetFolderPathW")(nullptr, id, nullptr,
                                                                             SHGFP_TYPE_CURRENT, path)))
        return {};
    return path;
}

bool IsAbsolute(const std::wstring& folder) {
    return (folder.size() >= 3 && folder[1] == L':' && folder[2] == L'\\') || folder.rfind(L"\\\\", 0) == 0;
}

}  // namespace

Seam<std::wstring(int)>& SpecialFolderSeam() {
    static Seam<std::wstring(int)> seam(ShellFolderPath);
    return seam;
}

std::wstring SpecialFolderPath(int id) { return SpecialFolderSeam()(id); }

std::wstring ProgramFilesFolder() {
    const std::wstring folder = SpecialFolderPath(kProgramFilesFolder);
    return WithTrailingSlash(folder.empty() ? L"C:\\Program Files" : folder);
}

std::wstring UserDataFolder() {
    const std::wstring local = SpecialFolderPath(kLocalAppDataFolder);
    return Join(local.empty() ? ApplicationFolder() : local, ApplicationTitle() + L"\\");
}

std::vector<std::wstring> CommandLineWords() {
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&LocalFree)> words(
        Shell32().Find<decltype(CommandLineToArgvW)>("CommandLineToArgvW")(GetCommandLineW(), &count), LocalFree);
    if (!words) ThrowLastError(L"Read the command line");
    return std::vector<std::wstring>(words.get() + std::min(count, 1), words.get() + count);
}

void fCreateShellLink(const std::wstring& folder, const std::wstring& linkName, const std::wstring& linkPath,
                      const std::wstring& linkArgs) {
    // Relative folders are placed the way setup toolkits placed them: from the Programs menu.
    std::wstring where = folder;
    if (!IsAbsolute(folder)) {
        const std::wstring programs = SpecialFolderPath(kProgramsFolder);
        if (programs.empty()) ThrowError(ERROR_PATH_NOT_FOUND, L"Create shortcut", folder);
        where = FullPath(Join(programs, folder));
    }
    RequireFolder(where, L"Create shortcut");
    // Where the shell says the folder is, links or not, for a process with no more rights than its
    // account: following one gives it nothing its account has not. A process with more writes in
    // the folder as itself, never through a link, which the shell would follow.
    const HeldFolder place = HasOnlyTheAccountsRights() ? HeldFolder(WithTrailingSlash(where))
                                                        : HeldFolder::Itself(WithTrailingSlash(where));
    const std::wstring name = linkName + L".lnk";
    const std::wstring file = place.PathOf(name);

    const auto check = [&](HRESULT result) {
        if (FAILED(result)) ThrowResult(result, L"Create shortcut", file);
    };
    UseCom();
    IShellLinkW* rawLink = nullptr;
    check(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                           reinterpret_cast<void**>(&rawLink)));
    ComPtr<IShellLinkW> link(rawLink);
    check(link->SetPath(linkPath.c_str()));
    check(link->SetArguments(linkArgs.c_str()));
    IPersistStream* rawPersist = nullptr;
    check(link->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&rawPersist)));
    ComPtr<IPersistStream> persist(rawPersist);
    IStream* rawStream = nullptr;
    check(CreateStreamOnHGlobal(nullptr, TRUE, &rawStream));
    ComPtr<IStream> stream(rawStream);
    check(persist->Save(stream.get(), TRUE));
    HGLOBAL memory = nullptr;
    check(GetHGlobalFromStream(stream.get(), &memory));
    STATSTG statistics{};
    check(stream->Stat(&statistics, STATFLAG_NONAME));
    const void* bytes = GlobalLock(memory);
    if (!bytes) ThrowLastError(L"Create shortcut", file);
    const std::string content(static_cast<const char*>(bytes), static_cast<size_t>(statistics.cbSize.QuadPart));
    GlobalUnlock(memory);
    place.WriteSafely(name, name + L".new", content);
}

}  // namespace platform
