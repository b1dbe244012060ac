#include "apply/jobs/upgrade.h"

#include "apply/rules/checks.h"
#include "apply/jobs/job_frame.h"
#include "apply/rules/name_checks.h"
#include "apply/rules/name_rules.h"
#include "apply/jobs/plan.h"
#include "apply/jobs/kinds.h"
#include "apply/records/product.h"
#include "apply/rules/refusal.h"
#include "platform/os/sha256.h"
#include "platform/os/files.h"
#include "platform/os/held_folder.h"
#include "platform/os/text.h"

namespace apply {

using namespace platform;

namespace {

// The upgrade the administrator pinned, or none.
void RequireExpected(const Request& request, const std::string& sha256) {
    if (request.expectedSha256.empty() || sha256 == request.expectedSha256) return;
    throw Refusal(L"The upgrade file " + request.upgradeFile + L" is not the one expected: its SHA-256 is " +
                  FromUtf8(sha256) + L", not " + FromUtf8(request.expectedSha256) + L". Nothing was changed.");
}

}  // namespace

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
    if (request.acceptedVersion)
        CheckAcceptedVersion(*checked, *request.acceptedVersion);
    else if (older && confirm && !confirm(*older))
        return std::nullopt;
    RefuseWhileInUse(folder, programFile, {backupName});

    // The names are chosen, and written down, before the first change.
    JournalRecord record = StartRecord(kUpgrade, folder, programFile, backupName);
    AtStep(Step::UpgradeInPlace, [&] {
        record.staged = FreeTemporaryName(folder.Path(), kOwnFilePrefix);
        record.aside = AsideName(folder, backupName);
    });
    std::optional<Publisher> signer;
    const Tell quiet;
    JobActions actions;
    // Hashed as it is written: one pass. What is put in place is what was checked: the decisive
    // checks again, on the staged copy that the job holds and nobody else may change, once it is all
    // written. A verification reads the whole copy: the disk catches up with the copy meanwhile.
    actions.copy = [&](HeldFile& staged, JournalRecord& r) {
        Sha256 hash;
        unsigned long long size = 0;
        const auto hashing = [&](const void* block, size_t bytes) {
            hash.Add(block, bytes);
            size += bytes;
        };
        const auto checking = [&] {
            r.stagedSize = std::to_wstring(size);
            r.stagedSha256 = FromUtf8(hash.Hex());
            RequireExpected(request, ToUtf8(r.stagedSha256));
            const Saying saying(checked->installedSigner ? request.doing : quiet, L"Checking the upgrade file's signature...");
            FileReader copied = staged.Reader();
            signer = CheckStagedCopy(copied, *program, *checked, request.upgradeFile);
        };
        CopyFileFlushed(*upgrade, staged, copying, hashing, {checking, checked->installedSigner.has_value()});
    };
    record.plan = kUpgrade.plan(record);
    if (request.whatIf) {
        // What the copy would be is what the file held now is.
        if (!request.expectedSha256.empty()) AtStep(Step::UpgradeInPlace, [&] { RequireExpected(request, Sha256OfFile(*upgrade)); });
        return Done{programFile, backupName, {}, L"-", PlanInWords(record.plan, request.upgradeFile)};
    }
    const Journal journal(folder, programFile, request.userFolder);
    RunPlan(folder, record, journal, actions);
    return Done{programFile, backupName, ToUtf8(record.stagedSha256), signer ? signer->Name() : L"-", {}};
}

}  // namespace apply
