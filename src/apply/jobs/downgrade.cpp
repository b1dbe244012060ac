#include "apply/jobs/upgrade.h"

#include "apply/rules/checks.h"
#include "apply/jobs/job_frame.h"
#include "apply/rules/name_checks.h"
#include "apply/rules/name_rules.h"
#include "apply/jobs/plan.h"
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
    // A dated copy of the same day is kept until the program is back under its name.
    Plan plan{{Step::OldBackup, [&] { folder.ResetAttributes(programFile); }},
              {Step::OldBackup, [&] { folder.ResetAttributes(backupName); }}};
    if (!record.aside.empty())
        plan.push_back({Step::OldBackup, [&] { folder.Rename(datedName, record.aside); },
                        [&] { folder.Rename(record.aside, datedName); }});
    plan.push_back({Step::OldBackup, [&] { folder.Rename(programFile, datedName); },
                    [&] { folder.Rename(datedName, programFile); }, folder.PathOf(datedName)});
    plan.push_back({Step::OldBackup, [&] { folder.Rename(backupName, programFile); }});
    const Journal journal(folder, programFile, request.userFolder);
    RunPlan(plan, record, journal);
    Finish(folder, record, journal);
    return {programFile, datedName, {}, {}};
}

}  // namespace apply
