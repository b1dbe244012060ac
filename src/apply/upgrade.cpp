#include "apply/upgrade.h"

#include <functional>
#include <vector>

#include "apply/checks.h"
#include "apply/name_checks.h"
#include "platform/clock.h"
#include "platform/files.h"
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

// Moves folder + name, when it exists, to a name of our own and answers that path; empty when
// there is nothing to move. The file is kept, not deleted, until the job has succeeded.
std::wstring SetAsideIfPresent(const std::wstring& folder, const std::wstring& name) {
    if (!modNoCase::FileExistsIn(folder, name)) return {};
    return folder + MoveToTemporaryName(folder, name);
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

}  // namespace

std::wstring ProgramFileOf(const std::wstring& baseName) { return baseName + L".exe"; }

std::optional<Done> Upgrade(const Request& request, const Confirm& confirm, const platform::CopyProgress& copying) {
    const std::wstring& folder = request.programFolder;
    const std::wstring programFile = ProgramFileOf(request.baseName);
    const std::wstring backupName = modUpgrade::BackupName(request.baseName);
    const std::wstring program = folder + programFile;
    const std::wstring backup = folder + backupName;
    CheckNames(folder, programFile, {programFile, backupName});
    // A file the checks cannot read fails at the step that would have used it.
    Step step = Step::UpgradeInPlace;
    try {
        CheckUpgradeFile(request.upgradeFile);
        step = Step::ProgramAttributes;
        CheckProcessor(request.upgradeFile, program);
        CheckNotSameFile(request.upgradeFile, program, programFile);
    } catch (const Failure& failure) {
        throw JobFailure(failure, step);
    }
    const auto older = OlderVersionQuestion(request.upgradeFile, program, programFile);
    if (older && confirm && !confirm(*older)) return std::nullopt;

    step = Step::UpgradeInPlace;
    Undo undo;
    std::wstring oldBackup;
    try {
        // The upgrade is copied beside the program before anything changes, so that a missing
        // upgrade file or a full drive leaves the program as it was, and the program is never
        // half-written: it goes missing only between two renames.
        const std::wstring staged = folder + CreateTemporaryFile(folder);
        undo.Add([=] { RemoveQuietly(staged); });
        CopyFileFlushed(request.upgradeFile, staged, copying);

        // A missing program is found before the old backup, perhaps its only copy, is touched.
        step = Step::ProgramAttributes;
        GetAttributes(program);
        step = Step::OldBackup;
        oldBackup = SetAsideIfPresent(folder, backupName);
        if (!oldBackup.empty()) undo.Add([=] { RenameFile(oldBackup, backup); });
        step = Step::ProgramAttributes;
        ResetAttributes(program);
        step = Step::BackupRename;
        RenameFile(program, backup);
        undo.Add([=] { RenameFile(backup, program); }, backup);
        step = Step::UpgradeInPlace;
        RenameFile(staged, program);
    } catch (const Failure& failure) {
        throw JobFailure(failure, step, undo.Run());
    }
    if (!oldBackup.empty()) RemoveQuietly(oldBackup);
    return Done{programFile, backupName};
}

Done Downgrade(const Request& request) {
    const std::wstring& folder = request.programFolder;
    const std::wstring& programFile = request.clickedName;
    const std::wstring backupName = modUpgrade::BackupName(request.baseName);
    const std::wstring datedName = request.baseName + TodayMmDdYy() + L".exe";
    const std::wstring program = folder + programFile;
    const std::wstring backup = folder + backupName;
    const std::wstring dated = folder + datedName;
    CheckNames(folder, programFile, {programFile, backupName, datedName});

    Undo undo;
    std::wstring earlierDated;
    try {
        ResetAttributes(program);
        ResetAttributes(backup);
        // A dated copy of the same day is kept until the program is back under its name.
        earlierDated = SetAsideIfPresent(folder, datedName);
        if (!earlierDated.empty()) undo.Add([=] { RenameFile(earlierDated, dated); });
        RenameFile(program, dated);
        undo.Add([=] { RenameFile(dated, program); }, dated);
        RenameFile(backup, program);
    } catch (const Failure& failure) {
        throw JobFailure(failure, Step::OldBackup, undo.Run());
    }
    if (!earlierDated.empty()) RemoveQuietly(earlierDated);
    return {programFile, datedName};
}

}  // namespace apply
