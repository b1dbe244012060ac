#include "platform/program_lock.h"

#include <windows.h>

#include <cwchar>

#include "platform/failure.h"
#include "platform/handles.h"
#include "platform/paths.h"

namespace platform {

struct ProgramLock::State {
    FileHandle mutex;
    bool held = false;
};

std::wstring ProgramKey(const std::wstring& program) {
    std::wstring path = FullPath(program);
    CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
    unsigned long long hash = 14695981039346656037ull;  // FNV-1a: the key only has to be the same
    for (wchar_t c : path) hash = (hash ^ static_cast<unsigned>(c)) * 1099511628211ull;
    wchar_t key[32];
    std::swprintf(key, 32, L"%016llx", hash);
    return key;
}

ProgramLock::ProgramLock(const std::wstring& program) : state_(std::make_unique<State>()) {
    // A named mutex: released by the system when its holder dies, which a lock file is not.
    const std::wstring name = L"Local\\BrevloUpgradeManager-" + ProgramKey(program);
    state_->mutex.reset(CreateMutexW(nullptr, FALSE, name.c_str()));
    if (!state_->mutex) ThrowLastError(L"Create lock", name);
}

ProgramLock::~ProgramLock() {
    if (state_->held) ReleaseMutex(state_->mutex.get());
}

bool ProgramLock::Acquire(unsigned long milliseconds) {
    const DWORD waited = WaitForSingleObject(state_->mutex.get(), milliseconds);
    // Abandoned: the other instance died mid-job; the lock is ours, and its journal tells the rest.
    state_->held = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    if (waited == WAIT_FAILED) ThrowLastError(L"Wait for the lock of a program");
    return state_->held;
}

}  // namespace platform
