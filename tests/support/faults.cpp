/*
 * Puts a function of its own into the platform's hooks for file changes and reads, which run
 * before the operation: returning lets it go on, throwing keeps it from being made. The simpler
 * injectors decide by a count or a condition. PowerCut also keeps a record of what was written,
 * renamed and flushed, and Restart plays it back onto the disk through the helpers of disk.h.
 * Paths used as map keys are put in upper case first, so that two spellings of one file share an
 * entry.
 */
#include "support/faults.h"

#include <algorithm>

#include "platform/os/error_numbers.h"
#include "platform/os/failure.h"
#include "platform/os/paths.h"
#include "support/disk.h"

namespace testing_support {
namespace {

std::wstring Key(const std::wstring& path) { return UpperCase(path); }

[[noreturn]] void Fail(unsigned long error, const platform::FileChange& change) {
    platform::ThrowError(error, L"Change", change.path, change.target);
}

// The same change, as a try again makes it.
bool Same(const platform::FileChange& a, const platform::FileChange& b) {
    return a.kind == b.kind && a.path == b.path && a.target == b.target;
}

}  // namespace

FailNthChange::FailNthChange(int n, unsigned long error, bool forGood)
    : n_(n), error_(error), forGood_(forGood),
      replacement_(platform::FileChangeSeam().Replace([this](const platform::FileChange& change) {
          std::lock_guard<std::mutex> lock(mutex_);
          // Another change means the tries again are over, so the remembered one is forgotten
          // before the count decides.
          if (failed_ && !Same(*failed_, change)) failed_.reset();
          // The count goes up on each call, tries again included. With n 2 and forGood, change 2
          // fails, its repeats as 3 and 4 fail too, and a different change 5 passes. An n of 0 is
          // never reached.
          if (++count_ != n_ && !failed_) return;
          if (forGood_) failed_ = change;
          Fail(error_, change);
      })) {}

int FailNthChange::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

FailNthRead::FailNthRead(int n, unsigned long error, bool firstOfEach)
    : n_(n), error_(error), firstOfEach_(firstOfEach),
      replacement_(platform::FileReadSeam().Replace([this](const std::wstring& path) {
          std::lock_guard<std::mutex> lock(mutex_);
          // A repeated path leaves before it is counted. For reads A, B, A, C and n 3, C fails
          // with firstOfEach and the second A fails without it.
          if (firstOfEach_ && !seen_.insert(Key(path)).second) return;
          if (++count_ == n_) platform::ThrowError(error_, L"Read", path);
      })) {}

int FailNthRead::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

FailChangesWhere::FailChangesWhere(std::function<bool(const platform::FileChange&)> which, unsigned long error)
    : replacement_(platform::FileChangeSeam().Replace([which = std::move(which), error](const platform::FileChange& change) {
          if (which(change)) Fail(error, change);
      })) {}

WindowsAsItIs::WindowsAsItIs()
    : replacement_(platform::FileChangeSeam().Replace([this](const platform::FileChange& change) {
          using Kind = platform::FileChange::Kind;
          std::lock_guard<std::mutex> lock(mutex_);
          const std::wstring path = Key(change.path);
          for (const std::wstring& folder : noRights_)
              if (path.compare(0, folder.size(), folder) == 0) Fail(platform::kAccessDenied, change);
          // Taken by reference because a rename rewrites the entry in place: from then on the new
          // name is refused and the old one is free.
          for (std::wstring& program : running_) {
              if (path != program) continue;
              if (change.kind == Kind::Delete) Fail(platform::kAccessDenied, change);
              if (change.kind == Kind::Write || change.kind == Kind::Create || change.kind == Kind::Open)
                  Fail(platform::kSharingViolation, change);
              // The image runs on under its new name.
              if (change.kind == Kind::Rename) program = Key(change.target);
          }
          // Attributes are no data: sharing never stands in their way.
          const auto scanned = scanned_.find(path);
          if (scanned != scanned_.end() && scanned->second.tries > 0 && change.kind != Kind::Attributes &&
              change.kind != Kind::Flush) {
              // Counted down before Fail, which does not return. With 2 tries, two changes are
              // refused and the third goes through.
              --scanned->second.tries;
              Fail(scanned->second.error, change);
          }
      })) {}

void WindowsAsItIs::Running(const std::wstring& program) {
    std::lock_guard<std::mutex> lock(mutex_);
    running_.push_back(Key(program));
}

void WindowsAsItIs::Scanned(const std::wstring& path, int tries, unsigned long error) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Naming a path again replaces its entry, so its tries start afresh.
    scanned_[Key(path)] = {tries, error};
}

void WindowsAsItIs::NoRights(const std::wstring& folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    noRights_.push_back(Key(folder));
}

PowerCut::PowerCut(int n, Crash crash) : n_(n), crash_(crash) {
    replacement_.emplace(platform::FileChangeSeam(), [this](const platform::FileChange& change) {
        std::lock_guard<std::mutex> lock(mutex_);
        // The first n changes are noted and let through; with n 0 even the first one fails.
        if (++count_ > n_) Fail(platform::kNotReady, change);
        Note(change);
    });
}

// flushed matters only for a file not yet tracked; a known one keeps its earlier length. The
// reference stays valid while other entries are added, as std::map promises.
PowerCut::Written& PowerCut::Track(const std::wstring& path, unsigned long long flushed) {
    const auto found = files_.find(Key(path));
    if (found != files_.end()) return found->second;
    return files_[Key(path)] = {path, flushed, false};
}

void PowerCut::Note(const platform::FileChange& change) {
    using Kind = platform::FileChange::Kind;
    switch (change.kind) {
    case Kind::Create:
        files_[Key(change.path)] = {change.path, 0, true, true};
        break;
    case Kind::Write:
        // Measured before the write is made, so what the file held when first seen counts as
        // safely on the disk. A file of 100 bytes that grows to 150 without a flush is cut back to
        // 100, however many writes it took.
        Track(change.path, SizeOnDisk(change.path)).dirty = true;
        break;
    case Kind::Flush: {
        // A path ending in a backslash is a folder's flush; anything else is a file's, which makes
        // its present size durable.
        if (change.path.empty() || change.path.back() != L'\\') {
            Track(change.path, 0) = {change.path, SizeOnDisk(change.path), false};
            break;
        }
        // A folder's entries on the disk: its renames stay, and so do the files made in it.
        const std::wstring folder = Key(change.path);
        const auto inFolder = [&](const std::wstring& path) {
            const std::wstring key = Key(path);
            return key.compare(0, folder.size(), folder) == 0 && key.find(L'\\', folder.size()) == std::wstring::npos;
        };
        // A rename taken off the list can no longer be undone; the folder that counts is the one
        // it moved into.
        renames_.erase(std::remove_if(renames_.begin(), renames_.end(),
                                      [&](const Renamed& rename) { return inFolder(rename.to); }),
                       renames_.end());
        for (auto& entry : files_)
            if (inFolder(entry.second.path)) entry.second.made = false;
        break;
    }
    // The rename is still to come here, so KeepFile can read the file it will replace; afterwards
    // that content would be gone.
    case Kind::Rename: {
        const auto found = files_.find(Key(change.path));
        if (found != files_.end()) {
            // Copied before the erase, which ends found. The flushed length goes with the file to
            // its new name.
            Written moved = found->second;
            moved.path = change.target;
            files_.erase(found);
            files_[Key(change.target)] = moved;
        }
        // Undone by a cut until its folder is flushed; what it replaces comes back then.
        renames_.push_back({change.path, change.target, KeepFile(change.target)});
        break;
    }
    case Kind::Delete:
        files_.erase(Key(change.path));
        break;
    default:
        break;
    }
}

void PowerCut::Restart() {
    replacement_.reset();
    // Newest first: after A to B and B to C, C must go back to B before B can go back to A.
    for (auto rename = renames_.rbegin(); rename != renames_.rend(); ++rename) {
        UndoRename(rename->to, rename->from);
        // Only after the moved file has left the name, or it would be overwritten.
        if (rename->replaced) PutBack(rename->to, *rename->replaced);
    }
    for (const auto& entry : files_) {
        const Written& file = entry.second;
        if (crash_ == Crash::Garbage && file.made) {
            DropFile(file.path);
            continue;
        }
        if (file.dirty) KeepFlushed(file.path, file.flushed, crash_ == Crash::Garbage);
    }
    // With both records empty, a second Restart changes nothing.
    files_.clear();
    renames_.clear();
}

ActAt::ActAt(int n, std::function<void(const platform::FileChange&)> action) : n_(n) {
    changes_.emplace(platform::FileChangeSeam(), [this, action = std::move(action)](const platform::FileChange& change) {
        // Only an exact match runs the action, so it happens once; the count is already n by then,
        // and Acted is true inside it.
        if (++count_ == n_) action(change);
    });
}

ActAt::ActAt(const std::wstring& path, int n, std::function<void()> action) : n_(n) {
    reads_.emplace(platform::FileReadSeam(), [this, path = Key(path), action = std::move(action)](const std::wstring& read) {
        // The path is compared first, so reads of other files do not move the count.
        if (Key(read) == path && ++count_ == n_) action();
    });
}

}  // namespace testing_support
