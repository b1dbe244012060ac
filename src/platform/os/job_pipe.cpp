/*
 * Carries lines of text one way, from a child process to the process that started it, over a named
 * pipe. The listening end makes the pipe under a random name in its constructor; the child opens
 * that name and sends lines, which Hear reassembles from raw bytes and hands to a callback. Both
 * ends compare process ids before any line passes. Hear's waits also watch the child's process
 * handle, so a child that dies without connecting or writing cannot leave it blocked.
 */
#include "platform/os/job_pipe.h"

#include <windows.h>
#include <bcrypt.h>

#include <cwchar>

#include "platform/os/elevation.h"
#include "platform/os/failure.h"
#include "platform/os/handles.h"
#include "platform/os/system_library.h"

namespace platform {
namespace {

// Sixteen random bytes become 32 hex digits after the prefix; byte 10, for one, gives "0a".
std::wstring RandomName() {
    unsigned char bytes[16];
    static const SystemLibrary bcrypt(L"bcrypt.dll");
    const auto random = bcrypt.Find<decltype(BCryptGenRandom)>("BCryptGenRandom");
    if (!BCRYPT_SUCCESS(random(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        ThrowError(ERROR_GEN_FAILURE, L"Make a pipe's name");
    std::wstring name = L"\\\\.\\pipe\\brevlo-";
    for (const unsigned char byte : bytes) {
        wchar_t two[3];
        std::swprintf(two, 3, L"%02x", byte);
        name += two;
    }
    return name;
}

// Waits for an overlapped call on pipe, or the end of child; false when the child ended first.
bool Await(HANDLE pipe, OVERLAPPED& overlapped, HANDLE child, DWORD& bytes) {
    const HANDLE both[] = {overlapped.hEvent, child};
    // With both handles signalled the lower index is reported, so a finished call wins over the
    // child's end and its bytes are kept.
    if (WaitForMultipleObjects(2, both, FALSE, INFINITE) != WAIT_OBJECT_0) {
        CancelIoEx(pipe, &overlapped);
        // Cancelling only asks: this waits until the system has let go of overlapped and the read
        // buffer, which live on the caller's stack.
        GetOverlappedResult(pipe, &overlapped, &bytes, TRUE);
        return false;
    }
    return GetOverlappedResult(pipe, &overlapped, &bytes, FALSE) != 0;
}

// Owned as the handles of handles.h are, kept where the header needs no system header.
std::shared_ptr<void> Owned(HANDLE handle) {
    // CreateNamedPipeW and CreateFileW fail with INVALID_HANDLE_VALUE, not null; mapping it to
    // null lets callers test the pointer.
    return handle == INVALID_HANDLE_VALUE ? nullptr : std::shared_ptr<void>(handle, CloseHandle);
}

}  // namespace

JobPipe::JobPipe() : name_(RandomName()) {
    // The first-instance flag makes this fail when a pipe of that name already exists, rather than
    // join it.
    pipe_ = Owned(CreateNamedPipeW(name_.c_str(),
                                   PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
                                   PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
                                   1 << 16, 0, nullptr));
    if (!pipe_) ThrowLastError(L"Make the pipe", name_);
}

void JobPipe::Hear(void* childProcess, unsigned long childId, const std::function<void(const std::string&)>& said) {
    const WaitableHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) ThrowLastError(L"Create an event");
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.get();
    DWORD bytes = 0;
    // ERROR_PIPE_CONNECTED means the child connected before this call, so there is nothing to wait
    // for.
    if (!ConnectNamedPipe(pipe_.get(), &overlapped)) {
        const DWORD error = GetLastError();
        if (error == ERROR_IO_PENDING) {
            if (!Await(pipe_.get(), overlapped, childProcess, bytes)) return;
        } else if (error != ERROR_PIPE_CONNECTED) {
            ThrowError(error, L"Wait on the pipe", name_);
        }
    }
    ULONG client = 0;
    if (!GetNamedPipeClientProcessId(pipe_.get(), &client) || client != childId) {
        DisconnectNamedPipe(pipe_.get());
        ThrowError(ERROR_ACCESS_DENIED, L"Hear the job on the pipe", name_);
    }
    std::string pending;
    char buffer[4096];
    for (;;) {
        ResetEvent(event.get());
        bytes = 0;
        // A read that completes at once also goes on to Await, which fetches its byte count.
        if (!ReadFile(pipe_.get(), buffer, sizeof buffer, nullptr, &overlapped)) {
            const DWORD error = GetLastError();
            if (error == ERROR_BROKEN_PIPE) break;
            if (error != ERROR_IO_PENDING) ThrowError(error, L"Read the pipe", name_);
        }
        // Its lines come before its end: a read completes with what is in the pipe first.
        if (!Await(pipe_.get(), overlapped, childProcess, bytes) || bytes == 0) break;
        pending.append(buffer, bytes);
        // A read may end mid-line: "a\nb" passes on "a" and keeps "b" until its newline comes.
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            said(pending.substr(0, end));
    }
}

JobPipeClient::JobPipeClient(const std::wstring& name) {
    // Identification level lets the server see who the client is, but not act as it.
    pipe_ = Owned(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
    if (!pipe_) ThrowLastError(L"Open the pipe", name);
    ULONG server = 0;
    if (!GetNamedPipeServerProcessId(pipe_.get(), &server) || server == 0 || server != ParentProcessId())
        ThrowError(ERROR_ACCESS_DENIED, L"Open the pipe", name);
}

void JobPipeClient::Say(const std::string& line) const {
    // Hear splits on this newline, so a line containing one arrives as two.
    const std::string text = line + "\n";
    DWORD written = 0;
    if (!WriteFile(pipe_.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size())
        ThrowLastError(L"Write the pipe");
}

}  // namespace platform
