#include "apply/upgrade.h"

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/recovery.h"
#include "probes/modNoCase.h"
#include "state/name_rules.h"

namespace apply {
namespace {

using namespace platform;

// Removes a file if it can; used only on the way out of a failed job.
void RemoveQuietly(const std::wstring& path) {
    SkippingFailures([&] { ResetAttributes(path); }, [&] { DeleteOneFile(path); });
}

// Deletes folder + name when it exists, whatever its attributes.
void DeleteIfPresent(const std::wstring& folder, const std::wstring& name) {
    if (!modNoCase::FileExistsIn(folder, name)) return;
    ResetAttributes(folder + name);
    DeleteOneFile(folder + name);
}

}  // namespace

void Upgrade(modUpgrade::AppState& state, std::int16_t& progress, const platform::CopyProgress& copying) {
    const std::wstring& folder = state.strProgramFolder;
    state.strProgramFile = state.strBaseName + L".exe";
    const std::wstring program = folder + state.strProgramFile;
    const std::wstring backupName = modUpgrade::BackupName(state.strBaseName);
    const std::wstring backup = folder + backupName;
    // The upgrade is copied beside the program before anything changes, so that a missing
    // upgrade file or a full drive leaves the program as it was, and the program is never
    // half-written: it goes missing only between two renames.
    const std::wstring staged = program + L".new";

    progress = 3;
    WithRecovery([&] { CopyFileFlushed(state.strUpgradeFolder + state.strUpgradeFile, staged, copying); },
                 [&](const Failure&) {
                     RemoveQuietly(staged);
                     throw;
                 });
    WithRecovery(
        [&] {
            // A missing program is found before the old backup, perhaps its only copy, is deleted.
            progress = 1;
            GetAttributes(program);
            progress = 0;
            DeleteIfPresent(folder, backupName);
            progress = 1;
            ResetAttributes(program);
            progress = 2;
            RenameFile(program, backup);
            progress = 3;
            WithRecovery([&] { RenameFile(staged, program); },
                         [&](const Failure&) {
                             SkippingFailures([&] { RenameFile(backup, program); });
                             throw;
                         });
            progress = 4;
        },
        [&](const Failure&) {
            RemoveQuietly(staged);
            throw;
        });
}

void Downgrade(const modUpgrade::AppState& state) {
    const std::wstring& folder = state.strProgramFolder;
    const std::wstring program = folder + state.strProgramFile;
    const std::wstring backup = folder + state.strBackupName;
    const std::wstring datedName = state.strBaseName + TodayMmDdYy() + L".exe";

    ResetAttributes(program);
    ResetAttributes(backup);
    DeleteIfPresent(folder, datedName);
    RenameFile(program, folder + datedName);
    WithRecovery([&] { RenameFile(backup, program); },
                 [&](const Failure&) {
                     // Put the program back under its name before the failure is reported.
                     SkippingFailures([&] { RenameFile(folder + datedName, program); });
                     throw;
                 });
}

}  // namespace apply
