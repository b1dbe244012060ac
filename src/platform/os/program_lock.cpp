#include "platform/os/program_lock.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "platform/os/application.h"
#include "platform/os/failure.h"
#include "platform/os/files.h"
#include "platform/os/handles.h"
#include "platform/os/text.h"

namespace platform {

struct ProgramLock::State {
    FileHandle mutex;
    bool held = false;
};

ProgramLock::ProgramLock(const std::wstring& folder, const std::wstring& programFile)
    : state_(std::make_unique<State>()) {
    const FileIdentity id = IdentityOf(folder);
    wchar_t identity[64];
    std::swprintf(identity, 64, L"%08lx-%016llx-", id.volume, id.index);
    // The application's title, spaces aside, keeps its locks apart from any other's.
    std::wstring owner = ApplicationTitle();
    owner.erase(std::remove(owner.begin(), owner.end(), L' '), owner.end());
    const std::wstring name = owner + L"-" + identity + ShortKey(programFile);
    // A named mutex: released by the system when its holder dies, which a lock file is not. In
    // the global namespace, where the process may make one, so that a service's job or another
    // signed-in user's meets it too.
    for (const wchar_t* space : {L"Global\\", L"Local\\"}) {
        state_->mutex.reset(CreateMutexW(nullptr, FALSE, (space + name).c_str()));
        if (state_->mutex) return;
    }
    ThrowLastError(L"Create lock", name);
}

ProgramLock::~ProgramLock() {
    if (state_ && state_->held) ReleaseMutex(state_->mutex.get());
}

ProgramLock::ProgramLock(ProgramLock&&) noexcept = default;

bool ProgramLock::Acquire(unsigned long milliseconds) {
    if (state_->held) return true;
    const DWORD waited = WaitForSingleObject(state_->mutex.get(), milliseconds);
    // Abandoned: the other instance died mid-job; the lock is ours, and its journal tells the rest.
    state_->held = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    if (waited == WAIT_FAILED) ThrowLastError(L"Wait for the lock of a program");
    return state_->held;
}

}  // namespace platform
