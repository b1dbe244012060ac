#include "platform/os/failure.h"

#include <windows.h>

#include <stdexcept>

#include "platform/os/text.h"

namespace platform {

namespace {

// "path", or "path to target" for the two files of a rename or a copy.
std::wstring Files(const std::wstring& path, const std::wstring& target) {
    return target.empty() ? path : path + L" to " + target;
}

}  // namespace

Failure::Failure(unsigned long number, std::wstring operation, std::wstring path, std::wstring target)
    : Failure(number, std::move(operation), std::move(path), std::move(target), DescribeError(number)) {}

Failure::Failure(unsigned long number, std::wstring operation, std::wstring path, std::wstring target,
                 std::wstring description)
    : number_(number),
      description_(std::move(description)),
      operation_(std::move(operation)),
      path_(std::move(path)),
      target_(std::move(target)),
      summary_(ToUtf8(operation_ + L" " + Files(path_, target_) + L": " + std::to_wstring(number_) + L" " +
                      description_)) {}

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

bool IsDenied(const Failure& failure) { return failure.Number() == ERROR_ACCESS_DENIED; }

std::wstring RunTimeErrorText(const Failure& failure) {
    std::wstring text = L"Run-time error " + std::to_wstring(failure.Number()) + L":\r\n" + failure.Description() +
                        L"\r\n" + failure.Operation();
    if (!failure.Path().empty()) text += L": " + Files(failure.Path(), failure.Target());
    return text;
}

std::wstring InternalErrorText(const std::wstring& what) { return L"Internal error: " + what + L"."; }

void ThrowError(unsigned long number, const std::wstring& operation, const std::wstring& path,
                const std::wstring& target) {
    throw Failure(number, operation, path, target);
}

void ThrowLastError(const std::wstring& operation, const std::wstring& path, const std::wstring& target) {
    // A call that failed without saying why is no failure of a device, nor a "Success": it is
    // one no rule foresaw.
    const DWORD error = GetLastError();
    if (!error)
        throw std::runtime_error(ToUtf8(operation + (path.empty() ? L"" : L" " + Files(path, target)) +
                                        L" failed, and the system said not why"));
    ThrowError(error, operation, path, target);
}

void ThrowResult(long hresult, const std::wstring& operation, const std::wstring& path) {
    const unsigned long number = HRESULT_FACILITY(hresult) == FACILITY_WIN32 ? HRESULT_CODE(hresult)
                                                                            : static_cast<unsigned long>(hresult);
    ThrowError(number, operation, path);
}

}  // namespace platform
