// The record an upgrade or a downgrade keeps of what it is about to do, so that a job cut off by
// a crash or a power cut can be finished or undone later (jobs/crash_repair.h).
//
// The journal lies in the program's own folder, as a hidden file of ours, so that only those who
// may change the program may write it. The user's folder of the utility keeps only a pointer to
// it, so that the next start finds it. Neither is trusted further than it proves: this reads
// their form (a field that does not parse, a line that is no operation, a record cut short, no
// plain file, a link, make it damaged); what they mean is judged by the kind of job they name
// (jobs/kinds.h), whose own record it must be.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "apply/records/operations.h"
#include "apply/records/records.h"
#include "platform/os/held_folder.h"

namespace apply {

// The journal's version now; 3 held no attributes, 2 no plan.
inline constexpr int kJournalVersion = 4;

struct JournalRecord {
    std::wstring kind;    // the kind of job's name: "upgrade", "downgrade"
    std::wstring date;    // when it started: "12.16.26"
    std::wstring time;    // and "09:12"
    std::wstring folder;  // where the journal lies, ending in "\"; never read from the record
    // The names of the kind's roles (jobs/kinds.h).
    std::wstring program;       // the program's file name
    std::wstring backup;        // the backup's file name
    std::wstring staged;        // upgrade: the staged copy's name; downgrade: the dated copy's name
    std::wstring aside;         // the previous backup (or same-day dated copy) set aside; empty if none
    std::wstring stagedSize;    // once the staged copy is flushed: its size in bytes
    std::wstring stagedSha256;  // and its SHA-256
    Plan plan{};                // empty in a journal of version 2, which held names only
    size_t done = 0;            // how many of its operations were done when it was last written
    // The attributes the job's resets take away from the program and the backup, and give back.
    unsigned programAttributes = 0, backupAttributes = 0;
    int version = kJournalVersion;  // the version that wrote it: its kind's plans of that version
};

// Whether name is one the utility gives its own files ("~bum....tmp": staged copies, files set
// aside, journals, locks).
bool IsOwnName(const std::wstring& name);
// The journal's name for a program: one per program, so that jobs on two programs of one folder
// keep apart.
std::wstring JournalName(const std::wstring& programFile);
// The name a journal is written under before it takes its own.
std::wstring JournalCopyName(const std::wstring& journalName);
// Whether name is a journal's (or one being written).
bool IsJournalName(const std::wstring& name);
// The name of the lock a job on programFile holds beside it.
std::wstring LockName(const std::wstring& programFile);
bool IsLockName(const std::wstring& name);
// Whether name is a damaged journal's, kept aside.
bool IsDamagedName(const std::wstring& name);
// A size as the record writes it; nothing when it is not one.
std::optional<unsigned long long> ParseSize(const std::wstring& text);

class Journal {
public:
    // The journal of programFile in folder, which outlives it; its pointer goes in pointerFolder
    // (none when empty).
    Journal(const platform::HeldFolder& folder, const std::wstring& programFile, std::wstring pointerFolder);

    // Written through: a cut while it is written leaves the previous record, or none. The
    // pointer is written first; one that cannot be written stops nothing, as the journal is
    // found beside the program all the same.
    void Write(const JournalRecord& record) const;
    // The journal (and a copy of it cut off while it was written), then its pointer; what cannot
    // be removed stays, and the pointer with it. False when the journal stays.
    bool Remove() const;
    // A damaged journal, renamed to a name of its own (kDamagedPrefix) beside the program, with its
    // pointer removed; the copy a cut left goes. Its path now, or where it stays when it cannot be
    // renamed.
    std::wstring KeepAside() const;
    // Whether neither the journal nor a copy of it being written is there.
    bool Gone() const;
    const std::wstring& Path() const { return path_; }
private:
    const platform::HeldFolder& folder_;
    std::wstring name_, written_, path_;
    std::wstring pointerFolder_;
};

// The journal name in folder: Nothing when there is none, Damaged when it is cut short, changed,
// not of the journal's form, or not the journal of the program it names. Whose record it is, is
// not judged here (jobs/kinds.h).
Found ReadJournal(const platform::HeldFolder& folder, const std::wstring& name, JournalRecord& record);

// Where a journal lies, as the user's folder of the utility keeps it.
struct Pointer {
    std::wstring file;     // the pointer's own path
    std::wstring journal;  // the journal's full path
    std::wstring kind, program, date, time;  // for the words when the journal cannot be reached
};
// The names of the pointers in records, the user's folder of the utility.
std::vector<std::wstring> PointerNames(const platform::HeldFolder& records);
// Damaged also when the journal's path is no plain path to a folder on a drive or a share, or
// names a device.
Found ReadPointer(const platform::HeldFolder& records, const std::wstring& name, Pointer& pointer);
// The pointer to the journal at journalPath, for record's job, in pointerFolder; one that cannot
// be written stops nothing.
void WritePointer(const std::wstring& pointerFolder, const std::wstring& journalPath, const JournalRecord& record);
// The pointer to the journal at journalPath, if any, and the copy of it a cut left; quietly.
void RemovePointer(const std::wstring& pointerFolder, const std::wstring& journalPath);
// The same for the pointer name in records; false when it stays.
bool RemovePointerNamed(const platform::HeldFolder& records, const std::wstring& name);

}  // namespace apply
