#include "apply/checks.h"
#include "apply/refusal.h"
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
        if (!baseName) return Refuse(texts::kWrongUpgradeFile);
        if (!Accepts([&] { apply::CheckUpgradeFile(state.strCurrentFolder + selected); })) return;
        state.strBaseName = *baseName;
        state.strUpgradeFolder = state.strCurrentFolder;
        state.strUpgradeFile = selected;
        return ShowPanel();
    }
    // Always the folder the program file was clicked in, so "OK" changes the file the user chose.
    state.strProgramFolder = state.strCurrentFolder;
    const auto programName = ProgramName(selected);
    if (!programName) return Refuse(texts::kWrongProgramFile);
    if (!EqualsNoCase(*programName, state.strBaseName))
        return Refuse(texts::NotThisProgram(*programName, state.strBaseName));
    if (!Accepts([&] {
            apply::CheckProcessor(state.strUpgradeFolder + state.strUpgradeFile, state.strProgramFolder + selected);
        }))
        return;
    // The program keeps its own spelling: in a case-sensitive folder it is the only one that names it.
    state.strBaseName = *programName;
    ShowPanel();
}

void frmUpgrade::SelectForDowngrade() {
    lbl[state.intStep].SetCaption(L"Downgrade File = " + state.strSelectedName);
    state.strProgramFolder = state.strCurrentFolder;
    state.strProgramFile = state.strSelectedName;
    const auto programName = ProgramName(state.strProgramFile);
    if (!programName) return Refuse(texts::kWrongProgramFile);
    state.strBaseName = *programName;
    state.strBackupName = BackupName(state.strBaseName);
    if (IsBackupName(state.strSelectedName)) return Refuse(texts::kWrongProgramFile);
    bool backupExists = false;
    try {
        backupExists = modNoCase::FileExistsIn(state.strProgramFolder, state.strBackupName);
    } catch (const Failure& failure) {
        // The folder or its drive went away after it was listed.
        return Refuse(failure.Description());
    }
    if (!backupExists) return Refuse(texts::kNoBackup);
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
