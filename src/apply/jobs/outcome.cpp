/*
 * Turns whatever a job does, returning or throwing, into one Outcome, and words that outcome for
 * the history. RunUpgrade and RunDowngrade wrap their job in a lambda that fills in an Outcome;
 * Patiently runs it through Judge, which maps exceptions to kinds, and then adds the retries.
 * HistoryResult and HistoryReason later read only the finished value, so each kind must leave its
 * text in the field they look at: words or reason.
 */
#include "apply/jobs/outcome.h"

#include <exception>
#include <vector>

#include "apply/rules/refusal.h"
#include "platform/os/patience.h"
#include "platform/os/paths.h"
#include "platform/os/text.h"

namespace apply {
namespace {

Outcome::Kind KindOf(Refusal::Kind kind) {
    switch (kind) {
    case Refusal::Kind::AlreadyDone:
        return Outcome::Kind::AlreadyThisUpgrade;
    case Refusal::Kind::NotRepaired:
        return Outcome::Kind::NotRepaired;
    case Refusal::Kind::InUse:
        return Outcome::Kind::InUse;
    case Refusal::Kind::NeedsRights:
        return Outcome::Kind::NeedsRights;
    default:
        // A refusal kind with no case above, a new one included, ends up here as a plain Refused.
        return Outcome::Kind::Refused;
    }
}

std::wstring TriesOf(const std::vector<platform::Retried>& retries) {
    using Kind = platform::FileChange::Kind;
    std::wstring text;
    for (const platform::Retried& retried : retries) {
        const Kind kind = retried.change.kind;
        const wchar_t* doing = kind == Kind::Create   ? L"making "
                               : kind == Kind::Rename ? L"renaming "
                               : kind == Kind::Claim  ? L"opening "
                                                      : L"removing ";
        // The inner parentheses are needed: they join doing to a wstring first, as two bare
        // literals cannot be added. Two retries read "making A needed 3 tries; renaming B needed 2
        // tries".
        text += (text.empty() ? L"" : L"; ") + (doing + platform::NameOf(retried.change.path)) + L" needed " +
                std::to_wstring(retried.tries) + L" tries";
    }
    return text;
}

// Runs job with brief locks waited out, and notes which changes needed more than one try.
Outcome Patiently(const std::function<void(Outcome&)>& job) {
    // Must exist before the job starts and still live when its retries are read. Judge lets no
    // exception out, so the tries are noted for a failed job too.
    const platform::Patience patience;
    Outcome outcome = Judge(job);
    outcome.tries = TriesOf(patience.Retries());
    return outcome;
}

}  // namespace

std::wstring FailureReason(const platform::Failure& failure) {
    return failure.Description() + L" (" + std::to_wstring(failure.Number()) + L")";
}

Outcome Judge(const std::function<void(Outcome&)>& job) noexcept {
    Outcome outcome;
    try {
        // The inner handlers build strings and may throw themselves; the outer try catches that,
        // as well as anything thrown that is no std::exception.
        try {
            job(outcome);
        } catch (const Refusal& refusal) {
            outcome.kind = KindOf(refusal.GetKind());
            outcome.words = refusal.Message();
            outcome.unattended = refusal.Unattended();
        } catch (const JobFailure& failure) {
            outcome.kind = Outcome::Kind::Failed;
            outcome.step = static_cast<int>(failure.JobStep());
            outcome.reason = FailureReason(failure);
            outcome.programLeftAt = failure.ProgramLeftAt();
        } catch (const platform::Failure& failure) {
            outcome.kind = Outcome::Kind::CouldNotLook;
            outcome.reason = FailureReason(failure);
            outcome.failureText = platform::RunTimeErrorText(failure);
        } catch (const std::exception& error) {
            outcome.kind = Outcome::Kind::InternalError;
            outcome.words = platform::FromUtf8(error.what());
        }
    } catch (...) {
        outcome.kind = Outcome::Kind::InternalError;
        outcome.words = L"an unknown error";
    }
    return outcome;
}

Outcome RunUpgrade(const Request& request, const Confirm& confirm, const platform::CopyProgress& copying) {
    return Patiently([&](Outcome& outcome) {
        const auto done = Upgrade(
            request,
            [&](const std::wstring& question) {
                // Kept before the answer is known, since a no ends the job without an exception
                // and the question is then all there is to show. After a yes it stays, but Done's
                // history ignores it.
                outcome.words = question;
                // Without a confirm the answer is yes.
                return !confirm || confirm(question);
            },
            copying);
        if (done) {
            outcome.done = *done;
        } else {
            outcome.kind = Outcome::Kind::OlderDeclined;
        }
    });
}

Outcome RunDowngrade(const Request& request) {
    return Patiently([&](Outcome& outcome) { outcome.done = Downgrade(request); });
}

std::wstring HistoryResult(const Outcome& outcome) {
    switch (outcome.kind) {
    case Outcome::Kind::Done:
        return L"done";
    case Outcome::Kind::Failed:
    case Outcome::Kind::CouldNotLook:
        return L"failed at step " + std::to_wstring(outcome.step);
    case Outcome::Kind::InternalError:
        return L"internal error";
    default:
        return L"refused";
    }
}

std::wstring HistoryReason(const Outcome& outcome) {
    std::wstring reason;
    switch (outcome.kind) {
    case Outcome::Kind::Done:
        break;
    case Outcome::Kind::Failed:
    case Outcome::Kind::CouldNotLook:
        reason = outcome.reason;
        break;
    case Outcome::Kind::OlderDeclined:
        // A command line's words say the answer, and the option that changes it, already.
        reason = outcome.unattended.empty() ? outcome.words + L" No." : outcome.words;
        break;
    default:
        reason = outcome.words;
    }
    // Tries are added whatever the kind, so a job that is done can have a reason too: its tries
    // alone, with no leading "; ".
    if (outcome.tries.empty()) return reason;
    return reason.empty() ? outcome.tries : reason + L"; " + outcome.tries;
}

}  // namespace apply
