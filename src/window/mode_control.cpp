#include "apply/jobs/history.h"
#include "apply/jobs/job_frame.h"
#include "apply/jobs/kinds.h"
#include "apply/rules/name_rules.h"
#include "apply/jobs/outcome.h"
#include "apply/rules/refusal.h"
#include "apply/jobs/upgrade.h"
#include "platform/os/on_failure.h"
#include "platform/os/paths.h"
#include "platform/os/shell.h"
#include "platform/os/text.h"
#include "platform/ui/message_box.h"
#include "platform/ui/progress.h"
#include "probes/modNoCase.h"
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
    RepairCutJobsShown();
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
            [&](const Failure& failure) { ShowMessage(FailureReport(0, apply::FailureReason(failure))); });
        return;
    }
    // A job: whatever its end, the history log gets a line.
    const apply::JobKind& kind = state.intDowngradeMode != 0 ? apply::kDowngrade : apply::kUpgrade;
    const apply::Request request = JobRequest();
    apply::HistoryLine history(kind.name, state.strProgramFolder + kind.programFile(request), UserDataFolder());
    lbl[state.intStep].SetVisible(true);
    // A folder this process may not change, as the job finds before its first change, is changed
    // by a child with the rights it needs.
    apply::Outcome outcome = RunJob(kind, request, history);
    if (outcome.kind == apply::Outcome::Kind::NeedsRights) outcome = RunJobInChild(kind, request, history);
    history.Ended(outcome);
    Tell(outcome);
}

apply::Request frmUpgrade::JobRequest() const {
    apply::Request request;
    request.programFolder = state.strProgramFolder;
    request.baseName = state.strBaseName;
    request.upgradeFile = state.strUpgradeFolder + state.strUpgradeFile;
    request.clickedName = state.strProgramFile;
    request.userFolder = UserDataFolder();
    return request;
}

apply::Outcome frmUpgrade::RunJob(const apply::JobKind& kind, apply::Request request, apply::HistoryLine& history) {
    request.told = [](const std::wstring& words) { ShowMessage(words); };
    request.ready = [&] { history.TakeBefore(); };
    // A long check says what it does where the help is, and gives the help back when it is done.
    const std::wstring help = lblHelp.Caption();
    request.doing = [this, help](const std::wstring& words) { lblHelp.SetCaption(words.empty() ? help : words); };
    // The window takes no input while the job runs, waits for a brief lock included; the bar goes
    // with the job, before anything is said of its end.
    LongJob copying(*this, prgCopy);
    state.strProgramFile = kind.programFile(request);
    return kind.run(request, AskYesNo,
                    [&](unsigned long long done, unsigned long long total) { copying.Progress(done, total); });
}

// What the user is told of how a job ended; one that is done ends the program.
void frmUpgrade::Tell(const apply::Outcome& outcome) {
    using Kind = apply::Outcome::Kind;
    const auto message = MessageFor(outcome);
    if (!message) return;
    switch (outcome.kind) {
    case Kind::Done:
        ShowMessage(*message);
        state.intStep = 0;
        Unload();
        return;
    case Kind::Refused:
    case Kind::AlreadyThisUpgrade:
    case Kind::NotRepaired:
        return Refuse(*message);
    default:  // a failure leaves the panel for another "OK"
        ShowMessage(*message);
    }
}

std::optional<std::wstring> frmUpgrade::MessageFor(const apply::Outcome& outcome) const {
    using Kind = apply::Outcome::Kind;
    switch (outcome.kind) {
    case Kind::Done:
        return state.intDowngradeMode != 0 ? L"Downgrade Successful." : L"Upgrade Successful.";
    case Kind::OlderDeclined:  // the user said so himself
        return std::nullopt;
    case Kind::Failed:
    case Kind::CouldNotLook:
        return FailureReport(outcome.step, outcome.programLeftAt.empty()
                                               ? outcome.reason
                                               : L"The program could not be put back under its name: it is now " +
                                                     outcome.programLeftAt + L".");
    case Kind::InternalError:
        return InternalErrorText(outcome.words);
    default:
        return outcome.words;
    }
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
    RepairCutJobsShown();
}

// The program's usual folder, else the folder programs go in, else the upgrade file's own: a
// program installed elsewhere is found by browsing from there.
std::wstring frmUpgrade::ProgramFolderToOpen() {
    if (!ProgramFilesExists()) return state.strUpgradeFolder;
    const std::wstring programFolder = apply::DefaultProgramFolder(ProgramFilesFolder(), state.strBaseName);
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

// The report's five lines, then why: the system's words, or where the program is when it could
// not be put back.
std::wstring frmUpgrade::FailureReport(int step, const std::wstring& why) const {
    return Lines({texts::kFailureLine1, L"Contact us if you continue to have problems upgrading the software.",
                  L"Process failed at Step " + std::to_wstring(step),
                  state.strProgramFolder + state.strProgramFile, state.strUpgradeFolder + state.strUpgradeFile, why});
}
