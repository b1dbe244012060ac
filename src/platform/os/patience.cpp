#include "platform/os/patience.h"

#include <algorithm>

#include "platform/os/clock.h"
#include "platform/os/error_numbers.h"
#include "platform/os/paths.h"
#include "platform/os/text.h"
#include "platform/os/waiting.h"

namespace platform {
namespace {

constexpr unsigned long kFirstPause = 100, kLongestPause = 1000, kAllPauses = 10000;

thread_local Patience* current = nullptr;

bool IsBriefLock(unsigned long error) {
    return error == kSharingViolation || error == kLockViolation || error == kAccessDenied;
}

bool IsRetried(FileChange::Kind kind) {
    return kind == FileChange::Kind::Create || kind == FileChange::Kind::Rename || kind == FileChange::Kind::Delete ||
           kind == FileChange::Kind::Claim;
}

// The pause before try number tries + 1; 0 once the pauses have taken all their time.
unsigned long PauseAfter(int tries) {
    unsigned long pause = kFirstPause, waited = 0;
    for (int i = 1; i < tries; ++i) {
        waited += pause;
        pause = std::min(pause * 2, kLongestPause);
    }
    return waited >= kAllPauses ? 0 : std::min(pause, kAllPauses - waited);
}

}  // namespace

struct Patience::State {
    Patience* outer = nullptr;
    std::vector<std::wstring> madeIn;  // folders the job has made a file in
    std::vector<Retried> retries;
    unsigned long long waited = 0;  // the time all the job's pauses took so far

    bool MadeIn(const std::wstring& folder) const {
        return std::any_of(madeIn.begin(), madeIn.end(), [&](const std::wstring& made) { return EqualsNoCase(made, folder); });
    }
};

Patience::Patience() : state_(std::make_unique<State>()) {
    state_->outer = current;
    current = this;
}

Patience::~Patience() { current = state_->outer; }

std::vector<Retried> Patience::Retries() const { return state_->retries; }

bool Patience::TryAgain(const FileChange& change, unsigned long error, int tries) {
    if (!current || !IsRetried(change.kind) || !IsBriefLock(error)) return false;
    if (error == kAccessDenied && !current->state_->MadeIn(FolderOf(change.path))) return false;
    // However many changes meet a lock, the job waits no longer in all than one change may: the
    // time each pause took, by the clock, counts.
    State& state = *current->state_;
    if (state.waited >= kAllPauses) return false;
    const unsigned long pause =
        static_cast<unsigned long>(std::min<unsigned long long>(PauseAfter(tries), kAllPauses - state.waited));
    if (pause == 0) return false;
    const unsigned long long before = TickCount();
    PauseSeam()(pause);
    state.waited += TickCount() - before;
    return true;
}

void Patience::Ended(const FileChange& change, int tries, bool made) {
    if (!current) return;
    State& state = *current->state_;
    if (made && change.kind == FileChange::Kind::Create && !state.MadeIn(FolderOf(change.path)))
        state.madeIn.push_back(FolderOf(change.path));
    if (tries > 1) state.retries.push_back({change, tries});
}

Seam<void(unsigned long milliseconds)>& PauseSeam() {
    static Seam<void(unsigned long milliseconds)> seam(Pause);
    return seam;
}

}  // namespace platform
