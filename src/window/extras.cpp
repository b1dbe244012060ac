/*
 * Menu handlers for the shortcut, the help file and the version, with the texts they show. Each
 * ends by telling the user the outcome in a message box, except that a help file that opens says
 * nothing. Failures of the shell calls are caught in the handlers and become part of those
 * messages.
 */
#include "window/extras.h"

#include "platform/os/links.h"
#include "platform/os/on_failure.h"
#include "platform/os/shell.h"
#include "platform/ui/shell_launch.h"
#include "platform/os/text.h"
#include "platform/ui/message_box.h"
#include "version.h"
#include "window/frmUpgrade.h"

using namespace platform;

// Numbers are not padded: 2, 0 and 13 give "Version 2.0.13".
std::wstring VersionMessage(const std::wstring& title, const Version& version) {
    return Lines({title, L"Version " + std::to_wstring(version.major) + L"." + std::to_wstring(version.minor) + L"." +
                             std::to_wstring(version.revision)});
}

std::wstring ShortcutTarget(const std::wstring& applicationFolder) {
    return applicationFolder + L"\\" BREVLO_EXE_NAME;
}

void frmUpgrade::mnuOptShortcut_Click() {
    const std::wstring name = L"" BREVLO_TITLE;
    // ShortcutTarget puts in a backslash itself, so it gets ApplicationFolder() and not
    // state.strAppFolder, which already ends in one.
    const std::wstring target = ShortcutTarget(ApplicationFolder());
    int written = 0;
    std::wstring firstFailure;
    std::vector<std::wstring> throughLinks;  // a shortcut is never written through a link
    for (const std::wstring& folder :
         {std::wstring(L"..\\..\\Desktop"), state.strDesktopFolder, state.strCommonDesktopFolder, std::wstring()}) {
        // Each folder has its own recovery, so a failure in one does not keep the others from
        // being tried.
        WithRecovery(
            [&] {
                fCreateShellLink(folder, name, target, L"");
                // Reached only when the link call did not throw, so this counts successes.
                ++written;
            },
            [&](const Failure& failure) {
                // Only the first failure is kept for the message shown when nothing was written;
                // later ones are dropped unless a link caused them.
                if (firstFailure.empty()) firstFailure = failure.Description();
                if (dynamic_cast<const LinkFound*>(&failure)) throughLinks.push_back(failure.Description());
            });
    }
    // Success is said only when a shortcut was written, and one not made through a link is named.
    if (!written) {
        ShowMessage(Lines({L"No shortcut could be created.", firstFailure}));
        return;
    }
    // With two shortcuts written and one folder refused as a link, the box has three lines:
    // success, the heading and that failure. Failures of other kinds go unmentioned once one
    // shortcut exists.
    std::vector<std::wstring> lines{L"A Shortcut has been successfully created."};
    if (!throughLinks.empty()) lines.push_back(L"No shortcut was made through a link:");
    lines.insert(lines.end(), throughLinks.begin(), throughLinks.end());
    ShowMessage(Lines(lines));
}

void frmUpgrade::mnuHelpContents_Click() {
    const std::wstring help = state.strAppFolder + L"Help.txt";
    // ShellLaunch throws instead of letting the shell show its own error, so the user hears of a
    // missing file or program only from here.
    WithRecovery([&] { ShellLaunch(Handle(), L"open", help); },
                 [&](const Failure& failure) {
                     ShowMessage(Lines({L"The help file " + help + L" could not be opened.", failure.Description()}));
                 });
}

void frmUpgrade::mnuHelpVersion_Click() { ShowMessage(VersionMessage(ApplicationTitle(), ApplicationVersion())); }
