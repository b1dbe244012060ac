// Rights for one job: a child of this program started with administrator rights through the
// shell's "runas" (the system's own prompt, in front of the window that asks), and whether this
// process runs with no more rights than its account.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/os/seam.h"

struct HWND__;

namespace platform {

// A started child: its process, to wait for and to read the code of.
class Child {
public:
    Child() = default;
    Child(void* process, unsigned long id);
    Child(Child&&) noexcept;
    Child& operator=(Child&&) noexcept;
    ~Child();

    unsigned long Id() const { return id_; }
    void* Process() const { return process_; }
    // Waits for it to end (keeping a window's thread painted); its exit code.
    unsigned long Wait() const;

private:
    void* process_ = nullptr;
    unsigned long id_ = 0;
};

// program with parameters, elevated, in the system folder, owned by owner. Fails with
// ERROR_CANCELLED when the user declines the prompt.
Child StartElevated(HWND__* owner, const std::wstring& program, const std::wstring& parameters);
// The same of this program itself.
Child StartElevated(HWND__* owner, const std::wstring& parameters);
// Tests answer the prompt here.
Seam<Child(HWND__*, const std::wstring&)>& StartElevatedSeam();

// Whether this process has no more rights than its account: not elevated on Windows, and any
// process under Wine, where every program of an account has the account's rights (though every
// token there reads as elevated).
bool HasOnlyTheAccountsRights();
// Tests choose the answer here.
Seam<bool()>& AccountsRightsSeam();

// path as a process with administrator rights sees it: on a mapped network drive, which such a
// process may not see on Windows, its share's path; elsewhere as it is. Nothing when the system
// gives no share's path for a network drive.
std::optional<std::wstring> AsSeenElevated(const std::wstring& path);

// args as one command line that CommandLineToArgvW splits back into them.
std::wstring QuotedArguments(const std::vector<std::wstring>& args);

// The process that started this one; 0 when it cannot be told.
unsigned long ParentProcessId();

}  // namespace platform
