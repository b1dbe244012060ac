#include "apply/upgrade.h"

#include <functional>
#include <vector>

#include "apply/checks.h"
#include "apply/journal.h"
#include "apply/name_checks.h"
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

// What a failed job takes back, newest first. A step that cannot be taken back leaves its file
// where it is; for the program, that place is what the user must be told.
class Undo {
public:
    void Add(std::function<void()> step, std::wstring programLeftAt = {}) {
        steps_.push_back({std::move(step), std::move(programLeftAt)});
    }
    // Takes every step back, also past one that fails; where the program stays, when it must.
    std::wstring Run() {
        std::wstring programLeftAt;
        for (auto step = steps_.rbegin(); step != steps_.rend(); ++step)
            WithRecovery(step->undo, [&](const Failure&) {
                if (programLeftAt.empty()) programLeftAt = step->programLeftAt;
            });
        return programLeftAt;
    }

private:
    struct Entry {
        std::function<void()> undo;
        std::wstring programLeftAt;
    };
    std::vector<Entry> steps_;
};

// A failed job's files back under their names. The journal is kept while the program is not
// back, so that the next start tries again. Where the program is left, when it could not be put
// back.
std::wstring TakeBack(Undo& undo, const Journal& journal) {
    const std::wstring programLeftAt = undo.Run();
    if (programLeftAt.empty()) journal.Remove();
    return programLeftAt;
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
    Step step = Step::UpgradeInPlace;
    try {
        CheckUpgradeFile(request.upgradeFile);
        step = Step::ProgramAttributes;
        CheckProcessor(request.upgradeFile, program);
        CheckNotSameFile(request.upgradeFile, program, programFile);
        // A drive without room is found before anything is written, the journal included.
        step = Step::UpgradeInPlace;
        CheckRoomFor(request.upgradeFile, folder);
    } catch (const Failure& failure) {
        throw JobFailure(failure, step);
    }
    const auto older = OlderVersionQuestion(request.upgradeFile, program, programFile);
    if (older && confirm && !confirm(*older)) return std::nullopt;

    // The names are chosen, and written down, before the first change.
    step = Step::UpgradeInPlace;
    const Journal journal(folder, programFile, request.userFolder);
    JournalRecord record = StartRecord(L"upgrade", folder, programFile, backupName);
    Undo undo;
    try {
        record.staged = FreeTemporaryName(folder);
        record.aside = AsideName(folder, backupName);
        journal.Write(record);

        // The upgrade is copied beside the program before anything changes, so that a missing
        // upgrade file or a full drive leaves the program as it was, and the program is never
        // half-written: it goes missing only between two renames.
        const std::wstring staged = folder + record.staged;
        CreateNewFile(staged);
        undo.Add([=] { RemoveQuietly(staged); });
        // Hashed as it is written: one pass, and the window hears of every block.
        Sha256 hash;
        unsigned long long size = 0;
        CopyFileFlushed(request.upgradeFile, staged, copying, [&](const void* block, size_t bytes) {
            hash.Add(block, bytes);
            size += bytes;
        });
        record.stagedSize = std::to_wstring(size);
        record.stagedSha256 = FromUtf8(hash.Hex());
        journal.Write(record);

        // A missing program is found before the old backup, perhaps its only copy, is touched.
        step = Step::ProgramAttributes;
        GetAttributes(program);
        step = Step::OldBackup;
        if (!record.aside.empty()) {
            const std::wstring aside = folder + record.aside;
            RenameFile(backup, aside);
            undo.Add([=] { RenameFile(aside, backup); });
        }
        step = Step::ProgramAttributes;
        ResetAttributes(program);
        step = Step::BackupRename;
        RenameFile(program, backup);
        undo.Add([=] { RenameFile(backup, program); }, backup);
        step = Step::UpgradeInPlace;
        RenameFile(staged, program);
    } catch (const Failure& failure) {
        throw JobFailure(failure, step, TakeBack(undo, journal));
    } catch (...) {
        TakeBack(undo, journal);
        throw;
    }
    if (!record.aside.empty()) RemoveQuietly(folder + record.aside);
    journal.Remove();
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
    try {
        CheckBackup(backup, program);
    } catch (const Failure& failure) {
        throw JobFailure(failure, Step::OldBackup);
    }

    const Journal journal(folder, programFile, request.userFolder);
    JournalRecord record = StartRecord(L"downgrade", folder, programFile, backupName);
    record.staged = datedName;
    Undo undo;
    try {
        record.aside = AsideName(folder, datedName);
        journal.Write(record);
        ResetAttributes(program);
        ResetAttributes(backup);
        // A dated copy of the same day is kept until the program is back under its name.
        if (!record.aside.empty()) {
            const std::wstring aside = folder + record.aside;
            RenameFile(dated, aside);
            undo.Add([=] { RenameFile(aside, dated); });
        }
        RenameFile(program, dated);
        undo.Add([=] { RenameFile(dated, program); }, dated);
        RenameFile(backup, program);
    } catch (const Failure& failure) {
        throw JobFailure(failure, Step::OldBackup, TakeBack(undo, journal));
    } catch (...) {
        TakeBack(undo, journal);
        throw;
    }
    if (!record.aside.empty()) RemoveQuietly(folder + record.aside);
    journal.Remove();
    return {programFile, datedName, {}};
}

}  // namespace apply
