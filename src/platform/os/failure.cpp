/*
 * Builds the exception that carries a failed system call's number, operation and paths, and words
 * it for readers. The shorter constructor looks up the description by number and passes everything
 * to the longer one, which composes the UTF-8 summary once. ThrowError throws through the shorter
 * one.
 */
#include "platform/os/failure.h"

#include "platform/os/error_numbers.h"
#include "platform/os/text.h"

namespace platform {

std::wstring PathAndTarget(const std::wstring& path, const std::wstring& target) {
    return target.empty() ? path : path + L" to " + target;
}

Failure::Failure(unsigned long number, std::wstring operation, std::wstring path, std::wstring target)
    : Failure(number, std::move(operation), std::move(path), std::move(target), DescribeError(number)) {}

// The summary is made from the members, as the parameters are already moved from; the class must
// therefore declare summary_ after the others. Copying a to b with error 112 begins "Copy a to b:
// 112 ".
Failure::Failure(unsigned long number, std::wstring operation, std::wstring path, std::wstring target,
                 std::wstring description)
    : number_(number),
      description_(std::move(description)),
      operation_(std::move(operation)),
      path_(std::move(path)),
      target_(std::move(target)),
      summary_(ToUtf8(operation_ + L" " + PathAndTarget(path_, target_) + L": " + std::to_wstring(number_) + L" " +
                      description_)) {}

bool IsDenied(const Failure& failure) { return failure.Number() == kAccessDenied; }

std::wstring RunTimeErrorText(const Failure& failure) {
    std::wstring text = L"Run-time error " + std::to_wstring(failure.Number()) + L":\r\n" + failure.Description() +
                        L"\r\n" + failure.Operation();
    // Without a path the text ends at the operation, and a target alone is not shown.
    if (!failure.Path().empty()) text += L": " + PathAndTarget(failure.Path(), failure.Target());
    return text;
}

std::wstring InternalErrorText(const std::wstring& what) { return L"Internal error: " + what + L"."; }

void ThrowError(unsigned long number, const std::wstring& operation, const std::wstring& path,
                const std::wstring& target) {
    throw Failure(number, operation, path, target);
}

}  // namespace platform
