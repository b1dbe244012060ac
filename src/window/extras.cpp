#include "window/extras.h"

#include "platform/os/on_failure.h"
#include "platform/os/shell.h"
#include "platform/os/text.h"
#include "platform/ui/message_box.h"
#include "version.h"
#include "window/frmUpgrade.h"

using namespace platform;

std::wstring VersionMessage(const std::wstring& title, const Version& version) {
    return Lines({title, L"Version " + std::to_wstring(version.major) + L"." + std::to_wstring(version.minor) + L"." +
                             std::to_wstring(version.revision)});
}

std::wstring ShortcutTarget(const std::wstring& applicationFolder) {
    return applicationFolder + L"\\" BREVLO_EXE_NAME;
}

void frmUpgrade::mnuOptShortcut_Click() {
    const std::wstring name = L"" BREVLO_TITLE;
    const std::wstring target = ShortcutTarget(ApplicationFolder());
    int written = 0;
    std::wstring firstFailure;
    for (const std::wstring& folder :
         {std::wstring(L"..\\..\\Desktop"), state.strDesktopFolder, state.strCommonDesktopFolder, std::wstring()}) {
        WithRecovery(
            [&] {
                fCreateShellLink(folder, name, target, L"");
                ++written;
            },
            [&](const Failure& failure) {
                if (firstFailure.empty()) firstFailure = failure.Description();
            });
    }
    // Success is said only when a shortcut was written.
    ShowMessage(written ? L"A Shortcut has been successfully created."
                        : Lines({L"No shortcut could be created.", firstFailure}));
}

void frmUpgrade::mnuHelpContents_Click() {
    const std::wstring help = state.strAppFolder + L"Help.txt";
    WithRecovery([&] { ShellLaunch(Handle(), L"open", help); },
                 [&](const Failure& failure) {
                     ShowMessage(Lines({L"The help file " + help + L" could not be opened.", failure.Description()}));
                 });
}

void frmUpgrade::mnuHelpVersion_Click() { ShowMessage(VersionMessage(ApplicationTitle(), ApplicationVersion())); }
