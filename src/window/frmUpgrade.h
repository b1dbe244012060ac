// The utility's one window. Its handlers are split by concern: startup.cpp, browsing.cpp,
// selection.cpp, mode_control.cpp and extras.cpp.
//
// Glossary of the names the window keeps:
// - Drive1, Dir1, FileList1: the drive list, the folder list and the file list.
// - lbl[0], lbl[1]: the chosen-file labels under the lists, "Upgrade File = ..." (or "Downgrade
//   File = ...") for the file chosen in the first and the second step.
// - picFileOpen: the confirmation panel over the lists, with OK, Cancel and Return to List.
// - state.intStep: 0 while the upgrade file is chosen, 1 while the program file is chosen.
// - state.intDowngradeMode: 0 in upgrade mode, 1 in downgrade mode.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "apply/jobs/history.h"
#include "apply/jobs/kinds.h"
#include "apply/jobs/outcome.h"
#include "platform/os/failure.h"
#include "platform/ui/controls.h"
#include "platform/ui/dir_list.h"
#include "platform/ui/drive_list.h"
#include "platform/ui/file_list.h"
#include "platform/ui/form.h"
#include "platform/ui/progress.h"
#include "state/modUpgrade.h"

class frmUpgrade : public platform::Form {
public:
    frmUpgrade();

    // The load event: Form_Load, then the window is shown unless start-up unloaded it.
    void Load();

    modUpgrade::AppState state;

    platform::Label lblHelp;
    platform::Label lblDrive;
    platform::DriveList Drive1;
    platform::Label lblDir1;
    platform::DirList Dir1;
    platform::Label lblFileList1;
    platform::FileList FileList1;
    std::array<platform::Label, 2> lbl;
    platform::Button cmdCancel;
    platform::ProgressBar prgCopy;
    platform::Panel picFileOpen;
    platform::Label lblPointOpen;
    platform::Label lblOpenFileName;
    platform::Button cmdOpenOK;
    platform::Button cmdOpenCancel;
    platform::Button cmdOpenBack;
    platform::MenuItem mnuOptUpgrade;
    platform::MenuItem mnuOptDowngrade;
    platform::MenuItem mnuOptShortcut;
    platform::MenuItem mnuHelpContents;
    platform::MenuItem mnuHelpVersion;

    // Start-up and shut-down.
    void Form_Load();
    void cmdCancel_Click();
    void cmdOpenCancel_Click();

    // Browsing.
    void Drive1_Change();
    void Dir1_Change();
    void Dir1_Click();
    void RepairCutJobsShown();

    // Selection.
    void FileList1_Click();

    // Mode and step control.
    void cmdOpenOK_Click();
    void cmdOpenBack_Click();
    void mnuOptUpgrade_Click();
    void mnuOptDowngrade_Click();

    // What the user is told of how a job ended; nothing when the user chose that end himself.
    std::optional<std::wstring> MessageFor(const apply::Outcome& outcome) const;

    // Shell extras.
    void mnuOptShortcut_Click();
    void mnuHelpContents_Click();
    void mnuHelpVersion_Click();

protected:
    void OnEvent(int id, platform::Event event) override;
    void AroundEvent(const std::function<void()>& body) override;

private:
    void OpenInLists(const std::wstring& folder);
    void SelectForUpgrade();
    void SelectForDowngrade();
    void ShowPanel();
    void Refuse(const std::wstring& message);
    bool Accepts(const std::function<void()>& check);
    void ForgetSelection();
    // The job the window's state asks for, and that job run.
    apply::Request JobRequest() const;
    apply::Outcome RunJob(const apply::JobKind& kind, apply::Request request, apply::HistoryLine& history);
    // The same job in a child of the utility with the rights it needs (job_in_child.cpp).
    apply::Outcome RunJobInChild(const apply::JobKind& kind, const apply::Request& request, apply::HistoryLine& history);
    // The interrupted job on program repaired so, and the user told.
    void RepairInChild(const std::wstring& program);
    void Tell(const apply::Outcome& outcome);
    void AdvanceToProgramFile();
    std::wstring ProgramFolderToOpen();
    bool ProgramFilesExists();
    std::wstring FailureReport(int step, const std::wstring& why) const;
};
