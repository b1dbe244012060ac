#include "platform/system_library.h"

#include <windows.h>

#include <string>

#include "platform/failure.h"

namespace platform {

AnyFunction SystemFunction(const wchar_t* library, const char* name) {
    // The system folder only: a library of that name beside the program is never taken.
    HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) ThrowLastError(L"Load library", library);
    // It stays loaded for the rest of the process, as an imported library does.
    const FARPROC found = GetProcAddress(module, name);
    if (!found) ThrowLastError(L"Find " + std::wstring(name, name + std::char_traits<char>::length(name)), library);
    return reinterpret_cast<AnyFunction>(found);
}

}  // namespace platform
