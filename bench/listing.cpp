// Opening big folders in the lists, against a bare FindFirstFileW/FindNextFileW pass over them.
//   bench_listing DATA_FOLDER
#include <windows.h>

#include <cstdio>
#include <string>

#include "measure.h"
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
        const double floor = bench::Median(5, [] {}, [&] { BarePass(folder); });
        const double utility = bench::Median(
            5, [&] { form.Dir1.SetPath(root); },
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
        met = bench::Report(c.name, "s", utility, floor, 1.5) && met;
    }
    return met ? 0 : 1;
}
