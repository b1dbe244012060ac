/*
 * Starts the real window over a set of replaced shell folders and acts on its file list for the
 * tests. Start has to run before ClickFile, which reaches the list through form.
 */
#include "support/form_fixture.h"

#include <cstdlib>

#include "platform/os/shell.h"
#include "platform/os/text.h"
#include "support/user.h"
#include "window/resource_ids.h"

namespace testing_support {

void FormTest::Start(const std::wstring& documentsFolder) {
    // The earlier window and lookups go first: replacements are undone in the order made.
    form.reset();
    folders.reset();
    // A copy, so the test's own entries stay as it set them; where a key is in both, the folders
    // put in below win.
    std::map<int, std::wstring> shown = moreFolders;
    shown[platform::kDocumentsFolder] = documentsFolder;
    shown[platform::kDesktopFolder] = L"C:\\users\\Public\\Desktop";
    shown[platform::kCommonDesktopFolder] = L"C:\\users\\Public\\Desktop";
    shown[platform::kLocalAppDataFolder] = WithoutSlash(appData.Path());
    shown[platform::kProgramFilesFolder] = WithoutSlash(programFiles.Path());
    folders = std::make_unique<ShellFolders>(shown);
    form = std::make_unique<frmUpgrade>();
    form->Load();
}

bool FormTest::ClickFile(const std::wstring& name) {
    const int index = IndexOf(form->FileList1.Items(), name);
    if (index < 0) return false;
    ClickListItem(form->Child(ID_FILELIST1), index);
    return true;
}

std::wstring RemovableDriveFolder() {
    const char* drives = std::getenv("BREVLO_TEST_DRIVES");
    // A variable of "/tmp/d" gives "Z:\tmp\d\removable\"; an unset one counts as empty and leaves
    // "Z:\removable\".
    std::wstring path = L"Z:" + platform::FromUtf8(drives ? drives : "") + L"/removable/";
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

}  // namespace testing_support
