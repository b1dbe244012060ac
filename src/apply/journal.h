// The record an upgrade or a downgrade keeps of what it is about to do, so that a job cut off by
// a crash or a power cut can be finished or undone at the next start.
#pragma once

#include <string>
#include <vector>

namespace apply {

struct JournalRecord {
    std::wstring operation;  // "upgrade" or "downgrade"
    std::wstring date;       // when it started: "12.16.26"
    std::wstring time;       // and "09:12"
    std::wstring folder;     // the program folder, ending in "\"
    std::wstring program;    // the program's file name
    std::wstring backup;     // the backup's file name
    std::wstring staged;     // upgrade: the staged copy's name; downgrade: the dated copy's name
    std::wstring aside;      // the previous backup (or same-day dated copy) set aside; empty if none
    std::wstring stagedSize;    // once the staged copy is flushed: its size in bytes
    std::wstring stagedSha256;  // and its SHA-256
};

// The journal files in a folder (the user's local application data, "Brevlo Upgrade Manager"):
// one per program, so that jobs of two instances on two programs keep apart.
class Journal {
public:
    // folder empty: no journal is kept.
    explicit Journal(std::wstring folder);

    // Written through: a cut while it is written leaves the previous record, or none.
    void Write(const JournalRecord& record) const;
    void Remove(const JournalRecord& record) const;

    // Every journal file in the folder, full paths.
    std::vector<std::wstring> Files() const;
    enum class Found { Nothing, Damaged, Record };
    // A damaged record (cut short, changed by hand) is never acted on.
    static Found Read(const std::wstring& file, JournalRecord& record);

private:
    std::wstring FileFor(const JournalRecord& record) const;

    std::wstring folder_;
};

}  // namespace apply
