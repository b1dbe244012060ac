/*
 * Swaps the backup back into the program's place. The program's lock comes first and is held until
 * the return, so the checks, the record and the plan all work on one held folder. The names and
 * files are checked before a record is filled and a plan built from it; a what-if ends there with
 * the plan in words, while a real job opens a journal and runs the plan.
 */
#include "apply/jobs/upgrade.h"

#include "apply/rules/checks.h"
#include "apply/jobs/job_frame.h"
#include "apply/rules/name_checks.h"
#include "apply/rules/name_rules.h"
#include "apply/jobs/plan.h"
#include "apply/jobs/kinds.h"
#include "platform/os/clock.h"
#include "platform/os/held_folder.h"
#include "platform/os/sha256.h"
#include "platform/os/text.h"
#include "apply/rules/refusal.h"

namespace apply {

using namespace platform;

namespace {

// The build the administrator asked for, or none: what is put back must be it.
void RequireExpectedBackup(const Request& request, FileReader& backup) {
    if (request.expectedSha256.empty()) return;
    const std::string sha256 = Sha256OfFile(backup);
    // Compared as text, so the expected hash must be spelled as Sha256OfFile spells it, letter
    // case included.
    if (sha256 != request.expectedSha256)
        throw Refusal(L"The backup " + backup.Path() + L" is not the build expected: its SHA-256 is " + FromUtf8(sha256) +
                      L", not " + FromUtf8(request.expectedSha256) + L". Nothing was changed.");
}

}  // namespace

Done Downgrade(const Request& request) {
    const std::wstring& programFile = request.clickedName;
    const std::wstring backupName = BackupName(request.baseName);
    const std::wstring datedName = DatedName(request.baseName, TodayMmDdYy());
    const ProgramLock lock = TakeTheProgram(request, programFile, {backupName, datedName});
    const HeldFolder& folder = lock.Folder();
    CheckNames(folder.Path(), programFile, {programFile, backupName, datedName});
    // Both readers close when this step ends, so the job itself no longer holds either file at the
    // in-use check and the renames.
    AtStep(Step::OldBackup, [&] {
        FileReader backup = ReadForCheck(folder, backupName), program = ReadForCheck(folder, programFile);
        CheckBackup(backup, program);
        RequireExpectedBackup(request, backup);
    });
    RefuseWhileInUse(folder, programFile, {backupName, datedName});

    JournalRecord record = StartRecord(kDowngrade, folder, programFile, backupName);
    record.staged = Listed(folder, datedName);
    record.backupAttributes = AttributesOf(folder, backupName);
    // Stays empty when no file has the dated name. The plan is built from the record, so this must
    // be set before it.
    AtStep(Step::OldBackup, [&] { record.aside = AsideName(folder, datedName); });
    record.plan = kDowngrade.plan(record);
    if (request.whatIf) return {programFile, datedName, {}, {}, PlanInWords(record.plan, {})};
    const Journal journal(folder, programFile, request.userFolder);
    RunPlan(folder, record, journal);
    return {programFile, datedName, {}, {}, {}};
}

}  // namespace apply
