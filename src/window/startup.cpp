#include "apply/jobs/crash_repair.h"
#include "platform/os/application.h"
#include "platform/os/failure.h"
#include "platform/os/on_failure.h"
#include "platform/os/paths.h"
#include "platform/os/shell.h"
#include "platform/os/text.h"
#include "platform/ui/message_box.h"
#include "window/frmUpgrade.h"
#include "window/texts.h"

using namespace platform;

void frmUpgrade::Form_Load() {
    ShowMessage(Lines({L"Please be sure that program that you're upgrading or downgrading has",
                       L"been shut down before you continue with the upgrade/downgrade process."}));
    // A job cut off by a crash or a power cut is finished or undone before anything else.
    // One in a folder this process may not change is repaired by a child with the rights it needs.
    std::vector<std::wstring> needsRights;
    WithRecovery([&] {
        if (const auto recovered = apply::RecoverInterruptedJobs(UserDataFolder(), nullptr, &needsRights))
            ShowMessage(*recovered);
    },
                 [&](const Failure& failure) { ShowMessage(RunTimeErrorText(failure)); });
    for (const std::wstring& program : needsRights) RepairInChild(program);
    lblHelp.SetCaption(texts::kHelpUpgradeStep1);
    state.strAppFolder = WithTrailingSlash(ApplicationFolder());
    const std::wstring documents = SpecialFolderPath(kDocumentsFolder);
    state.strCurrentFolder = documents + L"\\";
    state.strDesktopFolder = SpecialFolderPath(kDesktopFolder) + L"\\";
    state.strCommonDesktopFolder = SpecialFolderPath(kCommonDesktopFolder) + L"\\";
    if (documents.empty()) state.strCurrentFolder = state.strAppFolder;
    mnuOptUpgrade.SetEnabled(false);
    FileList1.SetPattern(L"*.zup");
    const std::wstring startFolder = state.strCurrentFolder;
    // A start folder the lists cannot show (gone, or a network path) gives way to our own folder.
    WithRecovery([&] { OpenInLists(startFolder); }, [&](const Failure&) { OpenInLists(state.strAppFolder); });
    Dir1_Click();
}

void frmUpgrade::OpenInLists(const std::wstring& folder) {
    Drive1.SetDrive(folder.substr(0, 3));
    Dir1.SetPath(folder);
    FileList1.SetPath(folder);
}

void frmUpgrade::cmdCancel_Click() { Unload(); }

void frmUpgrade::cmdOpenCancel_Click() { Unload(); }
