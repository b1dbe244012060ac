#include "window/extras.h"

#include "platform/message_box.h"
#include "platform/recovery.h"
#include "platform/shell.h"
#include "platform/text.h"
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
    SkippingFailures([&] { fCreateShellLink(L"..\\..\\Desktop", name, target, L""); },
                     [&] { fCreateShellLink(state.strDesktopFolder, name, target, L""); },
                     [&] { fCreateShellLink(state.strCommonDesktopFolder, name, target, L""); },
                     [&] { fCreateShellLink(L"", name, target, L""); });
    ShowMessage(L"A Shortcut has been successfully created.");
}

void frmUpgrade::mnuHelpContents_Click() {
    SkippingFailures([&] { ShellLaunch(Handle(), L"open", state.strAppFolder + L"Help.txt"); });
}

void frmUpgrade::mnuHelpVersion_Click() { ShowMessage(VersionMessage(ApplicationTitle(), ApplicationVersion())); }
