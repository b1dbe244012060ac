#include "apply/upgrade.h"

#include <functional>
#include <vector>

#include "apply/checks.h"
#include "apply/job_frame.h"
#include "apply/name_checks.h"
#include "apply/name_rules.h"
#include "apply/plan.h"
#include "apply/product.h"
#include "apply/sha256.h"
#include "platform/os/files.h"
#include "platform/os/text.h"

namespace apply {

using namespace platform;

std::wstring ProgramFileOf(const std::wstring& baseName) { return baseName + L".exe"; }

std::optional<Done> Upgrade(const Request& request, const Confirm& confirm, const platform::CopyProgress& copying) {
    const std::wstring& folder = request.programFolder;
    const std::wstring programFile = ProgramFileOf(request.baseName);
    const std::wstring backupName = BackupName(request.baseName);
    const std::wstring program = folder + programFile;
    const std::wstring backup = folder + backupName;
    const ProgramLock lock = TakeTheProgram(request, programFile);
    CheckNames(folder, programFile, {programFile, backupName});
    // A file the checks cannot read fails at the step that would have used it.
    AtStep(Step::UpgradeInPlace, [&] { CheckUpgradeFile(request.upgradeFile); });
    AtStep(Step::ProgramAttributes, [&] {
        CheckProcessor(request.upgradeFile, program);
        {
            // Once per job: the verification reads the whole upgrade file.
            const Saying saying(request.doing, L"Checking the upgrade file's signature...");
            CheckSignature(request.upgradeFile, program, programFile, request.otherPublisher);
        }
        CheckNotSameFile(request.upgradeFile, program, programFile);
    });
    // A drive without room is found before anything is written, the journal included.
    AtStep(Step::UpgradeInPlace, [&] { CheckRoomFor(request.upgradeFile, folder); });
    const auto older = OlderVersionQuestion(request.upgradeFile, program, programFile);
    if (older && confirm && !confirm(*older)) return std::nullopt;
    RefuseWhileInUse(program);

    // The names are chosen, and written down, before the first change.
    JournalRecord record = StartRecord(L"upgrade", folder, programFile, backupName);
    AtStep(Step::UpgradeInPlace, [&] {
        record.staged = FreeTemporaryName(folder, kOwnFilePrefix);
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
    // The staged copy's removal is no quiet one: one that fails keeps the journal that names it.
    Plan plan{{Step::UpgradeInPlace, [=] { CreateNewFile(staged); }, [=] { DeleteOneFile(staged); }},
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

}  // namespace apply
