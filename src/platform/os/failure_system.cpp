// What the system says of its own errors.
#include <windows.h>

#include <stdexcept>

#include "platform/os/failure.h"
#include "platform/os/text.h"

namespace platform {

std::wstring DescribeError(unsigned long number) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        number, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length ? std::wstring(buffer, length) : L"Error " + std::to_wstring(number) + L".";
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    return text;
}

void ThrowLastError(const std::wstring& operation, const std::wstring& path, const std::wstring& target) {
    // A call that failed without saying why is no failure of a device, nor a "Success": it is
    // one no rule foresaw.
    const DWORD error = GetLastError();
    if (!error)
        throw std::runtime_error(ToUtf8(operation + (path.empty() ? L"" : L" " + PathAndTarget(path, target)) +
                                        L" failed, and the system said not why"));
    ThrowError(error, operation, path, target);
}

void ThrowResult(long hresult, const std::wstring& operation, const std::wstring& path) {
    const unsigned long number = HRESULT_FACILITY(hresult) == FACILITY_WIN32 ? HRESULT_CODE(hresult)
                                                                            : static_cast<unsigned long>(hresult);
    ThrowError(number, operation, path);
}

}  // namespace platform
