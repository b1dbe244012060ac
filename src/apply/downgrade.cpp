/*
 * Puts the backup back under the program's name by renaming, and keeps the replaced program under
 * a dated name. The lock and the checks come first, then the record and the plan are filled in,
 * and only RunPlan starts the renames. Finish clears up once the plan has returned without
 * throwing.
 */
#include "apply/upgrade.h"

#include "apply/checks.h"
#include "apply/job_frame.h"
#include "apply/name_checks.h"
#include "apply/name_rules.h"
#include "apply/plan.h"
#include "platform/os/clock.h"
#include "platform/os/files.h"

namespace apply {

using namespace platform;

Done Downgrade(const Request& request) {
    const std::wstring& folder = request.programFolder;
    const std::wstring& programFile = request.clickedName;
    const std::wstring backupName = BackupName(request.baseName);
    const std::wstring datedName = DatedName(request.baseName, TodayMmDdYy());
    const std::wstring program = folder + programFile;
    const std::wstring backup = folder + backupName;
    const std::wstring dated = folder + datedName;
    // Held in a local until the function returns. Taking it may repair an earlier job and so move
    // files, which is why the checks follow it.
    const ProgramLock lock = TakeTheProgram(request, programFile);
    CheckNames(folder, programFile, {programFile, backupName, datedName});
    AtStep(Step::OldBackup, [&] { CheckBackup(backup, program); });
    RefuseWhileInUse(program);

    JournalRecord record = StartRecord(L"downgrade", folder, programFile, backupName);
    record.staged = datedName;
    // The name is chosen before RunPlan is given the record, so the record already tells where the
    // older dated copy goes.
    AtStep(Step::OldBackup, [&] { record.aside = AsideName(folder, datedName); });
    const std::wstring aside = folder + record.aside;
    // A dated copy of the same day is kept until the program is back under its name.
    Plan plan{{Step::OldBackup, [=] { ResetAttributes(program); }}, {Step::OldBackup, [=] { ResetAttributes(backup); }}};
    if (!record.aside.empty())
        plan.push_back({Step::OldBackup, [=] { RenameFile(dated, aside); }, [=] { RenameFile(aside, dated); }});
    // The program has to leave its name before the backup can take it, and the dated name was
    // freed by the step before.
    plan.push_back({Step::OldBackup, [=] { RenameFile(program, dated); }, [=] { RenameFile(dated, program); }, dated});
    plan.push_back({Step::OldBackup, [=] { RenameFile(backup, program); }});
    const Journal journal(folder, programFile, request.userFolder);
    RunPlan(plan, record, journal);
    Finish(record, journal);
    return {programFile, datedName, {}};
}

}  // namespace apply
