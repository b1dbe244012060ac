// Owners for Win32 handles of the system (files, waits, searches, COM objects): each closes with
// its own closer, once. Those of windows are the window toolkit's (platform/ui/window_handles.h).
#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace platform {

struct FindCloser {
    void operator()(HANDLE handle) const { FindClose(handle); }
};
using FindHandle = std::unique_ptr<void, FindCloser>;

// Files (and pipes) apart from what a thread waits on: neither owner takes the other's handle.
struct FileCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using FileHandle = std::unique_ptr<void, FileCloser>;
// CreateFileW answers INVALID_HANDLE_VALUE, not null, when it fails: the owner holds null then.
inline FileHandle OwnFile(HANDLE file) { return FileHandle(file == INVALID_HANDLE_VALUE ? nullptr : file); }

// Events, semaphores, mutexes, processes: what one waits for.
struct WaitableCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using WaitableHandle = std::unique_ptr<void, WaitableCloser>;

template <class Interface>
struct ComReleaser {
    void operator()(Interface* object) const { object->Release(); }
};
template <class Interface>
using ComPtr = std::unique_ptr<Interface, ComReleaser<Interface>>;

}  // namespace platform
