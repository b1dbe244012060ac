#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "command_line/command_line.h"
#include "platform/console.h"
#include "platform/process.h"
#include "window/frmUpgrade.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    platform::ProcessSetup process;
    int count = 0;
    std::unique_ptr<LPWSTR, decltype(&LocalFree)> words(CommandLineToArgvW(GetCommandLineW(), &count), LocalFree);
    // With words after its name the utility runs unattended; without, it is the window.
    if (words && count > 1) {
        const std::vector<std::wstring> args(words.get() + 1, words.get() + count);
        const platform::ConsoleOutput console;
        return command_line::Run(
            args, [&](const std::wstring& line) { console.Out(line); },
            [&](const std::wstring& line) { console.Error(line); });
    }
    frmUpgrade form;
    form.Load();
    return platform::RunMessageLoop(form);
}
