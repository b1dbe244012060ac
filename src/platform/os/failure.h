// A failed platform call: the system's error number and its description.
#pragma once

#include <exception>
#include <string>

namespace platform {

class Failure : public std::exception {
public:
    // target: the second file of a rename or a copy.
    Failure(unsigned long number, std::wstring operation, std::wstring path = {}, std::wstring target = {});

    unsigned long Number() const { return number_; }
    // The system's own text for the number, as FormatMessage gives it.
    const std::wstring& Description() const { return description_; }
    const std::wstring& Operation() const { return operation_; }
    const std::wstring& Path() const { return path_; }
    const std::wstring& Target() const { return target_; }
    const char* what() const noexcept override { return summary_.c_str(); }

protected:
    // A failure that says more than the system's text for its number.
    Failure(unsigned long number, std::wstring operation, std::wstring path, std::wstring target,
            std::wstring description);

private:
    unsigned long number_;
    std::wstring description_;
    std::wstring operation_;
    std::wstring path_;
    std::wstring target_;
    std::string summary_;
};

// The system's own text for number, as FormatMessage gives it.
std::wstring DescribeError(unsigned long number);
// "path", or "path to target" for the two files of a rename or a copy.
std::wstring PathAndTarget(const std::wstring& path, const std::wstring& target);
// Whether the system refused for lack of rights (access denied).
bool IsDenied(const Failure& failure);
// The box shown for a failure no recovery caught: its number, description, operation and path.
std::wstring RunTimeErrorText(const Failure& failure);

// The words for an error that is no known failure, naming it.
std::wstring InternalErrorText(const std::wstring& what);

// Throw with the calling thread's last error; one of 0 (a call that failed without saying why)
// is an internal error (std::runtime_error), never a failure of the system's.
[[noreturn]] void ThrowLastError(const std::wstring& operation, const std::wstring& path = {},
                                 const std::wstring& target = {});
[[noreturn]] void ThrowError(unsigned long number, const std::wstring& operation, const std::wstring& path = {},
                             const std::wstring& target = {});
// COM results: Win32 errors wrapped in an HRESULT are unwrapped so the number is the familiar one.
[[noreturn]] void ThrowResult(long hresult, const std::wstring& operation, const std::wstring& path = {});

}  // namespace platform
