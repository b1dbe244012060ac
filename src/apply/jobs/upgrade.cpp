#include "apply/jobs/upgrade.h"

#include <functional>
#include <vector>

#include "apply/rules/checks.h"
#include "apply/jobs/job_frame.h"
#include "apply/rules/name_checks.h"
#include "apply/rules/name_rules.h"
#include "apply/jobs/plan.h"
#include "apply/records/product.h"
#include "apply/rules/refusal.h"
#include "platform/os/sha256.h"
#include "platform/os/files.h"
#include "platform/os/held_folder.h"
#include "platform/os/text.h"

namespace apply {

using namespace platform;

std::optional<Done> Upgrade(const Request& request, const Confirm& confirm, const platform::CopyProgress& copying) {
    const std::wstring programFile = ProgramFileOf(request.baseName);
    const std::wstring backupName = BackupName(request.baseName);
    const ProgramLock lock = TakeTheProgram(request, programFile, {backupName});
    const HeldFolder& folder = lock.Folder();
    CheckNames(folder.Path(), programFile, {programFile, backupName});
    // The upgrade file is held from the first check to the end of the copy, so that no program
    // may change it meanwhile, and every check reads it through this one handle. A file the checks
    // cannot read fails at the step that would have used it.
    std::optional<FileReader> upgrade, program;
    AtStep(Step::UpgradeInPlace, [&] {
        upgrade.emplace(OpenUnlessInUse(request.upgradeFile, [&] { return HoldForReading(request.upgradeFile); }));
    });
    std::optional<Checked> checked;
    AtStep(Step::ProgramAttributes, [&] {
        program.emplace(ReadForCheck(folder, programFile));
        checked = CheckUpgrade(*upgrade, *program, programFile, request.otherPublisher);
    });
    // A drive without room is found before anything is written, the journal included.
    AtStep(Step::UpgradeInPlace, [&] { CheckRoomFor(*upgrade, folder.Path()); });
    const auto older = OlderVersionQuestion(*checked, programFile);
    if (older && confirm && !confirm(*older)) return std::nullopt;
    RefuseWhileInUse(folder, programFile, {backupName});

    // The names are chosen, and written down, before the first change.
    JournalRecord record = StartRecord(L"upgrade", folder.Path(), programFile, backupName);
    AtStep(Step::UpgradeInPlace, [&] {
        record.staged = FreeTemporaryName(folder.Path(), kOwnFilePrefix);
        record.aside = AsideName(folder, backupName);
    });
    HeldFile staged;
    Sha256 hash;
    unsigned long long size = 0;
    const auto copy = [&] {
        // Hashed as it is written: one pass, and the window hears of every block.
        CopyFileFlushed(*upgrade, staged, copying, [&](const void* block, size_t bytes) {
            hash.Add(block, bytes);
            size += bytes;
        });
    };
    const auto noteCopy = [&](JournalRecord& r) {
        r.stagedSize = std::to_wstring(size);
        r.stagedSha256 = FromUtf8(hash.Hex());
    };
    // What is put in place is what was checked: the decisive checks again, on the staged copy that
    // the job holds and nobody else may change.
    std::optional<Publisher> signer;
    const Tell quiet;
    const auto recheck = [&] {
        const Saying saying(checked->installedSigner ? request.doing : quiet, L"Checking the upgrade file's signature...");
        FileReader copied = staged.Reader();
        signer = CheckStagedCopy(copied, *program, *checked, request.upgradeFile);
    };
    // The upgrade is copied beside the program before anything changes, so that a missing upgrade
    // file or a full drive leaves the program as it was, and the program is never half-written:
    // it goes missing only between two renames. A missing program is found before the old backup,
    // perhaps its only copy, is touched.
    // The staged copy's removal is no quiet one: one that fails keeps the journal that names it.
    Plan plan{{Step::UpgradeInPlace, [&] { staged = folder.MakeHeld(record.staged); }, [&] { folder.DeleteHeld(staged); }},
              {Step::UpgradeInPlace, copy, {}, {}, noteCopy},
              {Step::UpgradeInPlace, recheck},
              {Step::ProgramAttributes, [&] { folder.RequireAttributes(programFile); }}};
    if (!record.aside.empty())
        plan.push_back({Step::OldBackup, [&] { folder.Rename(backupName, record.aside); },
                        [&] { folder.Rename(record.aside, backupName); }});
    plan.push_back({Step::ProgramAttributes, [&] { folder.ResetAttributes(programFile); }});
    plan.push_back({Step::BackupRename, [&] { folder.Rename(programFile, backupName); },
                    [&] { folder.Rename(backupName, programFile); }, folder.PathOf(backupName)});
    plan.push_back({Step::UpgradeInPlace, [&] { folder.RenameHeld(staged, programFile); }});
    const Journal journal(folder, programFile, request.userFolder);
    RunPlan(plan, record, journal);
    Finish(folder, record, journal);
    return Done{programFile, backupName, ToUtf8(record.stagedSha256), signer ? signer->Name() : L"-"};
}

}  // namespace apply
