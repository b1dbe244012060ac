#include "apply/jobs/crash_repair.h"

#include <vector>

#include "apply/jobs/history.h"
#include "apply/jobs/job_frame.h"
#include "apply/jobs/plan.h"
#include "apply/jobs/kinds.h"
#include "apply/rules/refusal.h"
#include "apply/records/journal.h"
#include "apply/rules/name_rules.h"
#include "apply/records/product.h"
#include "platform/os/sha256.h"
#include "platform/os/failure.h"
#include "platform/os/files.h"
#include "platform/os/folder_entries.h"
#include "platform/os/links.h"
#include "platform/os/on_failure.h"
#include "platform/os/paths.h"
#include "platform/os/patience.h"
#include "platform/os/program_lock.h"
#include "platform/os/text.h"

namespace apply {
namespace {

using namespace platform;

// Which of the job's files are there, for a state no cut leaves.
std::wstring WhatIsThere(const HeldFolder& folder, const JournalRecord& r) {
    std::wstring found;
    for (const std::wstring* name : {&r.program, &r.backup, &r.staged, &r.aside}) {
        if (name->empty()) continue;
        if (!found.empty()) found += L", ";
        found += *name + (folder.Has(*name) ? L" is there" : L" is missing");
    }
    return found;
}

std::wstring FolderOf(const Pointer& pointer) { return platform::FolderOf(pointer.journal); }

std::wstring Interrupted(const JobKind& kind, const std::wstring& program, const std::wstring& date,
                         const std::wstring& time) {
    return kind.ofProgram + program + L" was interrupted on " + date + L" at " + time + L".";
}

std::wstring Damaged(const std::wstring& file) {
    return L"A record of an interrupted upgrade or downgrade was found, but it is damaged, so nothing was done with "
           L"it: " +
           file;
}

// A record that could not be read is kept for a read that succeeds.
std::wstring Unreadable(const std::wstring& file, const Failure& failure) {
    return L"A record of an interrupted upgrade or downgrade could not be read, so nothing was done with it yet: " +
           file + L": " + failure.Description() + L" It will be tried again at the next start.";
}

// What the user is told of a job finished or undone; refused: why what it would have installed
// was not.
std::wstring Said(const JobKind& kind, const JournalRecord& r, Repair repair, const std::wstring& refused) {
    if (repair == Repair::Finished) return kind.finished(r);
    const std::wstring undone = L"It has been undone: " + r.program + L" is as it was before.";
    return refused.empty() ? undone : L"It has been undone, as what it would have installed failed a check: " + refused +
                                          L" " + r.program + L" is as it was before.";
}

// The kind's checks of what a repair of record would install, if it installs anything checked.
Installable InstallableOf(const JobKind& kind, const HeldFolder& folder, const JournalRecord& record) {
    if (!kind.installable) return {};
    return [&kind, &folder, &record](const std::wstring& copy) { kind.installable(folder, record, copy); };
}

// One journal, read and found whole, its program's lock held: what was found and done.
std::wstring RecoverOne(const HeldFolder& folder, const JobKind& kind, const JournalRecord& record,
                        const Journal& journal, const std::wstring& userFolder, bool& failed) {
    const std::wstring program = record.folder + record.program;
    const std::wstring what = Interrupted(kind, program, record.date, record.time);
    HistoryLine history(L"repair", program, userFolder);
    history.TakeBefore();
    try {
        std::wstring refused;
        const Repair repair = RepairPlan(folder, record, InstallableOf(kind, folder, record), &refused);
        journal.Remove();
        if (repair == Repair::Unknown)
            return what + L" Its files have changed since (" + WhatIsThere(folder, record) + L"), so nothing was changed.";
        const std::wstring said = Said(kind, record, repair, refused);
        history.Repaired(repair == Repair::Finished ? L"finished" : L"undone", said);
        return what + L" " + said;
    } catch (const Failure& failure) {
        failed = true;
        return what + L" It could not be repaired: " + failure.Description() +
               L" It will be tried again at the next start.";
    }
}

// A damaged journal is never acted on: reported, and kept aside for a person to look at.
std::wstring KeepDamaged(const Journal& journal) { return Damaged(journal.KeepAside()); }

// The journal a pointer leads to; nothing to say when it is gone (its job ended, or was
// repaired through another path to the same folder).
std::optional<std::wstring> FollowPointer(const HeldFolder& records, const std::wstring& name, const Pointer& pointer,
                                         const JobKind& kind, const std::wstring& userFolder, bool& failed) {
    const std::wstring folder = FolderOf(pointer);
    const std::wstring what = Interrupted(kind, folder + pointer.program, pointer.date, pointer.time);
    if (!IsFolder(folder)) {
        // A drive not mapped or a share away: kept for when it is back. A folder gone from a
        // drive that is there has nothing left to repair.
        if (IsFolder(RootOf(folder))) {
            RemovePointerNamed(records, name);
            return what + L" Its folder is gone, so nothing was changed.";
        }
        return what + L" Its folder cannot be reached now; it will be repaired when it can.";
    }
    // The folder's lock is taken only where a journal of ours is there as itself (or the copy a
    // cut left while the first one was written); a pointer leads nowhere else.
    const HeldFolder held(folder);
    const std::wstring journalName = JournalName(pointer.program);
    const AtName at = WhatIsAt(held, journalName);
    if (at == AtName::Other) {
        RemovePointerNamed(records, name);
        return Damaged(held.PathOf(journalName));
    }
    if (at == AtName::Nothing && WhatIsAt(held, JournalCopyName(journalName)) != AtName::File) return std::nullopt;
    // A job another instance is running now is no interrupted one.
    ProgramLock lock(folder, LockName(pointer.program));
    if (!lock.Acquire(0)) return std::nullopt;
    const Journal journal(lock.Folder(), pointer.program, userFolder);
    JournalRecord record;
    const JobKind* own = nullptr;
    const Found found = ReadJobJournal(lock.Folder(), journalName, record, &own);
    if (found == Found::Damaged) return KeepDamaged(journal);
    if (found == Found::Nothing) {
        // Its job ended, or was repaired through another path to the folder, or was cut off while
        // it wrote its first record: what is left of that goes.
        journal.Remove();
        return std::nullopt;
    }
    return RecoverOne(lock.Folder(), *own, record, journal, userFolder, failed);
}

void Add(std::wstring& said, const std::wstring& line) { said += (said.empty() ? L"" : L"\r\n") + line; }

// Files of ours beside the program that no journal in its folder names: left by a job whose
// journal is gone. Listed before the journals are read, so that a job starting meanwhile has
// named its files before they are seen.
void RemoveLeftovers(const HeldFolder& folder) {
    std::vector<std::wstring> candidates, journals;
    {
        FolderEntries walk(folder.Path() + kOwnFilePrefix + L"*" + kOwnFileSuffix);
        for (FolderEntry entry; walk.Next(entry);) {
            if (entry.attributes & kDirectory) continue;
            // Beside a damaged journal, what it named is unknown: nothing is removed.
            if (IsDamagedName(entry.name)) return;
            if (IsJournalName(entry.name))
                journals.push_back(entry.name);
            else if (IsOwnName(entry.name) && !IsLockName(entry.name))
                candidates.push_back(entry.name);
        }
    }
    std::vector<std::wstring> named;
    for (const std::wstring& name : journals) {
        if (name.size() != JournalName(L"").size()) continue;  // one being written
        JournalRecord record;
        const Found found = ReadJobJournal(folder, name, record);
        if (found == Found::Damaged) return;  // what it names is unknown: nothing is removed
        if (found == Found::Record) named.insert(named.end(), {record.staged, record.aside});
    }
    for (const std::wstring& name : candidates) {
        bool isNamed = false;
        for (const std::wstring& other : named) isNamed = isNamed || EqualsNoCase(name, other);
        if (!isNamed) SkippingFailures([&] { folder.ResetAttributes(name); }, [&] { folder.Delete(name); });
    }
}

}  // namespace

std::optional<std::wstring> RecoverInterruptedJobs(const std::wstring& userFolder, bool* failed,
                                                   std::vector<std::wstring>* needsRights) {
    // A brief lock is waited out here as within a job.
    const Patience patience;
    std::optional<HeldFolder> records;
    try {
        records = OpenRecords(userFolder, false);
    } catch (const LinkFound& link) {
        // Nothing is read or repaired through it.
        if (failed) *failed = true;
        return RecordsThroughLink(link);
    }
    if (failed) *failed = false;
    if (!records) return std::nullopt;
    std::wstring said;
    bool anyFailed = false;
    // Whatever one pointer does (it cannot be read, or its job not repaired), the others are followed.
    for (const std::wstring& name : PointerNames(*records)) {
        Pointer pointer;
        Found found = Found::Nothing;
        WithRecovery([&] { found = ReadPointer(*records, name, pointer); },
                     [&](const Failure& failure) {
                         anyFailed = true;
                         Add(said, Unreadable(records->PathOf(name), failure));
                     });
        if (found == Found::Nothing) continue;
        const JobKind* kind = KindNamed(pointer.kind);
        if (found == Found::Damaged || !kind) {
            RemovePointerNamed(*records, name);
            Add(said, Damaged(records->PathOf(name)));
            continue;
        }
        WithRecovery([&] {
            if (const auto line = FollowPointer(*records, name, pointer, *kind, userFolder, anyFailed)) Add(said, *line);
            // The pointer goes once its journal has, whatever name it was given.
            const std::wstring folder = FolderOf(pointer);
            if (IsFolder(folder) && Journal(HeldFolder(folder), pointer.program, L"").Gone())
                RemovePointerNamed(*records, name);
        },
                     [&](const Failure& failure) {
                         if (needsRights && IsDenied(failure)) {
                             needsRights->push_back(FolderOf(pointer) + pointer.program);
                             return;
                         }
                         anyFailed = true;
                         Add(said, Interrupted(*kind, FolderOf(pointer) + pointer.program, pointer.date,
                                               pointer.time) +
                                       L" It could not be repaired: " + failure.Description() +
                                       L" It will be tried again at the next start.");
                     });
    }
    if (failed) *failed = anyFailed;
    if (said.empty()) return std::nullopt;
    return said;
}

std::optional<std::wstring> RepairWhereProgramsAreMissing(const std::wstring& folder, const std::wstring& userFolder) {
    if (!IsFolder(folder)) return std::nullopt;
    const Patience patience;
    const HeldFolder held(folder);
    std::vector<std::wstring> journals;
    {
        FolderEntries walk(folder + kJournalPrefix + L"*" + kOwnFileSuffix);
        for (FolderEntry entry; walk.Next(entry);)
            if (entry.name.size() == JournalName(L"").size()) journals.push_back(entry.name);
    }
    std::wstring said;
    for (const std::wstring& name : journals) {
        JournalRecord record;
        WithRecovery([&] {
            if (ReadJobJournal(held, name, record) != Found::Record || held.Has(record.program)) return;
            ProgramLock lock(folder, LockName(record.program));
            if (!lock.Acquire(0)) return;  // its job runs now
            if (const auto line = RepairBeforeJob(lock.Folder(), record.program, userFolder).said) Add(said, *line);
        },
                     [&](const Failure& failure) { Add(said, Unreadable(held.PathOf(name), failure)); });
    }
    if (said.empty()) return std::nullopt;
    return said;
}

std::optional<std::wstring> ForeseenRepair(const HeldFolder& folder, const std::wstring& programFile) {
    const std::wstring journal = JournalName(programFile), program = folder.PathOf(programFile);
    JournalRecord record;
    const JobKind* kind = nullptr;
    const Found found = ReadJobJournal(folder, journal, record, &kind);
    if (found == Found::Nothing) return std::nullopt;
    if (found == Found::Damaged)
        throw Refusal(Damaged(folder.PathOf(journal)) + L" It would be kept aside, and this job would not go on.",
                      Refusal::Kind::NotRepaired);
    const std::wstring what = Interrupted(*kind, program, record.date, record.time);
    switch (RepairPlan(folder, record, InstallableOf(*kind, folder, record), nullptr, false)) {
    case Repair::Finished:
        return what + L" It would be finished first.";
    case Repair::Undone:
        return what + L" It would be undone first.";
    case Repair::Unknown:
        break;
    }
    return what + L" Its files have changed since, so it would be left as it is.";
}

Repaired RepairProgram(const std::wstring& programFolder, const std::wstring& programFile,
                       const std::wstring& userFolder, unsigned long lockWait) {
    Request request;
    request.programFolder = programFolder;
    request.userFolder = userFolder;
    request.lockWait = lockWait;
    ProgramLock lock = TakeTheProgramsLock(request, programFile);
    return RepairBeforeJob(lock.Folder(), programFile, userFolder);
}

Repaired RepairBeforeJob(const HeldFolder& folder, const std::wstring& programFile, const std::wstring& userFolder) {
    Repaired repaired;
    const Journal journal(folder, programFile, userFolder);
    JournalRecord record;
    const JobKind* kind = nullptr;
    Found found = Found::Nothing;
    try {
        found = ReadJobJournal(folder, JournalName(programFile), record, &kind);
    } catch (const Failure& failure) {
        // Kept, as it was, for a read that succeeds: this job waits for it.
        return {Unreadable(journal.Path(), failure), true};
    }
    if (found == Found::Record && EqualsNoCase(record.program, programFile)) {
        repaired.said = RecoverOne(folder, *kind, record, journal, userFolder, repaired.failed);
    } else if (found != Found::Nothing) {
        // What became of the earlier job is unknown: this one waits until someone has looked.
        repaired.said = KeepDamaged(journal);
        repaired.failed = true;
    }
    if (found == Found::Nothing) {
        journal.Remove();
        SkippingFailures([&] { RemoveLeftovers(folder); });
    }
    return repaired;
}

}  // namespace apply
