// What the jobs rely on of the disk, asked the same way of the real files under Wine and of the
// native build's in-memory disk: both suites run this file, and each case must answer the same.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/os/error_numbers.h"
#include "platform/os/failure.h"
#include "platform/os/files.h"
#include "platform/os/folder_entries.h"
#include "platform/os/held_folder.h"
#include "support/faults.h"
#include "support/temp_folder.h"

using testing_support::Contents;
using testing_support::Files;
using testing_support::TempFolder;

namespace {

// The error a call fails with; 0 when it succeeds.
unsigned long ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const platform::Failure& failure) {
        return failure.Number();
    }
    return 0;
}

std::vector<std::wstring> Listed(const std::wstring& pattern) {
    std::vector<std::wstring> names;
    platform::FolderEntries walk(pattern);
    for (platform::FolderEntry entry; walk.Next(entry);) names.push_back(entry.name);
    return names;
}

}  // namespace

TEST(Disk, NamesAreComparedWithoutLetterCaseAndKeptAsSpelled) {
    TempFolder folder;
    folder.Write(L"Tool.EXE", "program");
    const platform::HeldFolder held(folder.Path());
    EXPECT_TRUE(held.Has(L"tool.exe"));
    EXPECT_EQ(ErrorOf([&] { held.MakeHeld(L"TOOL.exe"); }), platform::kAlreadyExists);
    EXPECT_EQ(ErrorOf([&] { held.Rename(L"tool.exe", L"TOOL.EXE"); }), 0u);
    held.Rename(L"tool.exe", L"Other.exe");
    EXPECT_EQ(Contents(folder), (Files{{L"Other.exe", "program"}}));
    EXPECT_EQ(Listed(folder.Path() + L"o*.EXE"), std::vector<std::wstring>{L"Other.exe"});
}

TEST(Disk, EachChangeFailsAsWindowsFailsItAndChangesNothing) {
    struct Case {
        const char* what;
        std::function<void(const platform::HeldFolder&)> change;
        unsigned long error;
    } cases[] = {
        {"a rename onto a file that is there", [](const platform::HeldFolder& f) { f.Rename(L"a.exe", L"B.exe"); },
         platform::kAlreadyExists},
        {"a rename of a file that is not there", [](const platform::HeldFolder& f) { f.Rename(L"c.exe", L"d.exe"); },
         platform::kFileNotFound},
        {"a file made new where one is", [](const platform::HeldFolder& f) { f.MakeHeld(L"a.exe"); },
         platform::kAlreadyExists},
        {"a read-only file deleted", [](const platform::HeldFolder& f) { f.Delete(L"locked.exe"); },
         platform::kAccessDenied},
        {"a file that is not there deleted", [](const platform::HeldFolder& f) { f.Delete(L"c.exe"); },
         platform::kFileNotFound},
        {"a record larger than its limit read", [](const platform::HeldFolder& f) { f.ReadSmall(L"a.exe", 3); },
         platform::kFileTooLarge},
        {"a folder read as a record", [](const platform::HeldFolder& f) { f.ReadSmall(L"sub", 100); },
         platform::kBadFileType},
        {"a file held for reading renamed",
         [](const platform::HeldFolder& f) {
             const platform::FileReader hold = platform::HoldForReading(f.PathOf(L"a.exe"));
             f.Rename(L"a.exe", L"d.exe");
         },
         platform::kSharingViolation},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        folder.Write(L"a.exe", "first");
        folder.Write(L"B.exe", "second");
        folder.Write(L"locked.exe", "read-only");
        testing_support::SetAttributes(folder / L"locked.exe", platform::kReadOnly);
        folder.MakeFolder(L"sub");
        const Files before = Contents(folder);
        const platform::HeldFolder held(folder.Path());
        EXPECT_EQ(ErrorOf([&] { c.change(held); }), c.error) << c.what;
        EXPECT_EQ(Contents(folder), before) << c.what;
        testing_support::SetAttributes(folder / L"locked.exe", 0x80);
    }
}

TEST(Disk, AFileReplacedSafelyIsWholeAndAReadOnlyOneGoesOnceItsAttributesAreReset) {
    TempFolder folder;
    folder.Write(L"record.txt", "old");
    const platform::HeldFolder held(folder.Path());
    held.WriteSafely(L"record.txt", L"record.txt.new", "new");
    EXPECT_EQ(held.ReadSmall(L"RECORD.TXT", 100), std::optional<std::string>("new"));
    EXPECT_EQ(held.ReadSmall(L"none.txt", 100), std::nullopt);
    folder.Write(L"locked.exe", "read-only");
    testing_support::SetAttributes(folder / L"locked.exe", platform::kReadOnly);
    held.ResetAttributes(L"locked.exe");
    held.Delete(L"locked.exe");
    EXPECT_EQ(Contents(folder), (Files{{L"record.txt", "new"}}));
}

// The power cut of the fault layer does to either disk what a disk keeps: a line appended and
// never flushed is lost, or comes back as garbage; a file replaced safely is whole.
TEST(Disk, APowerCutKeepsWhatWasFlushed) {
    using Crash = testing_support::PowerCut::Crash;
    for (const Crash crash : {Crash::CutShort, Crash::Garbage}) {
        TempFolder folder;
        folder.Write(L"log.txt", "kept\n");
        const platform::HeldFolder held(folder.Path());
        {
            testing_support::PowerCut cut(100, crash);
            held.Append(L"log.txt", "lost\n");
            held.WriteSafely(L"record.txt", L"record.txt.new", "whole");
            cut.Restart();
        }
        const std::string log = crash == Crash::CutShort ? "kept\n" : "kept\n" + std::string(5, '\xA5');
        EXPECT_EQ(Contents(folder), (Files{{L"log.txt", log}, {L"record.txt", "whole"}}));
    }
}
