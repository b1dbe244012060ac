#include "apply/upgrade.h"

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

}  // namespace

void Upgrade(modUpgrade::AppState& state, std::int16_t& progress, const platform::CopyProgress& copying) {
    const std::wstring& folder = state.strProgramFolder;
    state.strProgramFile = state.strBaseName + L".exe";
    const std::wstring program = folder + state.strProgramFile;
    const std::wstring backupName = modUpgrade::BackupName(state.strBaseName);
    const std::wstring backup = folder + backupName;
    CheckNames(folder, state.strProgramFile, {state.strProgramFile, backupName});

    // The upgrade is copied beside the program before anything changes, so that a missing
    // upgrade file or a full drive leaves the program as it was, and the program is never
    // half-written: it goes missing only between two renames.
    progress = 3;
    const std::wstring staged = folder + CreateTemporaryFile(folder);
    Rollback removeStaged([&] { RemoveQuietly(staged); });
    CopyFileFlushed(state.strUpgradeFolder + state.strUpgradeFile, staged, copying);

    // A missing program is found before the old backup, perhaps its only copy, is touched.
    progress = 1;
    GetAttributes(program);
    progress = 0;
    const std::wstring oldBackup = SetAsideIfPresent(folder, backupName);
    Rollback restoreOldBackup([&] {
        if (!oldBackup.empty()) RenameFile(oldBackup, backup);
    });
    progress = 1;
    ResetAttributes(program);
    progress = 2;
    RenameFile(program, backup);
    Rollback restoreProgram([&] { RenameFile(backup, program); });
    progress = 3;
    RenameFile(staged, program);
    progress = 4;
    restoreProgram.Keep();
    restoreOldBackup.Keep();
    removeStaged.Keep();
    if (!oldBackup.empty()) RemoveQuietly(oldBackup);
}

void Downgrade(const modUpgrade::AppState& state) {
    const std::wstring& folder = state.strProgramFolder;
    const std::wstring program = folder + state.strProgramFile;
    const std::wstring backup = folder + state.strBackupName;
    const std::wstring datedName = state.strBaseName + TodayMmDdYy() + L".exe";
    const std::wstring dated = folder + datedName;
    CheckNames(folder, state.strProgramFile, {state.strProgramFile, state.strBackupName, datedName});

    ResetAttributes(program);
    ResetAttributes(backup);
    // A dated copy of the same day is kept until the program is back under its name.
    const std::wstring earlierDated = SetAsideIfPresent(folder, datedName);
    Rollback restoreEarlierDated([&] {
        if (!earlierDated.empty()) RenameFile(earlierDated, dated);
    });
    RenameFile(program, dated);
    Rollback restoreProgram([&] { RenameFile(dated, program); });
    RenameFile(backup, program);
    restoreProgram.Keep();
    restoreEarlierDated.Keep();
    if (!earlierDated.empty()) RemoveQuietly(earlierDated);
}

}  // namespace apply
