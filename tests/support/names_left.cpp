/*
 * Lists or reads what a job left in a folder, without the locks nobody holds. ContentsLeft builds
 * on NamesLeft, which waits through WaitForNames for each lock to go or come free.
 */
#include "support/names_left.h"

#include <windows.h>

#include <algorithm>
#include <memory>

#include "apply/records/journal.h"
#include "platform/os/held_folder.h"
#include "platform/os/paths.h"

namespace testing_support {

bool WaitForNames(const std::wstring& folder, const std::function<bool()>& done, unsigned long timeout) {
    // The watch begins before done() is first asked, so a change between the question and the wait
    // still wakes it.
    const HANDLE changed = FindFirstChangeNotificationW(folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    if (changed == INVALID_HANDLE_VALUE) return done();
    const std::unique_ptr<void, decltype(&FindCloseChangeNotification)> closer(changed, FindCloseChangeNotification);
    while (!done()) {
        // The timeout starts afresh with each change, and done() is asked one last time when it
        // runs out.
        if (WaitForSingleObject(changed, timeout) != WAIT_OBJECT_0) return done();
        // Armed again before the next question, or a change during it would be missed.
        FindNextChangeNotification(changed);
    }
    return true;
}

std::vector<std::wstring> NamesLeft(const std::wstring& folder) {
    std::vector<std::wstring> names = ListNames(folder);
    const platform::HeldFolder held(folder);
    const auto leftOver = [&](const std::wstring& name) {
        return apply::IsLockName(name) && WaitForNames(folder, [&] {
                   return !platform::PathExists(folder + name) || static_cast<bool>(held.TryLock(name));
               });
    };
    names.erase(std::remove_if(names.begin(), names.end(), leftOver), names.end());
    return names;
}

Files ContentsLeft(const TempFolder& folder) {
    Files files;
    for (const std::wstring& name : NamesLeft(folder.Path())) files[name] = ReadContent(folder / name);
    return files;
}

}  // namespace testing_support
