// The real program, started under Wine and driven from this process through its windows only.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <vector>

#include "apply/records/journal.h"
#include "apply/rules/checks.h"
#include "apply/rules/program_image.h"
#include "platform/os/clock.h"
#include "platform/os/files.h"
#include "platform/os/handles.h"
#include "platform/os/text.h"
#include "support/journals.h"
#include "support/names_left.h"
#include "support/temp_folder.h"
#include "tools/remote.h"
#include "window/resource_ids.h"

using testing_support::ReadContent;
using testing_support::TempFolder;

namespace {

// The installed program: a whole one, since a downgrade puts back only a whole program.
const std::string kVersion1 = testing_support::Program("version 1");

std::wstring ProgramPath() { return testing_support::BuildPath(BREVLO_EXE_PATH); }

// The path ends in a backslash, so a file name can be appended to it directly, as SetUp does.
std::wstring DocumentsFolder() {
    wchar_t path[MAX_PATH];
    SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path);
    return std::wstring(path) + L"\\";
}

// Each test starts with version 1 in the program folder, version 2 as the upgrade file, and no
// process running. Start fills process; ExpectEndsWith closes its handles and zeroes it, which
// lets a test start the program again. A test that stops early leaves the process for TearDown.
class EndToEnd : public testing::Test {
protected:
    void SetUp() override {
        programFolder.Write(L"Brevlo E2E Tool.exe", kVersion1);
        // The upgrade file lies in the documents folder itself, where the program opens.
        upgradeFile = DocumentsFolder() + L"Brevlo_E2E_Tool(2.0).zup";
        testing_support::WriteContent(upgradeFile, testing_support::Program("version 2"));
    }
    void TearDown() override {
        // A handle still here means the run was not closed by ExpectEndsWith. The program is ended
        // before the upgrade file is deleted, since it may still hold that file open.
        if (process.hProcess) {
            TerminateProcess(process.hProcess, 1);
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
        // The upgrade file lies in the user's real documents folder, outside programFolder, so it
        // has to be deleted by name.
        DeleteFileW(upgradeFile.c_str());
    }

    // Starts the program and answers its start-up message; the main window.
    HWND Start(const std::wstring& program = ProgramPath()) {
        // The quotes keep a path with spaces one word. CreateProcessW may write into its command
        // line, so it gets this string's own buffer and not a literal.
        std::wstring commandLine = L"\"" + program + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        EXPECT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &process))
            << platform::ToUtf8(commandLine);
        HWND box = remote::WaitForMessageBox(process.dwProcessId);
        EXPECT_NE(box, nullptr) << "no start-up message";
        // ASSERT_ macros return void and cannot be used in a function with a result, so a failure
        // comes back as null and callers assert on that.
        if (!box) return nullptr;
        EXPECT_EQ(remote::MessageText(box),
                  L"Please be sure that program that you're upgrading or downgrading has\r\n"
                  L"been shut down before you continue with the upgrade/downgrade process.");
        // The main window is awaited only after this answer, because the start-up message comes
        // before it.
        remote::AnswerMessageBox(box);
        return remote::WaitForForm(process.dwProcessId);
    }

    // Answers the message that ends the run and waits for the program to end.
    void ExpectEndsWith(const std::wstring& message) {
        // A failed ASSERT here leaves this helper but not the calling test. The handles then stay
        // in process, and TearDown ends the program.
        HWND box = remote::WaitForMessageBox(process.dwProcessId);
        ASSERT_NE(box, nullptr) << "no message after OK";
        EXPECT_EQ(remote::MessageText(box), message);
        remote::AnswerMessageBox(box);
        // The wait comes before the exit code is read, which would be STILL_ACTIVE for a running
        // process. It also means that the files are in their final state when the caller compares
        // them.
        ASSERT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0) << "the program did not end";
        // Starting from 1 makes the check below fail if the exit code cannot be read.
        DWORD code = 1;
        GetExitCodeProcess(process.hProcess, &code);
        EXPECT_EQ(code, 0u);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        // TearDown goes by hProcess; left as it was, a handle already closed would be terminated
        // and closed a second time.
        process = {};
    }

    void Choose(HWND form, const wchar_t* file) {
        HWND files = GetDlgItem(form, ID_FILELIST1);
        // One list box shows the upgrade files first and the programs afterwards, so waiting for
        // the name also waits for the program to refill the list. A negative index means the name
        // did not appear.
        const int index = remote::WaitForItem(files, file);
        ASSERT_GE(index, 0) << platform::ToUtf8(file) << " is not listed";
        remote::Click(files, index);
    }

    // GetDlgItem searches direct children only, and the OK button is a child of the panel, not of
    // the form; hence the two lookups.
    void PressOk(HWND form) { remote::Press(GetDlgItem(GetDlgItem(form, ID_PIC_FILEOPEN), ID_CMD_OPENOK)); }
    // The upgrade file, OK, the program, OK.
    void Upgrade(HWND form) {
        // No folder is opened between the two choices: after the first OK the program itself is
        // expected to list the folder that holds Brevlo E2E Tool.exe.
        Choose(form, L"Brevlo_E2E_Tool(2.0).zup");
        PressOk(form);
        Choose(form, L"Brevlo E2E Tool.exe");
        PressOk(form);
    }

    // The folder and the program share the upgrade file's name up to its version, with spaces for
    // underscores: Brevlo_E2E_Tool(2.0).zup goes with Brevlo E2E Tool. Renaming one means renaming
    // all of them.
    TempFolder programFolder{L"C:\\Program Files\\Brevlo E2E Tool"};
    std::wstring upgradeFile;
    // All zero while no program is running.
    PROCESS_INFORMATION process{};
};

}  // namespace

// Two runs, since the program ends after each job. The upgrade puts version 2 under the program's
// name and version 1 under the _old name; the downgrade takes version 1 back from there and keeps
// version 2 under a dated name.
TEST_F(EndToEnd, AnUpgradeAndThenADowngrade) {
    HWND form = Start();
    ASSERT_NE(form, nullptr);
    Upgrade(form);
    ExpectEndsWith(L"Upgrade Successful.");
    EXPECT_EQ(ReadContent(programFolder / L"Brevlo E2E Tool.exe"), testing_support::Program("version 2"));
    EXPECT_EQ(ReadContent(programFolder / L"Brevlo E2E Tool_old.exe"), kVersion1);

    form = Start();
    ASSERT_NE(form, nullptr);
    // The downgrade mode is set before a folder is opened. Unlike in an upgrade, the test then
    // finds the program's folder itself.
    remote::ChooseMenu(form, ID_MNU_OPT_DOWNGRADE);
    HWND folders = GetDlgItem(form, ID_DIR1);
    const int toolFolder = remote::WaitForItem(folders, L"Brevlo E2E Tool");
    ASSERT_GE(toolFolder, 0);
    // Opening the folder fills the file list, which Choose waits for.
    remote::DoubleClick(folders, toolFolder);
    Choose(form, L"Brevlo E2E Tool.exe");
    PressOk(form);
    ExpectEndsWith(L"Downgrade Successful.");
    EXPECT_EQ(ReadContent(programFolder / L"Brevlo E2E Tool.exe"), kVersion1);
    // The date follows the name with no separator, and is taken from this process's clock when the
    // check runs.
    EXPECT_EQ(ReadContent(programFolder / (L"Brevlo E2E Tool" + platform::TodayMmDdYy() + L".exe")), testing_support::Program("version 2"));
    // The backup has gone back under the program's name, so no copy may remain under the _old
    // name.
    EXPECT_FALSE(testing_support::Exists(programFolder / L"Brevlo E2E Tool_old.exe"));
}

// A user without a mouse, with the real message boxes: each box is answered with Enter, and the
// focus comes back to the file list, where the next key is meant to go.
TEST_F(EndToEnd, AnUpgradeWithTheKeyboardOnly) {
    // A second program whose name does not fit the upgrade file, there to draw the refusal. Its
    // content is compared at the end to show that it was left alone.
    programFolder.Write(L"Readme.exe", "readme");
    HWND form = Start();
    ASSERT_NE(form, nullptr);
    // Keys and focus checks name the program's first thread, not a window, so each step waits for
    // the focus to arrive before it presses a key meant for that control.
    const DWORD thread = process.dwThreadId;
    const auto press = [&](UINT key) { remote::PressKey(thread, key); };
    HWND files = GetDlgItem(form, ID_FILELIST1);
    // LB_GETCURSEL gives -1 when nothing is selected, and the list may change between the two
    // calls. An index outside the items read therefore counts as no selection, an empty string.
    const auto selected = [&] {
        const auto items = remote::ListItems(files);
        const int index = static_cast<int>(SendMessageW(files, LB_GETCURSEL, 0, 0));
        return index >= 0 && index < static_cast<int>(items.size()) ? items[index] : std::wstring();
    };
    ASSERT_TRUE(remote::WaitForFocus(thread, ID_FILELIST1)) << "the file list has the focus at start";
    const auto cursor = [&] { return static_cast<int>(SendMessageW(files, LB_GETCURSEL, 0, 0)); };
    // Down from the top until the item is reached; each key is seen handled before the next is sent.
    const auto moveTo = [&](const std::wstring& item) {
        // Home gives a known start whatever was selected before. With three items and the wanted
        // one last, the selection goes 0, 1, 2 and the loop ends; if item 2 is not the wanted one
        // either, 2 + 1 < 3 fails and the item is reported as not in the list.
        press(VK_HOME);
        ASSERT_TRUE(remote::WaitUntil([&] { return cursor() == 0; })) << "Home did not reach the top";
        // The count is taken once, so the list must be filled before moveTo is called; the
        // WaitForItem calls ahead of it see to that.
        const int count = static_cast<int>(remote::ListItems(files).size());
        while (selected() != item) {
            const int at = cursor();
            ASSERT_LT(at + 1, count) << platform::ToUtf8(item) << " is not in the list";
            press(VK_DOWN);
            ASSERT_TRUE(remote::WaitUntil([&] { return cursor() == at + 1; })) << "Down did not move the selection";
        }
    };
    ASSERT_GE(remote::WaitForItem(files, L"Brevlo_E2E_Tool(2.0).zup"), 0);
    moveTo(L"Brevlo_E2E_Tool(2.0).zup");
    // The first Enter chooses the file and brings up the panel, the second presses OK. Without the
    // wait between them the second could still reach the list.
    press(VK_RETURN);
    ASSERT_TRUE(remote::WaitForFocus(thread, ID_CMD_OPENOK)) << "OK has the focus once the panel shows";
    press(VK_RETURN);
    // Readme.exe exists only in the program folder, so its appearance shows that the list has
    // moved on from the documents folder.
    ASSERT_GE(remote::WaitForItem(files, L"Readme.exe"), 0);
    ASSERT_TRUE(remote::WaitForFocus(thread, ID_FILELIST1));

    moveTo(L"Readme.exe");
    // The refusal comes from choosing the file, before OK is pressed.
    press(VK_RETURN);
    HWND refusal = remote::WaitForMessageBox(process.dwProcessId);
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(remote::MessageText(refusal),
              L"You cannot upgrade with selected file. Please select\r\n"
              L"another file and try again. Readme.exe <> Brevlo E2E Tool.exe");
    press(VK_RETURN);
    ASSERT_TRUE(remote::WaitForFocus(thread, ID_FILELIST1)) << "the focus comes back after the box";
    moveTo(L"Brevlo E2E Tool.exe");
    press(VK_RETURN);
    ASSERT_TRUE(remote::WaitForFocus(thread, ID_CMD_OPENOK));
    press(VK_RETURN);
    HWND done = remote::WaitForMessageBox(process.dwProcessId);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(remote::MessageText(done), L"Upgrade Successful.");
    // The box is answered by key here, so ExpectEndsWith is not used, and the closing of the
    // handles is left to TearDown.
    press(VK_RETURN);
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0) << "the program did not end";
    EXPECT_EQ(ReadContent(programFolder / L"Brevlo E2E Tool.exe"), testing_support::Program("version 2"));
    EXPECT_EQ(ReadContent(programFolder / L"Brevlo E2E Tool_old.exe"), kVersion1);
    EXPECT_EQ(ReadContent(programFolder / L"Readme.exe"), "readme");
}

namespace {

// Unlike DocumentsFolder this adds no backslash; the caller supplies it.
std::wstring LocalAppData() {
    wchar_t path[MAX_PATH];
    SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

// Looks for a name that starts with ~bum and is neither a journal's nor a lock's, because those
// may lie in the folder without a copy having begun. The kill waits for this to become true, and
// after the repair it must be false again.
bool HasStagedCopy(const TempFolder& folder) {
    for (const std::wstring& name : testing_support::ListNames(folder.Path()))
        if (name.rfind(L"~bum", 0) == 0 && !apply::IsJournalName(name) && !apply::IsLockName(name)) return true;
    return false;
}

}  // namespace

// Killed part-way through a large upgrade, the utility finishes or undoes it at its next start.
TEST_F(EndToEnd, AnUpgradeKilledPartWayIsRepairedAtTheNextStart) {
    // A whole program, made 3 GiB long by a hole at its end, so that copying it takes a while.
    const unsigned long long size = 3ull << 30;
    {
        // OPEN_EXISTING keeps the program that SetUp wrote. The handle shares nothing, so the
        // block must close it before the utility is started and opens the file.
        platform::FileHandle file = platform::OwnFile(
            CreateFileW(upgradeFile.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file);
        LARGE_INTEGER end;
        end.QuadPart = static_cast<LONGLONG>(size);
        // Moving the end to 3,221,225,472 bytes leaves the program's own bytes at the start
        // unchanged.
        ASSERT_TRUE(SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.get()));
    }
    HWND form = Start();
    ASSERT_NE(form, nullptr);
    Upgrade(form);
    // Killed as soon as the staged copy is seen, woken by the folder's change rather than a poll.
    ASSERT_TRUE(testing_support::WaitForNames(programFolder.Path(), [&] { return HasStagedCopy(programFolder); }, 60000))
        << "the upgrade never started";
    // TerminateProcess gives the program no chance to clean up, so its files stay as they were at
    // that moment.
    TerminateProcess(process.hProcess, 9);
    // Termination may still be under way when the call returns. The wait makes sure that the
    // killed process has let go of its files before the next one looks at them.
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    process = {};

    // Start is not used here: it waits for the main window right after the start-up message, but
    // this run shows a second message first.
    std::wstring commandLine = L"\"" + ProgramPath() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process));
    HWND box = remote::WaitForMessageBox(process.dwProcessId);
    ASSERT_NE(box, nullptr);
    remote::AnswerMessageBox(box);  // the start-up message
    box = remote::WaitForMessageBox(process.dwProcessId);
    ASSERT_NE(box, nullptr) << "no word of the interrupted upgrade";
    // The text is read before the answer, which closes the box.
    const std::wstring message = remote::MessageText(box);
    remote::AnswerMessageBox(box);
    const std::wstring program = programFolder / L"Brevlo E2E Tool.exe";
    const std::wstring interrupted =
        L"An upgrade of " + program + L" was interrupted on " + platform::TodayMmDdYy() + L" at ";
    // The time of the interruption is not known here, so the message is compared in two parts: its
    // beginning up to the time, and its ending below.
    EXPECT_EQ(message.rfind(interrupted, 0), 0u) << platform::ToUtf8(message);
    // Where the kill fell decides which; either way the program runs under its name.
    const std::wstring undone = L"It has been undone: Brevlo E2E Tool.exe is as it was before.";
    const std::wstring finished = L"It has been finished: Brevlo E2E Tool.exe is the new version, and Brevlo E2E "
                                  L"Tool_old.exe the previous one.";
    // The size comparison comes first because the subtraction would wrap round for a message
    // shorter than the ending.
    const bool wasUndone = message.size() > undone.size() && message.substr(message.size() - undone.size()) == undone;
    const bool wasFinished =
        message.size() > finished.size() && message.substr(message.size() - finished.size()) == finished;
    ASSERT_TRUE(wasUndone || wasFinished) << platform::ToUtf8(message);
    if (wasUndone) {
        EXPECT_EQ(ReadContent(program), kVersion1);
    } else {
        // The new version is compared by size, which spares reading 3 GiB into memory; the small
        // backup is compared in full.
        EXPECT_EQ(platform::FileReader(program).Size(), size);
        EXPECT_EQ(ReadContent(programFolder / L"Brevlo E2E Tool_old.exe"), kVersion1);
    }
    // Whether undone or finished, the job may leave neither its staged copy nor a record, looked
    // for with both the program's folder and the utility's folder in the user's local data.
    EXPECT_FALSE(HasStagedCopy(programFolder));
    EXPECT_FALSE(testing_support::JournalLeft(programFolder.Path(), L"Brevlo E2E Tool.exe",
                                              LocalAppData() + L"\\Brevlo Upgrade Manager\\"));
    EXPECT_NE(remote::WaitForForm(process.dwProcessId), nullptr) << "the window did not open after the message";
}

namespace {

// The program started with arguments, its output dropped; its exit code.
DWORD RunToEnd(const std::wstring& program, const std::wstring& arguments) {
    // Only the program's path is quoted here; the caller quotes any argument that contains spaces.
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return ~0u;
    // This value stands for a program that did not start or did not end within two minutes, and so
    // differs from the 0 of success.
    DWORD code = ~0u;
    if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
    // Stops a program that outlasted the wait; for one that has ended the call changes nothing,
    // and the code is already read.
    TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return code;
}

// DLL names are the same in any case, so both the imported and the listed names pass through here
// before they are compared.
std::wstring Upper(std::wstring text) {
    CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// The names of the DLLs an executable imports, from its import directory, in upper case.
std::set<std::wstring> ImportedDlls(const std::string& image) {
    // Reads two bytes, low one first: 0b 02 gives 0x20b. The casts keep bytes from 0x80 up from
    // turning negative, and at() throws on an offset beyond the image.
    const auto u16 = [&](size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(image.at(at)) | static_cast<unsigned char>(image.at(at + 1)) << 8); };
    const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    // The field at 0x3c holds the offset of the PE signature. The optional header follows the 4
    // bytes of the signature and the 20 of the file header.
    const size_t pe = u32(0x3c), optional = pe + 24;
    // The length is given because the signature contains zero bytes, at which a plain literal
    // would be cut.
    EXPECT_EQ(image.substr(pe, 4), std::string("PE\0\0", 4));
    // The directory offset of 112 used below holds for the 64-bit header only.
    EXPECT_EQ(u16(optional), 0x20bu) << "a 64-bit program";
    // The section table begins where the optional header ends. With the signature at 128 and a
    // header of 240 bytes, optional is 152 and table 392.
    const unsigned sections = u16(pe + 6), table = static_cast<unsigned>(optional + u16(pe + 20));
    // Turns an address in the loaded image into an offset in the file. For a section loaded at
    // 0x2000 and stored at 0x600, address 0x2010 becomes 0x610.
    const auto offsetOf = [&](unsigned rva) -> size_t {
        for (unsigned i = 0; i < sections; ++i) {
            const size_t section = table + i * 40;
            // A section's size in memory and in the file can differ, so the larger one bounds the
            // search.
            const unsigned address = u32(section + 12), size = std::max(u32(section + 8), u32(section + 16));
            if (rva >= address && rva < address + size) return rva - address + u32(section + 20);
        }
        ADD_FAILURE() << "an address outside every section: " << rva;
        return 0;
    };
    std::set<std::wstring> dlls;
    // The import directory is the second entry of 8 bytes, hence the 8 after 112. Its descriptors
    // are 20 bytes each, and one without a name ends them.
    for (size_t descriptor = offsetOf(u32(optional + 112 + 8)); u32(descriptor + 12) != 0; descriptor += 20) {
        const size_t name = offsetOf(u32(descriptor + 12));
        dlls.insert(Upper(platform::FromUtf8(image.substr(name, image.find('\0', name) - name))));
    }
    return dlls;
}

}  // namespace

// The program imports only the DLLs the comment on its entry point lists, each one Windows takes
// from its own folder whatever lies beside the utility.
TEST(Imports, AreOnlyTheDllsTheEntryPointLists) {
    // The list is read from the source itself, so the comment in main.cpp is part of this test and
    // must change together with the imports.
    const std::string source = ReadContent(testing_support::BuildPath(BREVLO_SOURCE_DIR) + L"\\src\\main.cpp");
    const size_t heading = source.find("Imported statically:");
    ASSERT_NE(heading, std::string::npos) << "the list of src/main.cpp";
    // The names are taken from one line, the first comment line after the heading, and are split
    // at white space. A comma would become part of a name, and a name on a second line would be
    // missed.
    const size_t line = source.find("//", heading) + 2;
    std::istringstream words(source.substr(line, source.find('\n', line) - line));
    std::set<std::wstring> listed;
    for (std::string word; words >> word;) listed.insert(Upper(platform::FromUtf8(word)));
    // The sets must be equal, so a DLL listed but no longer imported fails as well as a new
    // import.
    EXPECT_EQ(ImportedDlls(ReadContent(ProgramPath())), listed);
    EXPECT_EQ(listed.count(L"SHELL32.DLL"), 0u) << "under Wine the shell imports shcore.dll from beside the program";
}

// DLLs named like those the utility and the system load on demand, planted beside a copy of the
// utility as in a downloads folder: neither the window's upgrade nor the command line's runs any.
TEST_F(EndToEnd, DllsPlantedBesideTheUtilityNeverRun) {
    const TempFolder downloads;
    const std::wstring utility = downloads / L"Brevlo Upgrade Manager.exe";
    ASSERT_TRUE(CopyFileW(ProgramPath().c_str(), utility.c_str(), TRUE));
    const std::wstring planted = testing_support::TestProgram(L"planted");
    ASSERT_FALSE(planted.empty());
    std::vector<std::wstring> dlls = testing_support::ListNames(planted + L"\\");
    // Guards against a pass that proves nothing because few or no DLLs were there to plant.
    ASSERT_GE(dlls.size(), 8u);
    for (const std::wstring& dll : dlls)
        ASSERT_TRUE(CopyFileW((planted + L"\\" + dll).c_str(), (downloads / dll).c_str(), TRUE)) << platform::ToUtf8(dll);
    // Collects the files ending in .ran beside the utility, by which a planted DLL shows that it
    // ran. The size check keeps the subtraction from wrapping on short names.
    const auto markers = [&] {
        std::vector<std::wstring> ran;
        for (const std::wstring& name : testing_support::ListNames(downloads.Path()))
            if (name.size() > 4 && name.substr(name.size() - 4) == L".ran") ran.push_back(name);
        return ran;
    };

    HWND form = Start(utility);
    ASSERT_NE(form, nullptr);
    Upgrade(form);
    ExpectEndsWith(L"Upgrade Successful.");
    // ExpectEndsWith has waited for the program's end, so DLLs loaded late in the run are covered
    // too.
    EXPECT_EQ(markers(), std::vector<std::wstring>{}) << "the window";

    // The program is version 2 by now; a third content shows that the command line's upgrade
    // really replaced it.
    testing_support::WriteContent(upgradeFile, testing_support::Program("version 3"));
    EXPECT_EQ(RunToEnd(utility, L"/upgrade \"" + upgradeFile + L"\" \"" + (programFolder / L"Brevlo E2E Tool.exe") +
                                    L"\""),
              0u);
    EXPECT_EQ(ReadContent(programFolder / L"Brevlo E2E Tool.exe"), testing_support::Program("version 3"));
    EXPECT_EQ(markers(), std::vector<std::wstring>{}) << "the command line";
}

// The demo's programs carry their versions, as an installed program does: the README's detection
// by file version finds 2.0, and the older build is asked about before it replaces 1.0.
TEST(Demo, ItsProgramsCarryTheirVersionsAndAnOlderBuildIsAskedAbout) {
    const auto image = [](const char* name) {
        platform::FileReader file(testing_support::BuildPath(std::string(BREVLO_DEMO_DIR) + "/" + name));
        return apply::ReadProgramImage(file);
    };
    const auto older = image("demo_tool_0_9.exe"), installed = image("demo_tool_1_0.exe"), upgrade = image("demo_tool_2_0.exe");
    ASSERT_TRUE(older && installed && upgrade);
    ASSERT_TRUE(upgrade->version.has_value()) << "no version resource";
    EXPECT_EQ(apply::VersionText(*upgrade->version), L"2.0.0.0");
    // The first image is the upgrade file's and the third the installed program's. Both cases
    // share the installed 1.0 and differ only in the file offered.
    const apply::Checked upgrading{*upgrade, {}, installed, {}}, downgrading{*older, {}, installed, {}};
    EXPECT_EQ(apply::OlderVersionQuestion(upgrading, L"Demo Tool.exe"), std::nullopt);
    // With no question, value_or gives an empty text, so the comparison fails and shows the
    // difference instead of throwing.
    EXPECT_EQ(apply::OlderVersionQuestion(downgrading, L"Demo Tool.exe").value_or(L""),
              L"The upgrade file is version 0.9.0.0, older than the installed Demo Tool.exe, version 1.0.0.0. Replace "
              L"it anyway?");
}
