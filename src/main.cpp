#include <windows.h>

#include <exception>
#include <string>
#include <vector>

#include "command_line/command_line.h"
#include "platform/os/console.h"
#include "platform/os/failure.h"
#include "platform/os/process.h"
#include "platform/os/shell.h"
#include "platform/os/system_library.h"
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

// The program imports only DLLs that Windows always takes from its own folder, whatever lies beside
// the utility: its known DLLs, and the common controls, which the manifest takes from the side-by-side
// store. Imported statically:
//   KERNEL32.dll USER32.dll GDI32.dll ole32.dll msvcrt.dll COMCTL32.dll
// Every other DLL is loaded from the system folder (platform/os/system_library.h).
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    platform::LoadDllsFromTheSystemOnly();
    bool unattended = false;
    try {
        platform::ProcessSetup process;
        const std::vector<std::wstring> args = platform::CommandLineWords();
        // With words after its name the utility runs unattended; without, it is the window.
        if (!args.empty()) {
            unattended = true;
            const platform::ConsoleOutput console;
            platform::EndOnCrash([&](const std::wstring& line) { console.Out(line); }, command_line::kInternalError);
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
