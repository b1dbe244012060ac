#include "apply/jobs/crash_repair.h"
#include "platform/os/on_failure.h"
#include "platform/os/shell.h"
#include "platform/ui/message_box.h"
#include "window/frmUpgrade.h"
#include "window/texts.h"

using namespace platform;

void frmUpgrade::Drive1_Change() {
    WithRecovery([&] { Dir1.SetPath(Drive1.Drive()); },
                 [&](const Failure&) {
                     WithRecovery(
                         [&] {
                             ShowMessage(L"This Drive is currently unavailable.");
                             // Selecting the drive of the folder last shown runs this handler again.
                             Drive1.SetDrive(state.strCurrentFolder);
                         },
                         [&](const Failure&) { ShowMessage(texts::kNoDriveAtAll); });
                 });
}

void frmUpgrade::Dir1_Change() {
    const std::wstring path = Dir1.Path();
    state.strCurrentFolder = path.size() == 3 ? path : path + L"\\";
    // Setting the path reads the folder again, also when it is the one already shown.
    FileList1.SetPath(state.strCurrentFolder);
    RepairCutJobsShown();
}

// While a program is chosen, a job cut between its renames in the folder shown has left no
// program under its name: it is repaired, the user told, and the folder read again.
void frmUpgrade::RepairCutJobsShown() {
    if (state.intDowngradeMode == 0 && state.intStep != 1) return;
    // A folder that cannot be looked into holds no job to repair; the lists say what they can.
    SkippingFailures([&] {
        if (const auto repaired = apply::RepairWhereProgramsAreMissing(state.strCurrentFolder, UserDataFolder())) {
            ShowMessage(*repaired);
            FileList1.SetPath(state.strCurrentFolder);
        }
    });
}

void frmUpgrade::Dir1_Click() { Dir1_Change(); }
