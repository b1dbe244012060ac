#include "apply/upgrade.h"

#include <functional>
#include <vector>

#include "apply/checks.h"
#include "apply/journal.h"
#include "apply/name_checks.h"
#include "apply/plan.h"
#include "apply/recovery.h"
#include "apply/refusal.h"
#include "apply/sha256.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/program_lock.h"
#include "platform/text.h"
#include "platform/recovery.h"
#include "probes/modNoCase.h"
#include "state/name_rules.h"

namespace apply {
namespace {

using namespace platform;

// Removes a file if it can: a leftover of ours is not worth a failure.
void RemoveQuietly(const std::wstring& path) {
    SkippingFailures([&] { ResetAttributes(path); }, [&] { DeleteOneFile(path); });
}

// A name to set folder + name aside under, when it exists, until the job has succeeded; empty
// when there is nothing to set aside.
std::wstring AsideName(const std::wstring& folder, const std::wstring& name) {
    return modNoCase::FileExistsIn(folder, name) ? FreeTemporaryName(folder) : std::wstring();
}

void Say(const Request& request, const std::wstring& words) {
    if (request.told) request.told(words);
}

// Another instance's job on the same program must end first, waiting as long as the caller
// wants; then an earlier job on it that was cut off is repaired, or the job goes no further.
ProgramLock TakeTheProgram(const Request& request, const std::wstring& programFile) {
    const std::wstring program = request.programFolder + programFile;
    ProgramLock lock(request.programFolder, programFile);
    if (!lock.Acquire(0)) {
        if (request.lockWait == 0)
            throw Refusal(L"Another upgrade or downgrade of " + program + L" is running. Nothing was changed.");
        const std::wstring seconds = std::to_wstring(request.lockWait / 1000) + L" seconds";
        Say(request, L"Another upgrade or downgrade of " + program + L" is running; waiting up to " + seconds +
                         L" for it to end.");
        if (!lock.Acquire(request.lockWait))
            throw Refusal(L"Another upgrade or downgrade of " + program + L" did not end within " + seconds +
                          L". Nothing was changed.");
    }
    const Repaired repaired = RepairBeforeJob(request.programFolder, programFile, request.userFolder);
    if (repaired.failed) throw Refusal(*repaired.said, Refusal::Kind::NotRepaired);
    if (repaired.said) Say(request, *repaired.said);
    if (request.ready) request.ready();
    return lock;
}

JournalRecord StartRecord(const wchar_t* operation, const std::wstring& folder, const std::wstring& program,
                          const std::wstring& backup) {
    const Date now = Now();
    JournalRecord record;
    record.operation = operation;
    record.date = FormatMmDdYy(now);
    record.time = FormatHhMm(now);
    record.folder = folder;
    record.program = program;
    record.backup = backup;
    return record;
}

// Runs body; a failure in it is the job's, at step.
void AtStep(Step step, const std::function<void()>& body) {
    try {
        body();
    } catch (const Failure& failure) {
        throw JobFailure(failure, step);
    }
}

// Once the program is in place: the file set aside goes, and so does the journal.
void Finish(const JournalRecord& record, const Journal& journal) {
    if (!record.aside.empty()) RemoveQuietly(record.folder + record.aside);
    journal.Remove();
}

}  // namespace

std::wstring ProgramFileOf(const std::wstring& baseName) { return baseName + L".exe"; }

std::optional<Done> Upgrade(const Request& request, const Confirm& confirm, const platform::CopyProgress& copying) {
    const std::wstring& folder = request.programFolder;
    const std::wstring programFile = ProgramFileOf(request.baseName);
    const std::wstring backupName = modUpgrade::BackupName(request.baseName);
    const std::wstring program = folder + programFile;
    const std::wstring backup = folder + backupName;
    const ProgramLock lock = TakeTheProgram(request, programFile);
    CheckNames(folder, programFile, {programFile, backupName});
    // A file the checks cannot read fails at the step that would have used it.
    AtStep(Step::UpgradeInPlace, [&] { CheckUpgradeFile(request.upgradeFile); });
    AtStep(Step::ProgramAttributes, [&] {
        CheckProcessor(request.upgradeFile, program);
        CheckNotSameFile(request.upgradeFile, program, programFile);
    });
    // A drive without room is found before anything is written, the journal included.
    AtStep(Step::UpgradeInPlace, [&] { CheckRoomFor(request.upgradeFile, folder); });
    const auto older = OlderVersionQuestion(request.upgradeFile, program, programFile);
    if (older && confirm && !confirm(*older)) return std::nullopt;

    // The names are chosen, and written down, before the first change.
    JournalRecord record = StartRecord(L"upgrade", folder, programFile, backupName);
    AtStep(Step::UpgradeInPlace, [&] {
        record.staged = FreeTemporaryName(folder);
        record.aside = AsideName(folder, backupName);
    });
    const std::wstring staged = folder + record.staged, aside = folder + record.aside;
    Sha256 hash;
    unsigned long long size = 0;
    const auto copy = [&] {
        // Hashed as it is written: one pass, and the window hears of every block.
        CopyFileFlushed(request.upgradeFile, staged, copying, [&](const void* block, size_t bytes) {
            hash.Add(block, bytes);
            size += bytes;
        });
    };
    const auto noteCopy = [&](JournalRecord& r) {
        r.stagedSize = std::to_wstring(size);
        r.stagedSha256 = FromUtf8(hash.Hex());
    };
    // The upgrade is copied beside the program before anything changes, so that a missing upgrade
    // file or a full drive leaves the program as it was, and the program is never half-written:
    // it goes missing only between two renames. A missing program is found before the old backup,
    // perhaps its only copy, is touched.
    Plan plan{{Step::UpgradeInPlace, [=] { CreateNewFile(staged); }, [=] { RemoveQuietly(staged); }},
              {Step::UpgradeInPlace, copy, {}, {}, noteCopy},
              {Step::ProgramAttributes, [=] { GetAttributes(program); }}};
    if (!record.aside.empty())
        plan.push_back({Step::OldBackup, [=] { RenameFile(backup, aside); }, [=] { RenameFile(aside, backup); }});
    plan.push_back({Step::ProgramAttributes, [=] { ResetAttributes(program); }});
    plan.push_back({Step::BackupRename, [=] { RenameFile(program, backup); }, [=] { RenameFile(backup, program); }, backup});
    plan.push_back({Step::UpgradeInPlace, [=] { RenameFile(staged, program); }});
    const Journal journal(folder, programFile, request.userFolder);
    RunPlan(plan, record, journal);
    Finish(record, journal);
    return Done{programFile, backupName, ToUtf8(record.stagedSha256)};
}

Done Downgrade(const Request& request) {
    const std::wstring& folder = request.programFolder;
    const std::wstring& programFile = request.clickedName;
    const std::wstring backupName = modUpgrade::BackupName(request.baseName);
    const std::wstring datedName = modUpgrade::DatedName(request.baseName, TodayMmDdYy());
    const std::wstring program = folder + programFile;
    const std::wstring backup = folder + backupName;
    const std::wstring dated = folder + datedName;
    const ProgramLock lock = TakeTheProgram(request, programFile);
    CheckNames(folder, programFile, {programFile, backupName, datedName});
    AtStep(Step::OldBackup, [&] { CheckBackup(backup, program); });

    JournalRecord record = StartRecord(L"downgrade", folder, programFile, backupName);
    record.staged = datedName;
    AtStep(Step::OldBackup, [&] { record.aside = AsideName(folder, datedName); });
    const std::wstring aside = folder + record.aside;
    // A dated copy of the same day is kept until the program is back under its name.
    Plan plan{{Step::OldBackup, [=] { ResetAttributes(program); }}, {Step::OldBackup, [=] { ResetAttributes(backup); }}};
    if (!record.aside.empty())
        plan.push_back({Step::OldBackup, [=] { RenameFile(dated, aside); }, [=] { RenameFile(aside, dated); }});
    plan.push_back({Step::OldBackup, [=] { RenameFile(program, dated); }, [=] { RenameFile(dated, program); }, dated});
    plan.push_back({Step::OldBackup, [=] { RenameFile(backup, program); }});
    const Journal journal(folder, programFile, request.userFolder);
    RunPlan(plan, record, journal);
    Finish(record, journal);
    return {programFile, datedName, {}};
}

}  // namespace apply
