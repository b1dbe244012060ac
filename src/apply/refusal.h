// A job declined before it changed anything on disk, with the words the user is shown.
#pragma once

#include <exception>
#include <string>

namespace apply {

class Refusal : public std::exception {
public:
    // AlreadyDone: the program is already what the job would make it (a caller may count that as
    // success); NotRepaired: an earlier job on the program was cut off and could not be repaired;
    // InUse: another program holds the program file, so the job may be tried again later;
    // NeedsRights: the user may not change the program's folder; Rule: any other refusal.
    enum class Kind { Rule, AlreadyDone, NotRepaired, InUse, NeedsRights };
    explicit Refusal(std::wstring message, Kind kind = Kind::Rule) : message_(std::move(message)), kind_(kind) {}
    const std::wstring& Message() const { return message_; }
    Kind GetKind() const { return kind_; }
    const char* what() const noexcept override { return "job refused"; }

private:
    std::wstring message_;
    Kind kind_;
};

}  // namespace apply
