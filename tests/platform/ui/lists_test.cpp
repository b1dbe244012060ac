/*
 * Drives the folder, drive and file lists on a real window and checks what they show, which events
 * they raise and which error number a refused path gives. ListsForm records the events in order; a
 * test changes a list by code or simulated input, then compares its rows, its path and those
 * events. The lists are not wired together here, so picking a drive does not move the folder list.
 * The drive tests set the process's current directory before making the form, because the drive
 * list takes its first selection from it.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "platform/os/failure.h"
#include "platform/os/text.h"
#include "platform/ui/dir_list.h"
#include "platform/ui/drive_list.h"
#include "platform/ui/file_list.h"
#include "platform/ui/form.h"
#include "platform/ui/window_text.h"
#include "support/temp_folder.h"
#include "support/user.h"

using namespace platform;
using testing_support::IndexOf;
using testing_support::TempFolder;

namespace {

enum { kDrives = 101, kFolders, kFiles };

const FormSpec kSpec = {L"Lists", 6000, 5000, 0};
const ControlSpec kControls[] = {
    {kDrives, ControlKind::DriveList, nullptr, {100, 100, 2000, 315}, FontKind::Regular, 0, 0},
    {kFolders, ControlKind::DirList, nullptr, {100, 600, 2500, 3000}, FontKind::Regular, 0, 0},
    {kFiles, ControlKind::FileList, nullptr, {3000, 600, 2500, 3000}, FontKind::Regular, 0, 0},
};

// The three lists on a window of their own, every event they raise recorded.
class ListsForm : public Form {
public:
    // The base class creates the controls first; each list member then attaches to its control by
    // id.
    ListsForm() : Form(kSpec, kControls, 3), drives(*this, kDrives), folders(*this, kFolders), files(*this, kFiles) {
        Show();
    }
    DriveList drives;
    DirList folders;
    FileList files;
    std::vector<std::pair<int, Event>> events;

protected:
    // Setup calls are recorded too, so tests clear events before the step they examine.
    void OnEvent(int id, Event event) override { events.emplace_back(id, event); }
};

using Events = std::vector<std::pair<int, Event>>;

// Drops the last character whatever it is, so the folder must be written with its backslash, as
// Path and MakeFolder of TempFolder give it.
std::wstring NoSlash(const std::wstring& folder) { return folder.substr(0, folder.size() - 1); }

// Returns 0 when the action succeeds, so a test expecting an error number also fails if nothing
// was thrown. Exceptions other than Failure pass through.
unsigned long FailureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.Number();
    }
    return 0;
}

}  // namespace

TEST(DirList, PathHasNoTrailingBackslashButARootKeepsIt) {
    TempFolder temp;
    ListsForm form;
    form.folders.SetPath(temp.Path());
    EXPECT_EQ(form.folders.Path(), NoSlash(temp.Path()));
    // A root must keep its backslash, because "C:" alone means the current folder on that drive.
    form.folders.SetPath(L"C:\\");
    EXPECT_EQ(form.folders.Path(), L"C:\\");
}

TEST(DirList, ChangeFiresOnlyWhenThePathChanges) {
    TempFolder temp;
    ListsForm form;
    form.folders.SetPath(temp.Path());
    form.folders.SetPath(NoSlash(temp.Path()));
    // The second SetPath names the same folder without its backslash, so two calls give one event.
    EXPECT_EQ(form.events, (Events{{kFolders, Event::Change}}));
}

TEST(DirList, ShowsAncestorsThenSortedSubfoldersIndented) {
    TempFolder temp;
    const std::wstring open = temp.MakeFolder(L"Tools");
    temp.MakeFolder(L"Tools\\beta");
    temp.MakeFolder(L"Tools\\Alpha");
    temp.MakeFolder(L"Tools\\Ünïcode");
    // A file among the subfolders: if it were listed, the row positions counted from the end below
    // would no longer fit.
    temp.Write(L"Tools\\not a folder.exe");
    ListsForm form;
    form.folders.SetPath(open);

    const auto items = form.folders.Items();
    const auto& paths = form.folders.ItemPaths();
    ASSERT_EQ(items.size(), paths.size());
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(items.front(), L"C:\\");
    // The last four rows are the open folder and its three subfolders. For C:\\a\\Tools the rows
    // are C:\\, a, Tools, Alpha, beta and Ünïcode, so openAt is 6 - 4 = 2.
    const size_t openAt = items.size() - 4;
    EXPECT_EQ(paths[openAt], NoSlash(open));
    // Subfolders stand two spaces deeper than the open folder: if its name starts at column 4,
    // theirs start at column 6.
    const std::wstring subIndent(items[openAt].find_first_not_of(L' ') + 2, L' ');
    EXPECT_EQ(items[openAt + 1], subIndent + L"Alpha");
    EXPECT_EQ(items[openAt + 2], subIndent + L"beta");
    EXPECT_EQ(items[openAt + 3], subIndent + L"Ünïcode");
    EXPECT_EQ(paths[openAt + 3], open + L"Ünïcode");
    for (size_t i = 1; i <= openAt; ++i)  // each ancestor one step deeper than the one before
        EXPECT_GT(items[i].find_first_not_of(L' '), items[i - 1].find_first_not_of(L' '));
}

TEST(DirList, ABareDriveOpensTheFolderLastOpenedOnIt) {
    TempFolder temp;
    const std::wstring sub = temp.MakeFolder(L"sub");
    ListsForm form;
    form.folders.SetPath(sub);
    // Moving to another drive first makes the bare "C:" recall the folder rather than merely stay
    // in it.
    form.folders.SetPath(L"Z:\\");
    form.folders.SetPath(L"C:");
    EXPECT_EQ(form.folders.Path(), NoSlash(sub));

    // Gone since: the drive's root instead.
    form.folders.SetPath(L"Z:\\");
    testing_support::RemoveTree(sub);
    form.folders.SetPath(L"C:");
    EXPECT_EQ(form.folders.Path(), L"C:\\");
}

TEST(DirList, AMissingFolderOrAFileFailsAndChangesNothing) {
    TempFolder temp;
    temp.Write(L"file.exe");
    ListsForm form;
    form.folders.SetPath(temp.Path());
    const auto before = form.folders.Items();
    form.events.clear();

    // Each refusal has its own number: a missing name, a name that is a file, and a drive whose
    // folder cannot be found.
    EXPECT_EQ(FailureOf([&] { form.folders.SetPath(temp / L"missing"); }),
              static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FailureOf([&] { form.folders.SetPath(temp / L"file.exe"); }),
              static_cast<unsigned long>(ERROR_DIRECTORY));
    EXPECT_EQ(FailureOf([&] { form.folders.SetPath(L"Q:"); }), static_cast<unsigned long>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(form.folders.Path(), NoSlash(temp.Path()));
    EXPECT_EQ(form.folders.Items(), before);
    EXPECT_TRUE(form.events.empty());
}

TEST(DirList, DoubleClickOrEnterOpensAnItemAndAClickOnlyClicks) {
    TempFolder temp;
    temp.MakeFolder(L"first");
    temp.MakeFolder(L"second");
    ListsForm form;
    form.folders.SetPath(temp.Path());
    form.events.clear();
    HWND list = form.Child(kFolders);

    testing_support::ClickListItem(list, IndexOf(form.folders.Items(), L"first"));
    EXPECT_EQ(form.events, (Events{{kFolders, Event::Click}}));
    EXPECT_EQ(form.folders.Path(), NoSlash(temp.Path()));

    form.events.clear();
    testing_support::DoubleClickListItem(list, IndexOf(form.folders.Items(), L"first"));
    EXPECT_EQ(form.folders.Path(), temp / L"first");
    // Only the last event is compared, since a double click may raise click events before the
    // change.
    EXPECT_EQ(form.events.back(), std::make_pair(int(kFolders), Event::Change));

    // Enter on the parent, chosen with the keyboard.
    form.folders.SetPath(temp.Path());
    // LB_SETCURSEL moves the selection without notifying the parent, so the folder opens only
    // through the Enter key that follows.
    SendMessageW(list, LB_SETCURSEL, IndexOf(form.folders.Items(), L"second"), 0);
    SetFocus(list);
    testing_support::PressKey(form, VK_RETURN);
    EXPECT_EQ(form.folders.Path(), temp / L"second");
}

TEST(DirList, OpeningAFolderThatVanishedShowsWhatIsThereNow) {
    TempFolder temp;
    temp.MakeFolder(L"gone");
    temp.MakeFolder(L"stays");
    ListsForm form;
    form.folders.SetPath(temp.Path());
    // The row number is taken while the folder exists; the list is not read again before OpenItem,
    // so the row still names the removed folder.
    const int gone = IndexOf(form.folders.Items(), L"gone");
    testing_support::RemoveTree(temp / L"gone");
    form.events.clear();

    form.folders.OpenItem(gone);
    EXPECT_EQ(form.folders.Path(), NoSlash(temp.Path()));
    EXPECT_EQ(IndexOf(form.folders.Items(), L"gone"), -1);
    EXPECT_NE(IndexOf(form.folders.Items(), L"stays"), -1);
    EXPECT_TRUE(form.events.empty());
}

TEST(DriveList, ListsEveryDriveAndStartsOnTheCurrentOne) {
    SetCurrentDirectoryW(L"C:\\windows");
    ListsForm form;
    EXPECT_EQ(form.drives.Drive(), L"C:");
    const auto items = form.drives.Items();
    // Looking backwards from position 0 makes rfind a test for the start of the text, so a label
    // after the drive letter does not matter.
    auto listed = [&](const wchar_t* prefix) {
        for (const auto& item : items)
            if (item.rfind(prefix, 0) == 0) return true;
        return false;
    };
    EXPECT_TRUE(listed(L"c:"));
    EXPECT_TRUE(listed(L"z:"));
    EXPECT_TRUE(listed(L"q:")) << "a drive whose folder is missing is still listed";
    EXPECT_FALSE(listed(L"s:"));
}

TEST(DriveList, SelectingAnUnavailableDriveFailsAndKeepsTheSelection) {
    SetCurrentDirectoryW(L"C:\\windows");
    ListsForm form;
    EXPECT_EQ(FailureOf([&] { form.drives.SetDrive(L"Q:\\some folder\\"); }),
              static_cast<unsigned long>(ERROR_PATH_NOT_FOUND));
    // S: is not a listed drive, and a network share has no drive letter, so both count as invalid.
    // Q: above is listed but cannot be reached, which gives a different number.
    EXPECT_EQ(FailureOf([&] { form.drives.SetDrive(L"s:"); }), static_cast<unsigned long>(ERROR_INVALID_DRIVE));
    EXPECT_EQ(FailureOf([&] { form.drives.SetDrive(L"\\\\server\\share"); }),
              static_cast<unsigned long>(ERROR_INVALID_DRIVE));
    EXPECT_EQ(form.drives.Drive(), L"C:");
    EXPECT_TRUE(form.events.empty());
}

TEST(DriveList, ChangeFiresWhenCodeOrTheUserPicksAnotherDrive) {
    SetCurrentDirectoryW(L"C:\\windows");
    ListsForm form;
    // Only the drive part counts: C: is already selected, so another folder on it raises no event.
    form.drives.SetDrive(L"c:\\users");
    EXPECT_TRUE(form.events.empty());
    form.drives.SetDrive(L"z:\\tmp");
    EXPECT_EQ(form.drives.Drive(), L"Z:");
    EXPECT_EQ(form.events, (Events{{kDrives, Event::Change}}));

    form.events.clear();
    // Rows spell the drive in lower case, while Drive() answers in upper case.
    const auto items = form.drives.Items();
    int c = 0;
    while (items[c].rfind(L"c:", 0) != 0) ++c;
    testing_support::ChooseComboItem(form.Child(kDrives), c);
    EXPECT_EQ(form.drives.Drive(), L"C:");
    EXPECT_EQ(form.events, (Events{{kDrives, Event::Change}}));
}

// L: is the tests' drive with the volume label "BREVLO L".
bool TestDriveLabelled() {
    wchar_t label[MAX_PATH + 1] = L"";
    // The call fails when there is no drive L:, so the tests that need its label are skipped
    // rather than failed.
    return GetVolumeInformationW(L"L:\\", label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0) &&
           std::wstring(label) == L"BREVLO L";
}

std::wstring ShownDrive(const ListsForm& form) {
    HWND combo = form.Child(kDrives);
    // Reads the text of the selected row itself, so the label is checked as the combo box shows
    // it.
    return ComboBoxItemText(combo, static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)));
}

TEST(DriveList, TheDriveShownCarriesItsLabelHoweverItCameToBeShown) {
    if (!TestDriveLabelled()) GTEST_SKIP() << "no labelled test drive L: (scripts/test makes it)";
    const auto indexOfL = [](const ListsForm& form) {
        const auto items = form.drives.Items();
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].rfind(L"l:", 0) == 0) return static_cast<int>(i);
        return -1;
    };
    const struct {
        const char* how;
        const wchar_t* start;
        std::function<void(ListsForm&)> show;
    } kWays[] = {
        {"the current drive at start", L"L:\\", [](ListsForm&) {}},
        {"chosen by code", L"C:\\windows", [](ListsForm& form) { form.drives.SetDrive(L"L:"); }},
        {"chosen from the open list", L"C:\\windows",
         [&](ListsForm& form) { testing_support::ChooseComboItem(form.Child(kDrives), indexOfL(form)); }},
        {"reached with the arrow keys, the list closed", L"C:\\windows",
         [&](ListsForm& form) {
             SetFocus(form.Child(kDrives));
             // The row number of L: serves as the number of presses, which fits a start on row 0:
             // with C: on row 0 and L: on row 3, three presses reach it. It is read once, before
             // the first press.
             for (int presses = indexOfL(form); presses > 0; --presses) testing_support::PressKey(form, VK_DOWN);
         }},
    };
    for (const auto& way : kWays) {
        ASSERT_TRUE(SetCurrentDirectoryW(way.start)) << way.how;
        // A new form for each way, made after the directory is set, so no label learned by an
        // earlier form can help a later one.
        ListsForm form;
        way.show(form);
        EXPECT_EQ(form.drives.Drive(), L"L:") << way.how;
        EXPECT_EQ(ShownDrive(form), L"l: [BREVLO L]") << way.how;
    }
    // The current directory belongs to the whole process; left on L:, it would be where later
    // forms start.
    SetCurrentDirectoryW(L"C:\\windows");
}

TEST(DriveList, TheOpenListShowsEveryDriveWithItsLabelAndKeepsTheSelection) {
    if (!TestDriveLabelled()) GTEST_SKIP() << "no labelled test drive L: (scripts/test makes it)";
    SetCurrentDirectoryW(L"C:\\windows");
    ListsForm form;
    HWND combo = form.Child(kDrives);
    // Opening and closing the list without choosing must fill in the labels yet leave the
    // selection and the events alone.
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_NE(IndexOf(form.drives.Items(), L"l: [BREVLO L]"), -1);
    EXPECT_EQ(form.drives.Drive(), L"C:");
    // Compared by its start only, because the label of C: differs between machines.
    EXPECT_EQ(ShownDrive(form).rfind(L"c:", 0), 0u);
    EXPECT_TRUE(form.events.empty());
}

TEST(FileList, ListsMatchingFilesSortedLetterCaseIgnored) {
    TempFolder temp;
    // The names probe the filter: A.ZUP needs letter case ignored, and c.zupx must stay out
    // although a Windows search for *.zup can match its short name, whose extension is cut to
    // three letters.
    for (const wchar_t* name : {L"b.zup", L"A.ZUP", L"Données_Ünïcode.zup", L"c.zupx", L"d.exe", L"hidden.zup",
                                L"system.zup"})
        temp.Write(name);
    testing_support::SetAttributes(temp / L"hidden.zup", FILE_ATTRIBUTE_HIDDEN);
    testing_support::SetAttributes(temp / L"system.zup", FILE_ATTRIBUTE_SYSTEM);
    // A folder whose name fits the pattern must not be listed as a file.
    temp.MakeFolder(L"folder.zup");
    ListsForm form;
    form.files.SetPattern(L"*.zup");
    form.files.SetPath(temp.Path());
    EXPECT_EQ(form.files.Items(), (std::vector<std::wstring>{L"A.ZUP", L"b.zup", L"Données_Ünïcode.zup"}));
    EXPECT_EQ(form.files.Path(), NoSlash(temp.Path()));

    // Changing the pattern lists the same folder again, with no new SetPath.
    form.files.SetPattern(L"*.exe");
    EXPECT_EQ(form.files.Items(), std::vector<std::wstring>{L"d.exe"});
}

TEST(FileList, FileNameIsTheClickedNameReadBackExactly) {
    TempFolder temp;
    temp.Write(L"Données_Ünïcode.zup");
    temp.Write(L"plain.zup");
    ListsForm form;
    form.files.SetPattern(L"*.zup");
    form.files.SetPath(temp.Path());
    // With no row selected the name is empty, although the list has files.
    EXPECT_EQ(form.files.FileName(), L"");
    // Row 0 is the accented name, as D sorts before p; reading it back shows that no letter was
    // lost on the way.
    testing_support::ClickListItem(form.Child(kFiles), 0);
    EXPECT_EQ(form.files.FileName(), L"Données_Ünïcode.zup");
    EXPECT_EQ(form.events, (Events{{kFiles, Event::Click}}));
}

TEST(FileList, RefreshReadsTheFolderAgainAndAMissingFolderFails) {
    TempFolder temp;
    ListsForm form;
    form.files.SetPath(temp.Path());
    EXPECT_TRUE(form.files.Items().empty());
    temp.Write(L"late.txt");
    // The file was written after the list was filled, so it can appear only through a new read.
    form.files.Refresh();
    EXPECT_EQ(form.files.Items(), std::vector<std::wstring>{L"late.txt"});
    EXPECT_EQ(FailureOf([&] { form.files.SetPath(temp / L"missing\\"); }),
              static_cast<unsigned long>(ERROR_PATH_NOT_FOUND));
    // The failed SetPath leaves the former folder in place.
    EXPECT_EQ(form.files.Path(), NoSlash(temp.Path()));
}
