#include "apply/jobs/upgrade.h"

#include "apply/rules/checks.h"
#include "apply/jobs/job_frame.h"
#include "apply/rules/name_checks.h"
#include "apply/rules/name_rules.h"
#include "apply/jobs/plan.h"
#include "apply/jobs/kinds.h"
#include "platform/os/clock.h"
#include "platform/os/held_folder.h"

namespace apply {

using namespace platform;

Done Downgrade(const Request& request) {
    const std::wstring& programFile = request.clickedName;
    const std::wstring backupName = BackupName(request.baseName);
    const std::wstring datedName = DatedName(request.baseName, TodayMmDdYy());
    const ProgramLock lock = TakeTheProgram(request, programFile, {backupName, datedName});
    const HeldFolder& folder = lock.Folder();
    CheckNames(folder.Path(), programFile, {programFile, backupName, datedName});
    AtStep(Step::OldBackup, [&] {
        FileReader backup = ReadForCheck(folder, backupName), program = ReadForCheck(folder, programFile);
        CheckBackup(backup, program);
    });
    RefuseWhileInUse(folder, programFile, {backupName, datedName});

    JournalRecord record = StartRecord(kDowngrade, folder, programFile, backupName);
    record.staged = Listed(folder, datedName);
    record.backupAttributes = AttributesOf(folder, backupName);
    AtStep(Step::OldBackup, [&] { record.aside = AsideName(folder, datedName); });
    record.plan = kDowngrade.plan(record);
    if (request.whatIf) return {programFile, datedName, {}, {}, PlanInWords(record.plan, {})};
    const Journal journal(folder, programFile, request.userFolder);
    RunPlan(folder, record, journal);
    return {programFile, datedName, {}, {}, {}};
}

}  // namespace apply
