#include <cstdint>

#include "apply/upgrade.h"
#include "platform/message_box.h"
#include "platform/progress.h"
#include "platform/recovery.h"
#include "platform/text.h"
#include "probes/modNoCase.h"
#include "state/name_rules.h"
#include "window/frmUpgrade.h"
#include "window/texts.h"

using namespace platform;

void frmUpgrade::mnuOptUpgrade_Click() {
    state.intDowngradeMode = 0;
    state.intStep = 0;
    mnuOptUpgrade.SetEnabled(false);
    mnuOptDowngrade.SetEnabled(true);
    FileList1.SetPattern(L"*.zup");  // reads the folder again
    lblHelp.SetCaption(texts::kHelpUpgradeStep1);
}

void frmUpgrade::mnuOptDowngrade_Click() {
    state.intDowngradeMode = 1;
    mnuOptUpgrade.SetEnabled(true);
    mnuOptDowngrade.SetEnabled(false);
    FileList1.SetPattern(L"*.exe");
    if (modNoCase::SubfolderExistsNoCase(L"C:\\", L"Program Files")) {
        Drive1.SetDrive(L"C:\\Program Files\\");
        Dir1.SetPath(L"C:\\Program Files\\");
    }
    lblHelp.SetCaption(texts::kHelpDowngrade);
}

void frmUpgrade::cmdOpenBack_Click() {
    picFileOpen.SetVisible(false);
    SetCaption(L"Open File From...");
}

void frmUpgrade::cmdOpenOK_Click() {
    std::int16_t intProgress = 0;
    WithRecovery(
        [&] {
            lbl[state.intStep].SetVisible(true);
            if (state.intDowngradeMode != 0) {
                apply::Downgrade(state);
                ShowMessage(L"Downgrade Successful.");
                Unload();
            } else if (state.intStep == 1) {
                {
                    LongJob copying(*this, prgCopy);
                    apply::Upgrade(state, intProgress, [&](unsigned long long done, unsigned long long total) {
                        copying.Progress(done, total);
                    });
                }
                ShowMessage(L"Upgrade Successful.");
                state.intStep = 0;
                Unload();
            } else {
                AdvanceToProgramFile();
            }
        },
        [&](const Failure&) { ShowMessage(FailureReport(intProgress)); });
}

void frmUpgrade::AdvanceToProgramFile() {
    FileList1.SetPattern(L"*.exe");
    if (modNoCase::SubfolderExistsNoCase(L"C:\\", L"Program Files"))
        state.strProgramFolder = modUpgrade::DefaultProgramFolder(state.strBaseName);
    Drive1.SetDrive(state.strProgramFolder);
    Dir1.SetPath(state.strProgramFolder);
    picFileOpen.SetVisible(false);
    lblHelp.SetCaption(texts::kHelpUpgradeStep2);
    state.intStep = 1;
}

std::wstring frmUpgrade::FailureReport(int progress) const {
    return Lines({L"Unable to upgrade file. Make sure the file is not write protected.",
                  L"Contact us if you continue to have problems upgrading the software.",
                  L"Process failed at Step " + std::to_wstring(progress),
                  state.strProgramFolder + state.strProgramFile, state.strUpgradeFolder + state.strUpgradeFile});
}
