#include "platform/os/on_failure.h"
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
}

void frmUpgrade::Dir1_Click() { Dir1_Change(); }
