#include "apply/history.h"
#include "apply/refusal.h"
#include "apply/upgrade.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/progress.h"
#include "platform/recovery.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "probes/modNoCase.h"
#include "state/name_rules.h"
#include "window/frmUpgrade.h"
#include "window/texts.h"

using namespace platform;

void frmUpgrade::mnuOptUpgrade_Click() {
    state.intDowngradeMode = 0;
    state.intStep = 0;
    ForgetSelection();
    mnuOptUpgrade.SetEnabled(false);
    mnuOptDowngrade.SetEnabled(true);
    FileList1.SetPattern(L"*.zup");  // reads the folder again
    lblHelp.SetCaption(texts::kHelpUpgradeStep1);
}

void frmUpgrade::mnuOptDowngrade_Click() {
    state.intDowngradeMode = 1;
    ForgetSelection();
    mnuOptUpgrade.SetEnabled(true);
    mnuOptDowngrade.SetEnabled(false);
    FileList1.SetPattern(L"*.exe");
    if (ProgramFilesExists()) {
        Drive1.SetDrive(ProgramFilesFolder());
        Dir1.SetPath(ProgramFilesFolder());
    }
    lblHelp.SetCaption(texts::kHelpDowngrade);
}

// Each mode acts only on files chosen in it: what was chosen in the mode left is forgotten, so
// "OK" can never act on a file of the other mode.
void frmUpgrade::ForgetSelection() {
    picFileOpen.SetVisible(false);
    for (platform::Label& label : lbl) label.SetVisible(false);
    for (std::wstring* field : {&state.strSelectedName, &state.strUpgradeFolder, &state.strUpgradeFile,
                                &state.strBaseName, &state.strProgramFolder, &state.strProgramFile,
                                &state.strBackupName})
        field->clear();
}

void frmUpgrade::cmdOpenBack_Click() {
    picFileOpen.SetVisible(false);
    SetCaption(L"Open File From...");
}

void frmUpgrade::cmdOpenOK_Click() {
    if (state.intDowngradeMode == 0 && state.intStep == 0) {
        WithRecovery(
            [&] {
                lbl[state.intStep].SetVisible(true);
                AdvanceToProgramFile();
            },
            [&](const Failure& failure) { ShowMessage(FailureReport(failure)); });
        return;
    }
    // A job: whatever its end, the history log gets a line.
    const bool downgrade = state.intDowngradeMode != 0;
    const std::wstring programFile = downgrade ? state.strProgramFile : apply::ProgramFileOf(state.strBaseName);
    apply::HistoryLine history(downgrade ? L"downgrade" : L"upgrade", state.strProgramFolder + programFile,
                               UserDataFolder());
    WithRecovery(
        [&] {
            lbl[state.intStep].SetVisible(true);
            try {
                RunJob(history);
            } catch (const apply::Refusal& refusal) {
                history.Refused(refusal.Message());
                Refuse(refusal.Message());
            }
        },
        [&](const Failure& failure) {
            history.Failed(failure);
            ShowMessage(FailureReport(failure));
        });
}

void frmUpgrade::RunJob(apply::HistoryLine& history) {
    apply::Request request;
    request.programFolder = state.strProgramFolder;
    request.baseName = state.strBaseName;
    request.upgradeFile = state.strUpgradeFolder + state.strUpgradeFile;
    request.clickedName = state.strProgramFile;
    request.userFolder = UserDataFolder();
    request.told = [](const std::wstring& words) { ShowMessage(words); };
    request.ready = [&] { history.TakeBefore(); };
    if (state.intDowngradeMode != 0) {
        apply::Downgrade(request);
        history.Done();
        ShowMessage(L"Downgrade Successful.");
        Unload();
        return;
    }
    state.strProgramFile = apply::ProgramFileOf(state.strBaseName);
    {
        LongJob copying(*this, prgCopy);
        std::wstring declined;
        const auto done = apply::Upgrade(
            request,
            [&](const std::wstring& question) {
                declined = question;
                return AskYesNo(question);
            },
            [&](unsigned long long done, unsigned long long total) { copying.Progress(done, total); });
        if (!done) {  // the user kept the newer build
            history.Refused(declined + L" No.");
            return;
        }
        history.Done(done->sha256);
    }
    ShowMessage(L"Upgrade Successful.");
    state.intStep = 0;
    Unload();
}

void frmUpgrade::AdvanceToProgramFile() {
    FileList1.SetPattern(L"*.exe");
    state.strProgramFolder = ProgramFolderToOpen();
    Drive1.SetDrive(state.strProgramFolder);
    Dir1.SetPath(state.strProgramFolder);
    picFileOpen.SetVisible(false);
    FileList1.Focus();
    lblHelp.SetCaption(texts::kHelpUpgradeStep2);
    state.intStep = 1;
}

// The program's usual folder, else the folder programs go in, else the upgrade file's own: a
// program installed elsewhere is found by browsing from there.
std::wstring frmUpgrade::ProgramFolderToOpen() {
    if (!ProgramFilesExists()) return state.strUpgradeFolder;
    const std::wstring programFolder = modUpgrade::DefaultProgramFolder(ProgramFilesFolder(), state.strBaseName);
    return IsFolder(programFolder) ? programFolder : ProgramFilesFolder();
}

// Whether the folder programs go in is there, its name in any letter case; a failed look is
// reported, and answered no.
bool frmUpgrade::ProgramFilesExists() {
    const std::wstring folder = WithoutTrailingSlash(ProgramFilesFolder());
    const size_t slash = folder.find_last_of(L'\\');
    bool exists = false;
    WithRecovery([&] { exists = modNoCase::SubfolderExistsNoCase(folder.substr(0, slash + 1), folder.substr(slash + 1)); },
                 [&](const Failure& failure) {
                     ShowMessage(Lines({L"Error encountered during Events Folder check.",
                                        L"Error Number: " + std::to_wstring(failure.Number()),
                                        L"Error Description: " + failure.Description()}));
                 });
    return exists;
}

// The step is the job's; a failure outside a job (the step advance) is at the first. The sixth
// line says why, in the system's words, or where the program is when it could not be put back.
std::wstring frmUpgrade::FailureReport(const Failure& failure) const {
    const auto* job = dynamic_cast<const apply::JobFailure*>(&failure);
    const int step = static_cast<int>(job ? job->JobStep() : apply::Step::OldBackup);
    const std::wstring why =
        job && !job->ProgramLeftAt().empty()
            ? L"The program could not be put back under its name: it is now " + job->ProgramLeftAt() + L"."
            : failure.Description() + L" (" + std::to_wstring(failure.Number()) + L")";
    return Lines({texts::kFailureLine1, L"Contact us if you continue to have problems upgrading the software.",
                  L"Process failed at Step " + std::to_wstring(step),
                  state.strProgramFolder + state.strProgramFile, state.strUpgradeFolder + state.strUpgradeFile, why});
}
