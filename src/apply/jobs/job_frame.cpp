#include "apply/jobs/job_frame.h"

#include "apply/jobs/crash_repair.h"
#include "apply/records/product.h"
#include "apply/records/records.h"
#include "apply/rules/refusal.h"
#include "platform/os/clock.h"
#include "platform/os/file_holders.h"
#include "platform/os/files.h"
#include "platform/os/links.h"
#include "platform/os/on_failure.h"
#include "platform/os/paths.h"

namespace apply {

using namespace platform;

namespace {

void Say(const Request& request, const std::wstring& words) {
    if (request.told) request.told(words);
}

bool IsFileIn(const HeldFolder& folder, const std::wstring& name) {
    const auto attributes = folder.Attributes(name);
    return attributes && !(*attributes & kDirectory);
}

[[noreturn]] void RefuseInUse(const std::wstring& path) {
    std::wstring holders;
    for (const FileHolder& holder : HoldersOf(path))
        holders += (holders.empty() ? L" by " : L", ") + holder.name + L" (process " + std::to_wstring(holder.process) + L")";
    throw Refusal::InUse(path, holders);
}

// A name of the job's that leads elsewhere: nothing is done to it, or to what it leads to.
[[noreturn]] void RefuseLink(const LinkFound& link) {
    throw Refusal(link.Path() + L" is a link to another file. Nothing was changed.");
}

// What lies at a name of ours and is no file: a link as a link, anything else as what it is not.
[[noreturn]] void RefuseNotOurs(const HeldFolder& folder, const std::wstring& name) {
    try {
        folder.Attributes(name);
    } catch (const LinkFound& link) {
        RefuseLink(link);
    } catch (const Failure&) {
    }
    throw Refusal(folder.PathOf(name) + L" is not a file of ours. Nothing was changed.");
}

// The folder the job changes is the one its path leads to through no link: one on the way could be
// turned elsewhere meanwhile by whoever may change it.
ProgramLock OpenTheProgramsFolder(const std::wstring& folder, const std::wstring& programFile) {
    try {
        return ProgramLock(folder, LockName(programFile));
    } catch (const LinkFound& link) {
        const std::wstring path = WithoutTrailingSlash(link.Path()), target = WithoutTrailingSlash(link.LeadsTo());
        throw Refusal(path + L" is a link to " + target + L". Give the path " + target + L" itself. Nothing was changed.");
    }
}

}  // namespace

std::wstring AsideName(const HeldFolder& folder, const std::wstring& name) {
    // A folder of that name is no file to keep: the rename onto it fails in its own step.
    return IsFileIn(folder, name) ? FreeTemporaryName(folder.Path(), kOwnFilePrefix) : std::wstring();
}

ProgramLock TakeTheProgramsLock(const Request& request, const std::wstring& programFile) {
    const std::wstring program = request.programFolder + programFile;
    if (!request.userFolder.empty()) RefuseRecordsThroughLinks(request.userFolder);
    ProgramLock lock = OpenTheProgramsFolder(request.programFolder, programFile);
    const std::wstring journal = JournalName(programFile);
    // The lock and the journal's copy are files of ours, made new: anything else at their names
    // is refused as what it is, before it can read as a lack of rights or a file that exists.
    for (const std::wstring& name : {LockName(programFile), JournalCopyName(journal)})
        if (WhatIsAt(lock.Folder(), name) == AtName::Other) RefuseNotOurs(lock.Folder(), name);
    const auto acquire = [&](unsigned long wait) {
        try {
            return lock.Acquire(wait);
        } catch (const LinkFound& link) {
            RefuseLink(link);
        } catch (const Failure& failure) {
            // The lock is the first file a job makes beside the program.
            if (IsDenied(failure)) throw Refusal::NeedsRights(request.programFolder);
            throw;
        }
    };
    if (!acquire(0)) {
        if (request.lockWait > 0)
            Say(request, L"Another upgrade or downgrade of " + program + L" is running; waiting up to " +
                             std::to_wstring(request.lockWait / 1000) + L" seconds for it to end.");
        if (request.lockWait == 0 || !acquire(request.lockWait))
            throw Refusal(L"Another upgrade or downgrade of " + program +
                              L" is still running. Try again later. Nothing was changed.",
                          Refusal::Kind::InUse);
    }
    return lock;
}

ProgramLock TakeTheProgram(const Request& request, const std::wstring& programFile,
                           std::initializer_list<std::wstring> names) {
    ProgramLock lock = TakeTheProgramsLock(request, programFile);
    const std::wstring journal = JournalName(programFile);
    try {
        for (const std::wstring& name : names) lock.Folder().Attributes(name);
        lock.Folder().Attributes(programFile);
        // A journal that is no file is damaged, which the repair below says.
        try {
            lock.Folder().Attributes(journal);
        } catch (const LinkFound&) {
            throw;
        } catch (const Failure&) {
        }
    } catch (const LinkFound& link) {
        RefuseLink(link);
    }
    if (request.whatIf) {
        if (const auto foreseen = ForeseenRepair(lock.Folder(), programFile)) Say(request, *foreseen);
    } else {
        const Repaired repaired = RepairBeforeJob(lock.Folder(), programFile, request.userFolder);
        if (repaired.failed) throw Refusal(*repaired.said, Refusal::Kind::NotRepaired);
        if (repaired.said) Say(request, *repaired.said);
    }
    if (request.ready) request.ready();
    return lock;
}

void RefuseWhileInUse(const HeldFolder& folder, const std::wstring& program, std::initializer_list<std::wstring> others) {
    // The program is replaced, so no one may hold it against writing either; the others are only
    // renamed or removed.
    if (folder.IsHeldByOthers(program, true)) RefuseInUse(folder.PathOf(program));
    for (const std::wstring& name : others)
        if (IsFileIn(folder, name) && folder.IsHeldByOthers(name, false)) RefuseInUse(folder.PathOf(name));
}

FileReader ReadForCheck(const HeldFolder& folder, const std::wstring& name) {
    return OpenUnlessInUse(folder.PathOf(name), [&] { return folder.Read(name); });
}

std::wstring Listed(const HeldFolder& folder, const std::wstring& name) {
    std::wstring listed = name;
    // What cannot be listed (a link that leads nowhere) is no file whose spelling counts.
    SkippingFailures([&] {
        if (const auto entry = Lookup(folder.PathOf(name))) listed = entry->name;
    });
    return listed;
}

unsigned AttributesOf(const HeldFolder& folder, const std::wstring& name) {
    return folder.Attributes(name).value_or(0) & (kReadOnly | kHidden | kSystem | kArchive);
}

JournalRecord StartRecord(const JobKind& kind, const HeldFolder& folder, const std::wstring& program,
                          const std::wstring& backup) {
    const Date now = Now();
    JournalRecord record;
    record.kind = kind.name;
    record.date = FormatMmDdYy(now);
    record.time = FormatHhMm(now);
    record.folder = folder.Path();
    record.program = Listed(folder, program);
    record.backup = Listed(folder, backup);
    record.programAttributes = AttributesOf(folder, program);
    return record;
}

PointerWhileAway::PointerWhileAway(const JobKind& kind, const Request& request, const std::wstring& programFile)
    : userFolder_(request.userFolder), folder_(request.programFolder), programFile_(programFile) {
    if (userFolder_.empty()) return;
    JournalRecord record = StartRecord(kind, HeldFolder::Itself(folder_), programFile, {});
    WritePointer(userFolder_, folder_ + JournalName(programFile), record);
}

PointerWhileAway::~PointerWhileAway() {
    if (!userFolder_.empty()) ForgetPointerOnceDone(userFolder_, folder_ + programFile_);
}

void ForgetPointerOnceDone(const std::wstring& userFolder, const std::wstring& program) {
    const std::wstring folder = FolderOf(program), programFile = NameOf(program);
    SkippingFailures([&] {
        if (Journal(HeldFolder::Itself(folder), programFile, L"").Gone()) RemovePointer(userFolder, folder + JournalName(programFile));
    });
}

Saying::Saying(const Tell& doing, const std::wstring& words) : doing_(doing) {
    if (doing_) doing_(words);
}

Saying::~Saying() {
    if (doing_) doing_({});
}

void AtStep(Step step, const std::function<void()>& body) {
    try {
        body();
    } catch (const Failure& failure) {
        throw JobFailure(failure, step);
    }
}

}  // namespace apply
