// Fault injectors, each in the one layer every change a job makes to the disk passes, for as
// long as it lives.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/file_changes.h"
#include "support/disk.h"

namespace testing_support {

// Counts the changes; the Nth (counted from 1; 0: none) fails with error and is not made, as the
// system would fail it. forGood: each try again of that change fails the same way.
class FailNthChange {
public:
    explicit FailNthChange(int n = 0, unsigned long error = 0, bool forGood = false);
    int Count() const;

private:
    mutable std::mutex mutex_;
    int n_, count_ = 0;
    unsigned long error_;
    bool forGood_;
    std::optional<platform::FileChange> failed_;  // while its tries again come
    platform::Seam<void(const platform::FileChange&)>::Replacement replacement_;
};

// Counts the reads of content and the listings of folders; the Nth (counted from 1; 0: none)
// fails with error, as the system would fail it. firstOfEach: only the first read of each file
// or listing counts, the one a failure that lasts would meet.
class FailNthRead {
public:
    explicit FailNthRead(int n = 0, unsigned long error = 0, bool firstOfEach = false);
    int Count() const;

private:
    mutable std::mutex mutex_;
    int n_, count_ = 0;
    unsigned long error_;
    bool firstOfEach_;
    std::set<std::wstring> seen_;  // by path in upper case
    platform::Seam<void(const std::wstring&)>::Replacement replacement_;
};

// Fails every change that which picks, with error, and makes none of them.
class FailChangesWhere {
public:
    FailChangesWhere(std::function<bool(const platform::FileChange&)> which, unsigned long error);

private:
    platform::Seam<void(const platform::FileChange&)>::Replacement replacement_;
};

// What Windows does and Wine does not: a running program can be renamed but not deleted (5),
// nor opened for writing (32); a file a virus scanner holds refuses every change to its data
// and name (32, or 5 from some scanners) for its first tries; a folder without rights refuses
// every change in it (5).
class WindowsAsItIs {
public:
    WindowsAsItIs();
    void Running(const std::wstring& program);
    void Scanned(const std::wstring& path, int tries, unsigned long error = 32);
    void NoRights(const std::wstring& folder);

private:
    struct Scan {
        int tries;  // left
        unsigned long error;
    };
    std::mutex mutex_;
    std::vector<std::wstring> running_, noRights_;
    std::map<std::wstring, Scan> scanned_;  // by path in upper case
    platform::Seam<void(const platform::FileChange&)>::Replacement replacement_;
};

// The power goes after the Nth change: every later one is dropped and fails, as when the process
// is gone. Restart then leaves what a disk keeps through a power cut, in one of two ways, as disks
// differ: CutShort, a file written since its last flush loses what was not flushed (all of it
// when it never was); Garbage, what was written since comes back as garbage, and a file made
// since its folder was last flushed is gone. Either way a rename since its folder was last flushed
// is undone: only what the code asked the system to make durable is; and the disk works again.
class PowerCut {
public:
    enum class Crash { CutShort, Garbage };
    explicit PowerCut(int n, Crash crash = Crash::CutShort);
    void Restart();

private:
    struct Written {
        std::wstring path;
        unsigned long long flushed;
        bool dirty;
        bool made = false;  // since its folder was last flushed
    };
    void Note(const platform::FileChange& change);
    Written& Track(const std::wstring& path, unsigned long long flushed);

    std::mutex mutex_;
    int n_, count_ = 0;
    Crash crash_;
    std::map<std::wstring, Written> files_;                          // by path in upper case
    struct Renamed {
        std::wstring from, to;
        std::optional<KeptFile> replaced;  // the file it was renamed over, which an undo puts back
    };
    std::vector<Renamed> renames_;  // since their folder's flush
    std::optional<platform::Seam<void(const platform::FileChange&)>::Replacement> replacement_;
};

// Runs action once, before the Nth change (counted from 1) or, with a path, before the Nth read of
// that file's content: what another program does at that moment. Counts them all.
class ActAt {
public:
    ActAt(int n, std::function<void(const platform::FileChange&)> action);
    ActAt(const std::wstring& path, int n, std::function<void()> action);
    int Count() const { return count_; }
    bool Acted() const { return count_ >= n_; }

private:
    int n_, count_ = 0;
    std::optional<platform::Seam<void(const platform::FileChange&)>::Replacement> changes_;
    std::optional<platform::Seam<void(const std::wstring&)>::Replacement> reads_;
};

}  // namespace testing_support
