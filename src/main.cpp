#include <windows.h>
#include <shellapi.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "command_line/command_line.h"
#include "platform/os/console.h"
#include "platform/os/failure.h"
#include "platform/os/process.h"
#include "platform/os/text.h"
#include "platform/ui/message_box.h"
#include "window/frmUpgrade.h"

namespace {

// What no handler caught ends with its own code, never one that means success. Unattended, no
// box may wait for a user who is not there.
int Unexpected(bool unattended, const std::wstring& what) {
    if (!unattended) {
        try {
            platform::ShowMessage(platform::InternalErrorText(what));
        } catch (...) {
        }
    }
    return command_line::kInternalError;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    bool unattended = false;
    try {
        platform::ProcessSetup process;
        int count = 0;
        std::unique_ptr<LPWSTR, decltype(&LocalFree)> words(CommandLineToArgvW(GetCommandLineW(), &count), LocalFree);
        // With words after its name the utility runs unattended; without, it is the window.
        if (words && count > 1) {
            unattended = true;
            const std::vector<std::wstring> args(words.get() + 1, words.get() + count);
            const platform::ConsoleOutput console;
            return command_line::Run(
                args, [&](const std::wstring& line) { console.Out(line); },
                [&](const std::wstring& line) { console.Error(line); });
        }
        frmUpgrade form;
        form.Load();
        return platform::RunMessageLoop(form);
    } catch (const std::exception& error) {
        return Unexpected(unattended, platform::FromUtf8(error.what()));
    } catch (...) {
        return Unexpected(unattended, L"an unknown error");
    }
}
