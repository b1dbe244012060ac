// A job declined before it changed anything on disk, with the words the user is shown.
#pragma once

#include <exception>
#include <string>

#include "platform/os/failure.h"

namespace apply {

class Refusal : public std::exception {
public:
    // AlreadyDone: the program is already what the job would make it (a caller may count that as
    // success); NotRepaired: an earlier job on the program was cut off and could not be repaired;
    // InUse: another program holds a file of the job, so the job may be tried again later;
    // NeedsRights: the user may not change the program's folder; Rule: any other refusal.
    enum class Kind { Rule, AlreadyDone, NotRepaired, InUse, NeedsRights };
    explicit Refusal(std::wstring message, Kind kind = Kind::Rule) : message_(std::move(message)), kind_(kind) {}
    // With the words a command line says instead.
    Refusal(std::wstring message, std::wstring unattended)
        : message_(std::move(message)), kind_(Kind::Rule), unattended_(std::move(unattended)) {}
    const std::wstring& Message() const { return message_; }
    Kind GetKind() const { return kind_; }
    // The words for a command line, where they differ (what to do next is another thing there);
    // empty otherwise.
    const std::wstring& Unattended() const { return unattended_; }
    const char* what() const noexcept override { return "job refused"; }

    // A file another program holds, and by whom (" by Tool X (process 12)") where that is known.
    static Refusal InUse(const std::wstring& held, const std::wstring& holders = {});
    // The user may not change folder (ending in "\") at all.
    static Refusal NeedsRights(const std::wstring& folder);

private:
    std::wstring message_;
    Kind kind_;
    std::wstring unattended_;
};

// The words for a file another program holds; unattended: for a command, not the window.
std::wstring InUseWords(const std::wstring& held, const std::wstring& holders, bool unattended);

// Whether a failure is another program's hold on the file: a sharing or lock violation.
bool IsHeldByAnother(const platform::Failure& failure);

// Runs open and gives what it gives; another program's hold on path is Refusal::InUse.
template <class Open>
auto OpenUnlessInUse(const std::wstring& path, Open&& open) -> decltype(open()) {
    try {
        return open();
    } catch (const platform::Failure& failure) {
        if (IsHeldByAnother(failure)) throw Refusal::InUse(path);
        throw;
    }
}

}  // namespace apply
