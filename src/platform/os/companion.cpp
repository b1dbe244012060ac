#include "platform/os/companion.h"

#include <windows.h>

#include <string>
#include <utility>

#include "platform/os/application.h"
#include "platform/os/failure.h"
#include "platform/os/handles.h"
#include "platform/os/paths.h"
#include "platform/os/text.h"

namespace platform {
namespace {

// The command line after the program's own name, as the C runtime finds that name: to the
// closing quote when it begins with one, else to the first blank.
std::wstring WordsAfterName(const std::wstring& line) {
    size_t at = 0;
    if (!line.empty() && line[0] == L'"') {
        at = line.find(L'"', 1);
        at = at == std::wstring::npos ? line.size() : at + 1;
    } else {
        at = line.find_first_of(L" \t");
        if (at == std::wstring::npos) at = line.size();
    }
    return line.substr(at);
}

bool OnlyBlanks(const std::wstring& text) { return text.find_first_not_of(L" \t") == std::wstring::npos; }

struct Pipe {
    FileHandle read, write;  // the write end for the child alone
};

Pipe MakePipe() {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &inherited, 1 << 16)) ThrowLastError(L"CreatePipe");
    Pipe pipe{FileHandle(read), FileHandle(write)};
    if (!SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0)) ThrowLastError(L"SetHandleInformation");
    return pipe;
}

void Write(HANDLE to, const std::string& bytes) {
    if (!to || to == INVALID_HANDLE_VALUE || bytes.empty()) return;
    DWORD mode = 0, written = 0;
    if (GetConsoleMode(to, &mode)) {
        const std::wstring text = FromUtf8(bytes);
        WriteConsoleW(to, text.c_str(), static_cast<DWORD>(text.size()), &written, nullptr);
    } else {
        WriteFile(to, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
}

// What a child writes to a pipe, passed on. The child writes UTF-8; a console is given whole lines
// as text, so that no character is cut in two.
class Passing {
public:
    Passing(HANDLE from, HANDLE to) : from_(from), to_(to) {}

    // Passes on what the pipe holds now, without waiting for more.
    void Available() {
        char block[4096];
        DWORD available = 0, read = 0;
        while (PeekNamedPipe(from_, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
               ReadFile(from_, block, available < sizeof block ? available : sizeof block, &read, nullptr) && read > 0) {
            pending_.append(block, read);
            const size_t end = pending_.rfind('\n');
            if (end == std::string::npos) continue;
            Write(to_, pending_.substr(0, end + 1));
            pending_.erase(0, end + 1);
        }
    }
    void Rest() {
        Available();
        Write(to_, pending_);
        pending_.clear();
    }

private:
    HANDLE from_, to_;
    std::string pending_;
};

// How often the pipes are looked at while the child runs.
const DWORD kPassEvery = 50;

}  // namespace

int RunBesideAndWait(const std::wstring& program) {
    const std::wstring path = Join(ApplicationFolder(), program);
    const std::wstring words = WordsAfterName(GetCommandLineW());
    std::wstring line = L"\"" + path + L"\"" + words;
    if (OnlyBlanks(words)) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (!CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
            ThrowLastError(L"CreateProcess", path);
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
        return 0;
    }
    // A Ctrl+C ends neither this process nor the job: a job cut short is repaired only later.
    SetConsoleCtrlHandler(nullptr, TRUE);
    Pipe out = MakePipe(), error = MakePipe();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out.write.get();
    startup.hStdError = error.write.get();
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started))
        ThrowLastError(L"CreateProcess", path);
    CloseHandle(started.hThread);
    const WaitableHandle process(started.hProcess);
    out.write.reset();
    error.write.reset();
    // Passed on until the child ends, not until the pipes close: a process the child starts may
    // keep its handles (under Wine, the desktop's explorer.exe does).
    Passing outPassing(out.read.get(), GetStdHandle(STD_OUTPUT_HANDLE));
    Passing errorPassing(error.read.get(), GetStdHandle(STD_ERROR_HANDLE));
    while (WaitForSingleObject(process.get(), kPassEvery) == WAIT_TIMEOUT) {
        errorPassing.Available();
        outPassing.Available();
    }
    errorPassing.Rest();
    outPassing.Rest();
    DWORD code = 0;
    if (!GetExitCodeProcess(process.get(), &code)) ThrowLastError(L"GetExitCodeProcess", path);
    return static_cast<int>(code);
}

}  // namespace platform
