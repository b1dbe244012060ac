#include "apply/rules/name_rules.h"
#include "apply/rules/refusal.h"
#include "apply/rules/selection.h"
#include "platform/os/failure.h"
#include "platform/os/text.h"
#include "platform/ui/message_box.h"
#include "window/frmUpgrade.h"

using namespace platform;
using apply::BackupName;
using apply::ProgramName;

void frmUpgrade::FileList1_Click() {
    // A click beside the items selects nothing: there is no file to judge.
    if (FileList1.FileName().empty()) return;
    state.strSelectedName = FileList1.FileName();
    SetCaption(L"Selecting... " + state.strSelectedName);
    lblOpenFileName.SetCaption(state.strSelectedName);
    if (state.intDowngradeMode == 0)
        SelectForUpgrade();
    else
        SelectForDowngrade();
}

void frmUpgrade::SelectForUpgrade() {
    const std::wstring& selected = state.strSelectedName;
    lbl[state.intStep].SetCaption(L"Upgrade File = " + selected);
    if (state.intStep == 0) {
        apply::UpgradeFileChoice upgrade;
        if (!Accepts([&] { upgrade = apply::ChooseUpgradeFile(state.strCurrentFolder, selected); })) return;
        state.strBaseName = upgrade.baseName;
        state.strUpgradeFolder = state.strCurrentFolder;
        state.strUpgradeFile = upgrade.file;
        return ShowPanel();
    }
    // Always the folder the program file was clicked in, so "OK" changes the file the user chose.
    state.strProgramFolder = state.strCurrentFolder;
    apply::ProgramChoice program;
    if (!Accepts([&] {
            program = apply::ChooseProgramToUpgrade(state.strUpgradeFolder + state.strUpgradeFile, state.strBaseName,
                                                    state.strProgramFolder, selected);
        }))
        return;
    state.strBaseName = program.baseName;
    ShowPanel();
}

void frmUpgrade::SelectForDowngrade() {
    lbl[state.intStep].SetCaption(L"Downgrade File = " + state.strSelectedName);
    state.strProgramFolder = state.strCurrentFolder;
    state.strProgramFile = state.strSelectedName;
    if (const auto programName = ProgramName(state.strProgramFile)) {
        state.strBaseName = *programName;
        state.strBackupName = BackupName(state.strBaseName);
    }
    apply::ProgramChoice program;
    if (!Accepts([&] { program = apply::ChooseProgramToDowngrade(state.strProgramFolder, state.strSelectedName); }))
        return;
    state.strProgramFile = program.programFile;
    state.strBaseName = program.baseName;
    state.strBackupName = BackupName(state.strBaseName);
    ShowPanel();
}

void frmUpgrade::ShowPanel() {
    picFileOpen.SetVisible(true);
    cmdOpenOK.Focus();
}

// Runs a check of the clicked file: false, with the refusal shown, when the file is refused or
// cannot be read.
bool frmUpgrade::Accepts(const std::function<void()>& check) {
    try {
        check();
        return true;
    } catch (const apply::Refusal& refusal) {
        Refuse(refusal.Message());
    } catch (const Failure& failure) {
        Refuse(failure.Description());
    }
    return false;
}

// OK is reachable only after an accepted click: a refused one takes the panel away with it.
void frmUpgrade::Refuse(const std::wstring& message) {
    picFileOpen.SetVisible(false);
    ShowMessage(message);
}
