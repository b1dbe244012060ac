#include "apply/jobs/upgrade.h"

#include "apply/rules/checks.h"
#include "apply/jobs/job_frame.h"
#include "apply/rules/name_checks.h"
#include "apply/rules/name_rules.h"
#include "apply/jobs/plan.h"
#include "apply/jobs/plans.h"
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

    JournalRecord record = StartRecord(L"downgrade", folder.Path(), programFile, backupName);
    record.staged = datedName;
    AtStep(Step::OldBackup, [&] { record.aside = AsideName(folder, datedName); });
    record.plan = DowngradePlan(record);
    if (request.whatIf) return {programFile, datedName, {}, {}, PlanInWords(record.plan, {})};
    const Journal journal(folder, programFile, request.userFolder);
    RunPlan(folder, record, journal);
    return {programFile, datedName, {}, {}, {}};
}

Plan DowngradePlan(const JournalRecord& r) {
    Plan plan{{{Operation::Kind::Reset, Step::OldBackup, r.program, {}},
               {Operation::Kind::Reset, Step::OldBackup, r.backup, {}}}};
    if (!r.aside.empty()) plan.operations.push_back({Operation::Kind::Rename, Step::OldBackup, r.staged, r.aside});
    plan.operations.push_back({Operation::Kind::Rename, Step::OldBackup, r.program, r.staged});
    plan.finishedAfter = plan.operations.size();
    plan.operations.push_back({Operation::Kind::Rename, Step::OldBackup, r.backup, r.program});
    if (!r.aside.empty()) plan.operations.push_back({Operation::Kind::Remove, Step::OldBackup, r.aside, {}});
    return plan;
}

}  // namespace apply
