/*
 * Builds the refusals that carry two wordings, one for the window and one for a command line, and
 * tells another program's hold from other failures. The constructor that takes a kind has no place
 * for the second wording, so both factories set unattended_ afterwards.
 */
#include "apply/rules/refusal.h"

#include "platform/os/error_numbers.h"
#include "platform/os/paths.h"

namespace apply {

Refusal Refusal::InUse(const std::wstring& held, const std::wstring& holders) {
    Refusal refusal(InUseWords(held, holders, false), Kind::InUse);
    refusal.unattended_ = InUseWords(held, holders, true);
    return refusal;
}

Refusal Refusal::NeedsRights(const std::wstring& folder) {
    const std::wstring changing = L"Changing " + platform::WithoutTrailingSlash(folder) + L" needs administrator rights. ";
    Refusal refusal(changing + L"Start Brevlo Upgrade Manager with Run as administrator, then try again. Nothing was changed.",
                    Kind::NeedsRights);
    refusal.unattended_ =
        changing + L"Run the command from an elevated prompt, or as the system account. Nothing was changed.";
    return refusal;
}

std::wstring InUseWords(const std::wstring& held, const std::wstring& holders, bool unattended) {
    // holders brings its own leading space; when it is empty, C:\T\Tool.exe gives "C:\T\Tool.exe
    // is in use. Close it, then press OK again."
    return held + L" is in use" + holders + L". Close it, then " + (unattended ? L"run the command again" : L"press OK again") +
           L". Nothing was changed.";
}

bool IsHeldByAnother(const platform::Failure& failure) {
    return failure.Number() == platform::kSharingViolation || failure.Number() == platform::kLockViolation;
}

}  // namespace apply
