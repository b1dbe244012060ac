#include "platform/os/console.h"

#include <windows.h>

#include "platform/os/text.h"

namespace platform {
namespace {

bool Usable(HANDLE handle) { return handle && handle != INVALID_HANDLE_VALUE; }

HANDLE Standard(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    if (Usable(handle)) return handle;
    // A program without a console of its own: the console of the one that started it, if any.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) return nullptr;
    handle = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    return Usable(handle) ? handle : nullptr;
}

void WriteLine(HANDLE handle, const std::wstring& line) {
    if (!handle) return;
    const std::wstring text = line + L"\r\n";
    DWORD mode = 0, written = 0;
    if (GetConsoleMode(handle, &mode)) {
        WriteConsoleW(handle, text.c_str(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    // A pipe or a file: UTF-8, which deployment tools read.
    const std::string bytes = ToUtf8(text);
    WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

ConsoleOutput::ConsoleOutput() : out_(Standard(STD_OUTPUT_HANDLE)), error_(Standard(STD_ERROR_HANDLE)) {}

void ConsoleOutput::Out(const std::wstring& line) const { WriteLine(out_, line); }

void ConsoleOutput::Error(const std::wstring& line) const { WriteLine(error_, line); }

}  // namespace platform
