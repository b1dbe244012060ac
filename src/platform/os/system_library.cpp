/*
 * Loads DLLs from the system folder and looks up their exports; a failed load or lookup is
 * reported with the library's name.
 */
#include "platform/os/system_library.h"

#include <windows.h>

#include "platform/os/failure.h"
#include "platform/os/text.h"

namespace platform {

void LoadDllsFromTheSystemOnly() { SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32); }

SystemLibrary::SystemLibrary(const std::wstring& name)
    : name_(name), module_(LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    // Failing in the constructor means the destructor never sees a null module.
    if (!module_) ThrowLastError(L"Load", name);
}

// Functions got from Find must not be called after this.
SystemLibrary::~SystemLibrary() { FreeLibrary(module_); }

void* SystemLibrary::Address(const char* name) const {
    void* address = reinterpret_cast<void*>(GetProcAddress(module_, name));
    if (!address) ThrowLastError(L"Find " + FromUtf8(name) + L" in", name_);
    return address;
}

}  // namespace platform
