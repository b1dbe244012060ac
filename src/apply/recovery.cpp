#include "apply/recovery.h"

#include <functional>
#include <vector>

#include "apply/journal.h"
#include "apply/sha256.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/program_lock.h"
#include "platform/recovery.h"
#include "platform/text.h"

namespace apply {
namespace {

using namespace platform;

// The staged copy, or the program that took its name, is the one the journal recorded.
bool IsRecordedCopy(const JournalRecord& record, const std::wstring& path) {
    return !record.stagedSha256.empty() && FileReader(path).Size() == std::stoull(record.stagedSize) &&
           FromUtf8(Sha256OfFile(path)) == record.stagedSha256;
}

// What the repair does: its renames and removals, then the words that say how it ended.
struct Repair {
    std::vector<std::function<void()>> steps;
    std::wstring outcome;  // empty: the files are in no state the job leaves
};

void Remove(const std::wstring& path) {
    ResetAttributes(path);
    DeleteOneFile(path);
}

// The job's files, full paths, and which of them are there. second: the staged copy of an
// upgrade, the dated copy of a downgrade.
struct JobFiles {
    explicit JobFiles(const JournalRecord& r)
        : program(r.folder + r.program), backup(r.folder + r.backup), second(r.folder + r.staged),
          aside(r.aside.empty() ? L"" : r.folder + r.aside), hasProgram(PathExists(program)), hasBackup(PathExists(backup)),
          hasSecond(PathExists(second)), hasAside(!aside.empty() && PathExists(aside)),
          undone(L"It has been undone: " + r.program + L" is as it was before.") {}
    std::wstring program, backup, second, aside;
    bool hasProgram, hasBackup, hasSecond, hasAside;
    std::wstring undone;
};

Repair RepairUpgrade(const JournalRecord& r) {
    const JobFiles f(r);
    const std::wstring &program = f.program, &backup = f.backup, &staged = f.second, &aside = f.aside,
                       &undone = f.undone;
    const bool hasProgram = f.hasProgram, hasBackup = f.hasBackup, hasStaged = f.hasSecond, hasAside = f.hasAside;
    const std::wstring finished =
        L"It has been finished: " + r.program + L" is the new version, and " + r.backup + L" the previous one.";
    Repair repair;
    const auto removeStaged = [&] {
        if (hasStaged) repair.steps.push_back([=] { Remove(staged); });
    };
    const auto backupBack = [&] {
        if (hasAside) repair.steps.push_back([=] { RenameFile(aside, backup); });
    };
    const auto forgetAside = [&] {
        if (hasAside) repair.steps.push_back([=] { Remove(aside); });
    };
    if (hasProgram && !hasAside && (hasStaged || r.stagedSha256.empty())) {
        // Cut while staging, or before the old backup was set aside.
        removeStaged();
        repair.outcome = undone;
    } else if (hasProgram && hasStaged && hasAside && !hasBackup) {
        // Cut after the old backup was set aside.
        removeStaged();
        backupBack();
        repair.outcome = undone;
    } else if (!hasProgram && hasBackup && hasStaged) {
        // Cut after the program became the backup: the staged copy takes its name when whole.
        if (IsRecordedCopy(r, staged)) {
            repair.steps.push_back([=] { RenameFile(staged, program); });
            forgetAside();
            repair.outcome = finished;
        } else {
            repair.steps.push_back([=] { RenameFile(backup, program); });
            backupBack();
            removeStaged();
            repair.outcome = undone;
        }
    } else if (hasProgram && hasBackup && !hasStaged && IsRecordedCopy(r, program)) {
        // Cut after the staged copy took the program's name.
        forgetAside();
        repair.outcome = finished;
    }
    return repair;
}

Repair RepairDowngrade(const JournalRecord& r) {
    const JobFiles f(r);
    const std::wstring &program = f.program, &backup = f.backup, &dated = f.second, &aside = f.aside,
                       &undone = f.undone;
    const bool hasProgram = f.hasProgram, hasBackup = f.hasBackup, hasDated = f.hasSecond, hasAside = f.hasAside;
    const std::wstring finished = L"It has been finished: " + r.program + L" is the previous version, and " +
                                  r.staged + L" the one it replaced.";
    Repair repair;
    const auto datedBack = [&] {
        if (hasAside) repair.steps.push_back([=] { RenameFile(aside, dated); });
    };
    const auto forgetAside = [&] {
        if (hasAside) repair.steps.push_back([=] { Remove(aside); });
    };
    if (hasProgram && hasBackup && (hasAside ? !hasDated : true)) {
        // Cut before the program was set aside.
        datedBack();
        repair.outcome = undone;
    } else if (!hasProgram && hasDated && hasBackup) {
        // Cut between the renames: the backup takes the program's name.
        repair.steps.push_back([=] { RenameFile(backup, program); });
        forgetAside();
        repair.outcome = finished;
    } else if (!hasProgram && hasDated && !hasBackup) {
        // The backup is gone: the program comes back from its dated name.
        repair.steps.push_back([=] { RenameFile(dated, program); });
        datedBack();
        repair.outcome = undone;
    } else if (hasProgram && hasDated && !hasBackup) {
        // Cut after both renames.
        forgetAside();
        repair.outcome = finished;
    }
    return repair;
}

// Which of the job's files are there, for a state no cut leaves.
std::wstring WhatIsPathExists(const JournalRecord& r) {
    std::wstring found;
    for (const std::wstring* name : {&r.program, &r.backup, &r.staged, &r.aside}) {
        if (name->empty()) continue;
        if (!found.empty()) found += L", ";
        found += *name + (PathExists(r.folder + *name) ? L" is there" : L" is missing");
    }
    return found;
}

}  // namespace

namespace {

// One journal: what was found and done, and whether the repair failed.
std::wstring RecoverOne(const Journal& journal, const std::wstring& file, bool& failed) {
    JournalRecord record;
    if (Journal::Read(file, record) == Journal::Found::Damaged) {
        SkippingFailures([&] { DeleteOneFile(file); });
        return L"A record of an interrupted upgrade or downgrade was found, but it is damaged, so nothing was done "
               L"with it: " +
               file;
    }
    const std::wstring what = (record.operation == L"upgrade" ? L"An upgrade of " : L"A downgrade of ") +
                              record.folder + record.program + L" was interrupted on " + record.date + L" at " +
                              record.time + L".";
    try {
        const Repair repair = record.operation == L"upgrade" ? RepairUpgrade(record) : RepairDowngrade(record);
        if (repair.outcome.empty()) {
            journal.Remove(record);
            return what + L" Its files have changed since (" + WhatIsPathExists(record) + L"), so nothing was changed.";
        }
        for (const auto& step : repair.steps) step();
        journal.Remove(record);
        return what + L" " + repair.outcome;
    } catch (const Failure& failure) {
        failed = true;
        return what + L" It could not be repaired: " + failure.Description() +
               L" It will be tried again at the next start.";
    }
}

}  // namespace

std::optional<std::wstring> RecoverInterruptedJob(const std::wstring& journalFolder, bool* failed) {
    const Journal journal(journalFolder);
    std::wstring said;
    bool anyFailed = false;
    for (const std::wstring& file : journal.Files()) {
        JournalRecord record;
        std::optional<ProgramLock> lock;
        if (Journal::Read(file, record) == Journal::Found::Record) {
            // A job another instance is running now is no interrupted one.
            lock.emplace(record.folder + record.program);
            if (!lock->Acquire(0)) continue;
        }
        said += (said.empty() ? L"" : L"\r\n") + RecoverOne(journal, file, anyFailed);
    }
    if (failed) *failed = anyFailed;
    if (said.empty()) return std::nullopt;
    return said;
}

}  // namespace apply
