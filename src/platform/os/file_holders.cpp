/*
 * Asks the Restart Manager which programs use one file. A session is started, the file is
 * registered with it and the list is fetched, in that order. When one of these calls answers with
 * an error the list comes back empty, so a caller cannot tell that from a file nobody holds.
 */
#include "platform/os/file_holders.h"

#include <windows.h>
#include <restartmanager.h>

#include "platform/os/failure.h"
#include "platform/os/system_library.h"

namespace platform {
namespace {

// A Restart Manager session, ended once it has answered.
class Session {
public:
    // end_ is looked up before the session starts, so a lookup that throws leaves no session open.
    explicit Session(const SystemLibrary& manager)
        : end_(manager.Find<decltype(RmEndSession)>("RmEndSession")) {
        WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
        started_ = manager.Find<decltype(RmStartSession)>("RmStartSession")(&handle_, 0, key) == ERROR_SUCCESS;
    }
    ~Session() {
        if (started_) end_(handle_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool Started() const { return started_; }
    DWORD Handle() const { return handle_; }

private:
    decltype(RmEndSession)* end_;
    DWORD handle_ = 0;
    bool started_ = false;
};

}  // namespace

std::vector<FileHolder> HoldersOf(const std::wstring& path) {
    std::vector<FileHolder> holders;
    try {
        const SystemLibrary manager(L"rstrtmgr.dll");
        // Declared after manager and so destroyed before it: the destructor calls through a
        // pointer found in that library.
        const Session session(manager);
        if (!session.Started()) return holders;
        LPCWSTR files[] = {path.c_str()};
        if (manager.Find<decltype(RmRegisterResources)>("RmRegisterResources")(session.Handle(), 1, files, 0, nullptr,
                                                                               0, nullptr) != ERROR_SUCCESS)
            return holders;
        const auto getList = manager.Find<decltype(RmGetList)>("RmGetList");
        std::vector<RM_PROCESS_INFO> found;
        UINT needed = 0, count = 0;
        DWORD reasons = 0;
        // The list may grow between the two calls: asked again until it fits.
        DWORD result = ERROR_MORE_DATA;
        // The first round offers no room. With three holders it answers ERROR_MORE_DATA and sets
        // needed to 3, and the second round offers three entries.
        while (result == ERROR_MORE_DATA) {
            found.resize(needed);
            count = needed;
            result = getList(session.Handle(), &needed, &count, found.data(), &reasons);
        }
        if (result != ERROR_SUCCESS) return holders;
        for (UINT i = 0; i < count && i < found.size(); ++i)
            holders.push_back({found[i].strAppName, found[i].Process.dwProcessId});
    } catch (const Failure&) {
        // No Restart Manager: the holders go unnamed.
    }
    return holders;
}

}  // namespace platform
