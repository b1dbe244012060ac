/*
 * Runs a job and turns however it ends, by return or by exception, into an Outcome. RunUpgrade and
 * RunDowngrade hand their job to Judge as a function that fills in the Outcome; HistoryResult and
 * HistoryReason then put that Outcome into words, the one for how it ended, the other for why.
 */
#include "apply/outcome.h"

#include <exception>

#include "apply/refusal.h"
#include "platform/os/text.h"

namespace apply {
namespace {

Outcome::Kind KindOf(Refusal::Kind kind) {
    // A kind of refusal without a case here counts as Refused.
    switch (kind) {
    case Refusal::Kind::AlreadyDone:
        return Outcome::Kind::AlreadyThisUpgrade;
    case Refusal::Kind::NotRepaired:
        return Outcome::Kind::NotRepaired;
    default:
        return Outcome::Kind::Refused;
    }
}

}  // namespace

std::wstring FailureReason(const platform::Failure& failure) {
    return failure.Description() + L" (" + std::to_wstring(failure.Number()) + L")";
}

// The inner handlers go from the particular to the general: JobFailure must come before
// platform::Failure, or its step and the place the program was left would be lost. The outer try
// also catches what a handler itself throws while it builds its texts, since nothing may leave a
// noexcept function.
Outcome Judge(const std::function<void(Outcome&)>& job) noexcept {
    Outcome outcome;
    try {
        try {
            job(outcome);
        } catch (const Refusal& refusal) {
            outcome.kind = KindOf(refusal.GetKind());
            outcome.words = refusal.Message();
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
    return Judge([&](Outcome& outcome) {
        const auto done = Upgrade(
            request,
            [&](const std::wstring& question) {
                // Kept before the answer is known, and even when no confirm was given, which
                // counts as yes. HistoryReason adds " No." to it after a refusal to go on.
                outcome.words = question;
                return !confirm || confirm(question);
            },
            copying);
        if (done) {
            outcome.done = *done;
        } else {
            // Upgrade returns nothing only when the question was answered no.
            outcome.kind = Outcome::Kind::OlderDeclined;
        }
    });
}

Outcome RunDowngrade(const Request& request) {
    return Judge([&](Outcome& outcome) { outcome.done = Downgrade(request); });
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
    // A declined older build and an upgrade already in place end here too; HistoryReason tells
    // them apart.
    default:
        return L"refused";
    }
}

std::wstring HistoryReason(const Outcome& outcome) {
    switch (outcome.kind) {
    case Outcome::Kind::Done:
        return L"";
    case Outcome::Kind::Failed:
    case Outcome::Kind::CouldNotLook:
        return outcome.reason;
    case Outcome::Kind::OlderDeclined:
        return outcome.words + L" No.";
    // Refusals and internal errors have their text in words, whereas failures have theirs in
    // reason.
    default:
        return outcome.words;
    }
}

}  // namespace apply
