// What the jobs rely on of the disk, asked the same way of the real files under Wine and of the
// native build's in-memory disk: both suites run this file, and each case must answer the same.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/error_numbers.h"
#include "platform/os/failure.h"
#include "platform/os/files.h"
#include "platform/os/folder_entries.h"
#include "platform/os/held_folder.h"
#include "platform/os/links.h"
#include "platform/os/paths.h"
#include "support/faults.h"
#include "support/disk.h"
#include "support/links.h"
#include "support/rows.h"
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

// Each use must meet a link (LinkFound) and act on nothing through it.
void ExpectEachMeetsALink(const std::vector<std::function<void()>>& uses) {
    for (size_t i = 0; i < uses.size(); ++i) {
        bool found = false;
        try {
            uses[i]();
        } catch (const platform::LinkFound&) {
            found = true;
        }
        EXPECT_TRUE(found) << "use " << i;
    }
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
             if (!f.IsHeldByOthers(L"a.exe", false)) platform::ThrowError(0, L"Not held");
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

// A rename is kept through a power cut only once the folder's entries are on the disk: cut between
// the rename and the flush of its folder that follows it, the file has its old name again.
TEST(Disk, ARenameOutlivesAPowerCutOnlyOnceItsFolderIsFlushed) {
    for (const bool flushed : {false, true}) {
        TempFolder folder;
        folder.Write(L"a.exe", "first");
        const platform::HeldFolder held(folder.Path());
        {
            // The rename is the first change, the flush of its folder the second.
            testing_support::PowerCut cut(flushed ? 2 : 1);
            held.Rename(L"a.exe", L"b.exe");
            cut.Restart();
        }
        EXPECT_EQ(Contents(folder), (Files{{flushed ? L"b.exe" : L"a.exe", "first"}})) << (flushed ? "flushed" : "not flushed");
    }
}

// A link a user's program planted is no file of the folder's own: every use of its name finds it,
// and so does a folder opened as itself through a link on its way.
TEST(Disk, ALinkIsFoundWhereverItsNameIsUsed) {
    TempFolder folder, elsewhere;
    elsewhere.Write(L"victim.exe", "someone else's");
    const std::wstring inside = elsewhere.MakeFolder(L"inside");
    testing_support::Links links;
    if (!links.To(folder / L"link.exe", elsewhere / L"victim.exe") || !links.To(folder / L"through", inside))
        GTEST_SKIP() << "no link can be made here";
    const platform::HeldFolder held(folder.Path());
    const std::vector<std::function<void()>> uses = {
        [&] { held.Attributes(L"link.exe"); },
        [&] { held.Read(L"link.exe"); },
        [&] { held.ReadSmall(L"link.exe", 100); },
        [&] { held.Rename(L"link.exe", L"other.exe"); },
        [&] { held.Delete(L"link.exe"); },
        [&] { held.WriteSafely(L"link.exe", L"link.exe.new", "replaced"); },
        [&] { platform::HeldFolder::Itself(folder / L"through\\"); },
    };
    ExpectEachMeetsALink(uses);
    EXPECT_EQ(Contents(elsewhere).at(L"victim.exe"), "someone else's");
}

// A folder the user has no rights in refuses every change in it, and the job's files stay. (A
// removal is left out: under Wine, whose folder is made unchangeable from the host, it is refused
// only as the file closes, and the call says nothing.)
TEST(Disk, AFolderWithoutRightsRefusesEveryChange) {
    TempFolder folder;
    folder.Write(L"a.exe", "first");
    const Files before = Contents(folder);
    const testing_support::UnchangeableFolder unchangeable(folder.Path());
    if (!unchangeable.Made()) GTEST_SKIP() << testing_support::UnchangeableFolder::kWhyNot;
    const platform::HeldFolder held(folder.Path());
    const std::function<void()> changes[] = {
        [&] { held.Rename(L"a.exe", L"b.exe"); },
        [&] { held.MakeHeld(L"c.exe"); },
        [&] { held.WriteSafely(L"d.txt", L"d.txt.new", "record"); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) EXPECT_EQ(ErrorOf(changes[i]), platform::kAccessDenied) << "change " << i;
    EXPECT_EQ(Contents(folder), before);
}

// A file a job made is held as the real one holds it: read by others who let it be written, but
// renamed, removed or written by them never; the job renames and removes it through its hold.
TEST(Disk, AFileAJobMadeIsReadByOthersAndChangedOnlyThroughItsHold) {
    TempFolder folder;
    const platform::HeldFolder held(folder.Path());
    platform::HeldFile made = held.MakeHeld(L"staged.tmp");
    EXPECT_EQ(ErrorOf([&] { held.Read(L"staged.tmp").Size(); }), 0u) << "read, shared every way";
    EXPECT_EQ(ErrorOf([&] { platform::FileReader(folder / L"staged.tmp"); }), platform::kSharingViolation)
        << "read by one who lets no one write it";
    EXPECT_TRUE(held.IsHeldByOthers(L"staged.tmp", false));
    const std::function<void()> others[] = {
        [&] { held.Rename(L"staged.tmp", L"other.tmp"); },
        [&] { held.Delete(L"staged.tmp"); },
        [&] { held.Append(L"staged.tmp", "written by another\n"); },
    };
    for (size_t i = 0; i < std::size(others); ++i)
        EXPECT_EQ(ErrorOf(others[i]), platform::kSharingViolation) << "change " << i;
    EXPECT_EQ(testing_support::ListNames(folder.Path()), std::vector<std::wstring>{L"staged.tmp"});
    held.RenameHeld(made, L"Tool.exe");
    EXPECT_EQ(testing_support::ListNames(folder.Path()), std::vector<std::wstring>{L"Tool.exe"});
    held.DeleteHeld(made);
    EXPECT_EQ(testing_support::ListNames(folder.Path()), std::vector<std::wstring>{});
}

// A job's lock is the first taker's, in nobody else's hands and unchangeable by name, until it
// closes: then it is gone, and the next taker has it.
TEST(Disk, ALockIsTheFirstTakersUntilItCloses) {
    TempFolder folder;
    const platform::HeldFolder held(folder.Path());
    platform::HeldFile first = held.TryLock(L"~bum-lock-test.tmp");
    ASSERT_TRUE(first);
    EXPECT_FALSE(held.TryLock(L"~BUM-LOCK-TEST.TMP")) << "a second taker has it too";
    EXPECT_EQ(ErrorOf([&] { held.Rename(L"~bum-lock-test.tmp", L"moved.tmp"); }), platform::kSharingViolation);
    first = platform::HeldFile();
    EXPECT_EQ(testing_support::ListNames(folder.Path()), std::vector<std::wstring>{});
    EXPECT_TRUE(held.TryLock(L"~bum-lock-test.tmp"));
}

// A folder renamed while a job holds it, and a link put in its place, refuse every change made
// through it: nothing changes where the folder went, nor where the link leads.
TEST(Disk, AFolderMovedOrSwappedForALinkWhileHeldRefusesEveryChange) {
    testing_support::RowsLeftOut leftOut;
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "swapped for a link" : "moved");
        TempFolder root, elsewhere;
        const std::wstring folder = root.MakeFolder(L"Tool");
        testing_support::WriteContent(folder + L"a.exe", "first");
        const platform::HeldFolder held(folder);
        platform::HeldFile made = held.MakeHeld(L"staged.tmp");
        ASSERT_TRUE(testing_support::MoveOnDisk(root / L"Tool", root / L"Moved"));
        testing_support::Links links;
        if (swapped && !links.To(root / L"Tool", platform::WithoutTrailingSlash(elsewhere.Path()))) {
            leftOut.Add("swapped for a link", "no link can be made here");
            continue;
        }
        const std::vector<std::wstring> moved = testing_support::ListNames(root / L"Moved\\");
        const std::function<void()> changes[] = {
            [&] { held.Rename(L"a.exe", L"b.exe"); },
            [&] { held.Delete(L"a.exe"); },
            [&] { held.MakeHeld(L"c.exe"); },
            [&] { held.WriteSafely(L"d.txt", L"d.txt.new", "record"); },
            [&] { held.RenameHeld(made, L"Tool.exe"); },
            [&] { held.DeleteHeld(made); },
        };
        for (size_t i = 0; i < std::size(changes); ++i)
            EXPECT_EQ(ErrorOf(changes[i]), platform::kFileInvalid) << "change " << i;
        EXPECT_EQ(testing_support::ListNames(root / L"Moved\\"), moved);
        EXPECT_EQ(testing_support::ReadContent(root / L"Moved\\a.exe"), "first");
        EXPECT_EQ(testing_support::Contents(elsewhere), Files{});
    }
}

// A second name of a file (a hard link) makes it no file of the folder's own, as a link does: no
// use of either name reaches it. A short name leads to the file it is short for.
TEST(Disk, AHardLinkIsNoFileOfTheFoldersOwnAndAShortNameLeadsToItsFile) {
    TempFolder folder, elsewhere;
    elsewhere.Write(L"victim.exe", "someone else's");
    testing_support::Links links;
    if (!links.Hard(folder / L"second.exe", elsewhere / L"victim.exe")) GTEST_SKIP() << "no hard link can be made here";
    const platform::HeldFolder held(folder.Path());
    const std::vector<std::function<void()>> uses = {
        [&] { held.Attributes(L"second.exe"); },
        [&] { held.Read(L"second.exe"); },
        [&] { held.Rename(L"second.exe", L"other.exe"); },
        [&] { held.Delete(L"second.exe"); },
    };
    ExpectEachMeetsALink(uses);
    EXPECT_EQ(testing_support::Contents(elsewhere).at(L"victim.exe"), "someone else's");

    const std::wstring shortName = testing_support::ShortNameOf(L"Tool Long Name.exe");
    if (shortName.empty()) return;
    folder.Write(L"Tool Long Name.exe", "program");
    EXPECT_EQ(held.ReadSmall(shortName, 100), std::optional<std::string>("program"));
    EXPECT_EQ(platform::Lookup(folder / shortName)->name, L"Tool Long Name.exe");
}
