// Opening big folders in the lists, against a bare FindFirstFileW/FindNextFileW pass over them.
//   bench_listing DATA_FOLDER
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "measure.h"
#include "platform/list_box.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "window/frmUpgrade.h"
#include "window/resource_ids.h"

namespace {

struct Case {
    const char* name;
    const wchar_t* folder;
};

const int kRuns = 11;

const Case kCases[] = {
    {"listing 5,000 files", L"files-5000"},
    {"listing 50,000 files", L"files-50000"},
    {"listing 200,000 files", L"files-200000"},
    {"listing 5,000 subfolders", L"folders-5000"},
};

int BarePass(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(bench::Child(folder, L"*").c_str(), &found);
    int count = 0;
    if (find == INVALID_HANDLE_VALUE) return 0;
    do ++count;
    while (FindNextFileW(find, &found));
    FindClose(find);
    return count;
}

// The names of a folder as a bare list box would take them: read and put in order, untimed.
std::vector<std::wstring> NamesIn(const std::wstring& folder) {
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

// What the platform alone takes to show that many names: a list box of the same size and style,
// with no program around it, filled the way the utility fills its lists and painted, from empty
// as in the measured case.
double BareListBox(HWND like, const std::vector<std::wstring>& names) {
    RECT bounds;
    GetWindowRect(like, &bounds);
    MapWindowPoints(nullptr, GetParent(like), reinterpret_cast<POINT*>(&bounds), 2);
    HWND list = CreateWindowExW(GetWindowLongW(like, GWL_EXSTYLE), L"LISTBOX", L"",
                                (GetWindowLongW(like, GWL_STYLE) & ~WS_TABSTOP) | WS_VISIBLE, bounds.left, bounds.top,
                                bounds.right - bounds.left, bounds.bottom - bounds.top, GetParent(like), nullptr,
                                nullptr, nullptr);
    SendMessageW(list, WM_SETFONT, SendMessageW(like, WM_GETFONT, 0, 0), 0);
    const bench::Pair times = bench::Alternate(
        kRuns, [] {},
        [&] {
            SendMessageW(list, LB_RESETCONTENT, 0, 0);
            UpdateWindow(list);
        },
        [&] {
            platform::FillListBox(list, names, -1);
            UpdateWindow(list);
        });
    DestroyWindow(list);
    return times.utility;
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
        const bench::Pair times = bench::Alternate(
            kRuns, [&] { BarePass(folder); }, [&] { form.Dir1.SetPath(root); },
            [&] {
                // A double-click on the folder, as the list reports it, until both lists are painted.
                SendMessageW(folders, LB_SETCURSEL, ItemIndex(form, folder), 0);
                SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(ID_DIR1, LBN_DBLCLK),
                             reinterpret_cast<LPARAM>(folders));
                RedrawWindow(form.Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
            });
        if (form.Dir1.Path() != folder) {
            std::fprintf(stderr, "%s: the folder did not open\n", c.name);
            return 1;
        }
        met = bench::Report(c.name, "s", times.utility, times.floor, 1.5) && met;
        const double platform = BareListBox(form.Child(ID_FILELIST1), NamesIn(folder));
        std::printf("%s: a bare list box alone takes %.3f s to fill and paint these names (%.2f of the floor)\n", c.name,
                    platform, platform / times.floor);
    }
    return met ? 0 : 1;
}
