// Opening big folders in the lists, against what the platform takes to do the same: a bare
// FindFirstFileW/FindNextFileW pass that gathers and orders the names, and a bare list box of the
// same style and size filled with them and painted.
//   bench_listing DATA_FOLDER
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bare.h"
#include "measure.h"
#include "platform/os/process.h"
#include "platform/os/shell.h"
#include "platform/ui/list_box.h"
#include "platform/ui/message_box.h"
#include "window/frmUpgrade.h"
#include "window/resource_ids.h"

namespace {

struct Case {
    const char* name;
    const wchar_t* folder;
    int list;  // the utility's list that shows these names
};

const int kRuns = 15;

const Case kCases[] = {
    {"listing 5,000 files", L"files-5000", ID_FILELIST1},
    {"listing 50,000 files", L"files-50000", ID_FILELIST1},
    {"listing 200,000 files", L"files-200000", ID_FILELIST1},
    {"listing 5,000 subfolders", L"folders-5000", ID_DIR1},
};

std::vector<std::wstring> BarePass(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(bench::Child(folder, L"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do names.push_back(found.cFileName);
    while (FindNextFileW(find, &found));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

// A list box like the utility's, in a window of its own beside the utility's, so that neither
// covers the other's paint.
HWND BareListBoxLike(HWND like, HINSTANCE instance) {
    HWND window = bare::OpenWindow(instance, L"BrevloBareList");
    RECT bounds;
    GetWindowRect(GetParent(like), &bounds);
    SetWindowPos(window, nullptr, bounds.right + 10, bounds.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    GetWindowRect(like, &bounds);
    MapWindowPoints(nullptr, GetParent(like), reinterpret_cast<POINT*>(&bounds), 2);
    // A list clears WS_VSCROLL while its scroll bar is hidden; it was made with it.
    HWND list = CreateWindowExW(GetWindowLongW(like, GWL_EXSTYLE), L"LISTBOX", L"",
                                (GetWindowLongW(like, GWL_STYLE) & ~WS_TABSTOP) | WS_VISIBLE | WS_VSCROLL, bounds.left,
                                bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, window, nullptr, instance,
                                nullptr);
    SendMessageW(list, WM_SETFONT, SendMessageW(like, WM_GETFONT, 0, 0), 0);
    UpdateWindow(window);
    return list;
}

int ItemIndex(frmUpgrade& form, const std::wstring& path) {
    const auto& paths = form.Dir1.ItemPaths();
    for (size_t i = 0; i < paths.size(); ++i)
        if (paths[i] == path) return static_cast<int>(i);
    return -1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_listing DATA_FOLDER\n");
        return 2;
    }
    // scripts/bench makes the folders.
    const std::wstring root = argv[1];

    platform::ProcessSetup process;
    auto quiet = platform::MessageBoxSeam().Replace([](const std::wstring&) {});
    auto documents = platform::SpecialFolderSeam().Replace([&](int) { return root; });
    frmUpgrade form;
    form.Load();
    HWND folders = form.Child(ID_DIR1);

    bool met = true;
    for (const Case& c : kCases) {
        const std::wstring folder = bench::Child(root, c.folder);
        HWND bareList = BareListBoxLike(form.Child(c.list), GetModuleHandleW(nullptr));
        std::vector<double> passes, boxes;
        const bench::Pair times = bench::Alternate(
            kRuns,
            [&] {
                const double start = bench::Seconds();
                const std::vector<std::wstring> names = BarePass(folder);
                const double passed = bench::Seconds();
                platform::FillListBox(bareList, names, -1);
                UpdateWindow(bareList);
                passes.push_back(passed - start);
                boxes.push_back(bench::Seconds() - passed);
            },
            [&] {
                // Both sides start from the lists as they were before the folder opened.
                SendMessageW(bareList, LB_RESETCONTENT, 0, 0);
                UpdateWindow(bareList);
                form.Dir1.SetPath(root);
                RedrawWindow(form.Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
            },
            [&] {
                // A double-click on the folder, as the list reports it, until both lists are painted.
                SendMessageW(folders, LB_SETCURSEL, ItemIndex(form, folder), 0);
                SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(ID_DIR1, LBN_DBLCLK),
                             reinterpret_cast<LPARAM>(folders));
                RedrawWindow(form.Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
            },
            true);
        passes.erase(passes.begin());  // the untimed first turn's
        boxes.erase(boxes.begin());
        DestroyWindow(GetParent(bareList));
        if (form.Dir1.Path() != folder) {
            std::fprintf(stderr, "%s: the folder did not open\n", c.name);
            return 1;
        }
        std::printf("%s: of the floor, the pass takes %.3f s and the list box %.3f s\n", c.name,
                    bench::MedianOf(passes), bench::MedianOf(boxes));
        met = bench::Report(c.name, "s", times.utility, times.floor, 1.25) && met;
    }
    return met ? 0 : 1;
}
