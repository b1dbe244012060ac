#include "platform/failure.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "probes/modNoCase.h"
#include "state/name_rules.h"
#include "window/frmUpgrade.h"
#include "window/texts.h"

using namespace platform;
using namespace modUpgrade;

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
        const auto baseName = UpgradeBaseName(selected);
        if (!baseName) {
            ShowMessage(texts::kWrongUpgradeFile);
            return;
        }
        state.strBaseName = UnderscoresToSpaces(*baseName);
        state.strUpgradeFolder = state.strCurrentFolder;
        state.strUpgradeFile = selected;
        picFileOpen.SetVisible(true);
        return;
    }
    // Always the folder the program file was clicked in, so "OK" changes the file the user chose.
    state.strProgramFolder = state.strCurrentFolder;
    const auto programName = ProgramName(selected);
    if (!programName) {
        ShowMessage(texts::kWrongProgramFile);
        return;
    }
    if (*programName == state.strBaseName) {
        picFileOpen.SetVisible(true);
        return;
    }
    ShowMessage(Lines({L"You cannot upgrade with selected file. Please select",
                       L"another file and try again. " + *programName + L".exe" + L" <> " + state.strBaseName +
                           L".exe"}));
}

void frmUpgrade::SelectForDowngrade() {
    lbl[state.intStep].SetCaption(L"Downgrade File = " + state.strSelectedName);
    state.strProgramFolder = state.strCurrentFolder;
    state.strProgramFile = state.strSelectedName;
    const auto programName = ProgramName(state.strProgramFile);
    if (!programName) {
        ShowMessage(texts::kWrongProgramFile);
        return;
    }
    state.strBaseName = *programName;
    state.strBackupName = BackupName(state.strBaseName);
    if (state.strSelectedName.find(L"_old") != std::wstring::npos) {
        ShowMessage(texts::kWrongProgramFile);
        return;
    }
    bool backupExists = false;
    try {
        backupExists = modNoCase::FileExistsIn(state.strProgramFolder, state.strBackupName);
    } catch (const Failure& failure) {
        // The folder or its drive went away after it was listed.
        ShowMessage(failure.Description());
        return;
    }
    if (!backupExists) {
        ShowMessage(L"Backup copy of the program does not exist. Downgrade not possible.");
        return;
    }
    picFileOpen.SetVisible(true);
}
