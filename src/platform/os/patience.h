// A virus scanner or the search indexer holds a file it has just seen for a moment, and a rename,
// a removal, a creation or the claim of a file to rename then fails with a sharing violation (32), a lock violation (33) or
// access denied (5). While a job's Patience lives on its thread, such a change is tried again
// after pauses that grow from 100 ms to 1 s, before it fails; all the pauses of one job take 10 s
// at the most. Access
// denied is only tried again in a folder the job has already made a file in: anywhere else it is
// a lack of rights, which no waiting mends.
#pragma once

#include <memory>
#include <vector>

#include "platform/os/file_changes.h"
#include "platform/os/seam.h"

namespace platform {

// A change that needed more than one try, and how many it took, whether it was made at last or not.
struct Retried {
    FileChange change;
    int tries;
};

class Patience {
public:
    Patience();
    ~Patience();
    Patience(const Patience&) = delete;
    Patience& operator=(const Patience&) = delete;

    std::vector<Retried> Retries() const;

    // Before each try again of a change that failed: whether the thread's Patience lets it be
    // tried once more, after a pause.
    static bool TryAgain(const FileChange& change, unsigned long error, int tries);
    // Once a change was made, or given up, after tries.
    static void Ended(const FileChange& change, int tries, bool made);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The pause before a change is tried again, the thread's (waiting.h); tests replace it, so
// that none waits for real.
Seam<void(unsigned long milliseconds)>& PauseSeam();

}  // namespace platform
