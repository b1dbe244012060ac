/*
 * Tests listing, looking up, renaming, deleting, copying and writing files against real temporary
 * folders. Each test builds its own folder, acts through the platform calls and then reads the
 * disk back, often through separate test helpers, so that a call's own word is not the only
 * evidence. Failures are compared by system error number where the reason matters, and only as a
 * thrown Failure elsewhere. HeldFolder takes bare names inside the folder it was made with, while
 * the free functions take whole paths.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "platform/os/copy.h"
#include "platform/os/failure.h"
#include "platform/os/files.h"
#include "platform/os/handles.h"
#include "platform/os/held_folder.h"
#include "platform/os/text.h"
#include "support/temp_folder.h"

using namespace platform;
using testing_support::TempFolder;

namespace {

// An empty name ends the listing, so First and Next share one loop. The names are sorted because
// the order in which a folder yields them is not promised.
std::vector<std::wstring> ListAll(const std::wstring& path, unsigned mask) {
    DirListing listing;
    std::vector<std::wstring> names;
    for (std::wstring name = listing.First(path, mask); !name.empty(); name = listing.Next()) names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

// Turns a thrown Failure into its number, with 0 for success, so that an operation can be checked
// in one expression. Other exceptions pass through and fail the test.
unsigned long FailureNumber(const std::function<void(const std::wstring&, const std::wstring&)>& operation,
                            const std::wstring& a, const std::wstring& b) {
    try {
        operation(a, b);
    } catch (const Failure& failure) {
        return failure.Number();
    }
    return 0;
}

// Holds one entry of each kind, all ending in .exe, so that only the mask decides which of them a
// listing shows. Attributes are set after each file is written, since a read-only file could not
// be written afterwards.
class ListingFolder : public testing::Test {
protected:
    void SetUp() override {
        folder.Write(L"plain.exe");
        folder.Write(L"readonly.exe");
        testing_support::SetAttributes(folder / L"readonly.exe", FILE_ATTRIBUTE_READONLY);
        folder.Write(L"hidden.exe");
        testing_support::SetAttributes(folder / L"hidden.exe", FILE_ATTRIBUTE_HIDDEN);
        folder.Write(L"system.exe");
        testing_support::SetAttributes(folder / L"system.exe", FILE_ATTRIBUTE_SYSTEM);
        folder.MakeFolder(L"folder.exe");
    }
    TempFolder folder;
};

}  // namespace

TEST_F(ListingFolder, MaskChoosesHiddenSystemAndFolders) {
    using Names = std::vector<std::wstring>;
    // Plain and read-only files appear under every mask, even 0; the hidden, system and folder
    // bits each add their own kind. The mask 39 adds hidden and system files together but still
    // leaves the folder out.
    struct Case {
        unsigned mask;
        Names names;
    } cases[] = {
        {0, {L"plain.exe", L"readonly.exe"}},
        {kReadOnly | kArchive, {L"plain.exe", L"readonly.exe"}},
        {kHidden, {L"hidden.exe", L"plain.exe", L"readonly.exe"}},
        {kSystem, {L"plain.exe", L"readonly.exe", L"system.exe"}},
        {39, {L"hidden.exe", L"plain.exe", L"readonly.exe", L"system.exe"}},
        {kDirectory, {L"folder.exe", L"plain.exe", L"readonly.exe"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ListAll(folder / L"*.exe", c.mask), c.names) << "mask " << c.mask;
}

TEST_F(ListingFolder, AFolderPathListsEverythingInIt) {
    const auto names = ListAll(folder.Path(), kDirectory);
    EXPECT_NE(std::find(names.begin(), names.end(), L"folder.exe"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), L"plain.exe"), names.end());
}

TEST(DirListing, MatchesLongNamesOnly) {
    TempFolder folder;
    folder.Write(L"tool.zupx");
    folder.Write(L"Tool_X(1.2).zup");
    // Through its 8.3 name, whose extension is cut to three letters, tool.zupx could match *.zup;
    // the listing has to leave it out.
    EXPECT_EQ(ListAll(folder / L"*.zup", 0), std::vector<std::wstring>{L"Tool_X(1.2).zup"});
}

TEST(DirListing, NoMatchIsEmptyButAMissingFolderFails) {
    TempFolder folder;
    DirListing listing;
    EXPECT_EQ(listing.First(folder / L"nothing.exe", 39), L"");
    // Asking again after nothing matched stays empty and doesn't fail, so a loop over the listing
    // ends cleanly.
    EXPECT_EQ(listing.Next(), L"");
    try {
        listing.First(folder / L"gone\\nothing.exe", 39);
        FAIL() << "listing a missing folder succeeded";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Number(), static_cast<unsigned long>(ERROR_PATH_NOT_FOUND));
    }
}

TEST(HeldFolder, AttributesReadAndResetToNormal) {
    TempFolder folder;
    folder.Write(L"a.exe");
    testing_support::SetAttributes(folder / L"a.exe", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    const HeldFolder held(folder.Path());
    // The file is asked for in capitals to show that letter case doesn't matter. Only two bits are
    // compared, because the system may set others, such as the archive bit.
    EXPECT_EQ(held.RequireAttributes(L"A.EXE") & (kReadOnly | kHidden), kReadOnly | kHidden);
    held.ResetAttributes(L"a.exe");
    EXPECT_EQ(GetAttributes(folder / L"a.exe") & (kReadOnly | kHidden | kSystem), 0u);
    EXPECT_TRUE(GetAttributes(folder.Path()) & kDirectory);
    // Has answers false for a missing name, where the two calls below throw.
    EXPECT_FALSE(held.Has(L"missing.exe"));
    EXPECT_THROW(held.RequireAttributes(L"missing.exe"), Failure);
    EXPECT_THROW(held.ResetAttributes(L"missing.exe"), Failure);
}

TEST(HeldFolder, RenameNeverReplacesAndDeleteRemovesOneFile) {
    TempFolder folder;
    folder.Write(L"B.exe", "program");
    folder.Write(L"B_old.exe", "backup");
    const HeldFolder held(folder.Path());
    // Binds the held folder, so that FailureNumber can call Rename with just the two names.
    const auto rename = [&](const std::wstring& from, const std::wstring& to) { held.Rename(from, to); };
    EXPECT_EQ(FailureNumber(rename, L"B.exe", L"B_old.exe"), static_cast<unsigned long>(ERROR_ALREADY_EXISTS));
    // The refused rename must leave the file already there with its own content.
    EXPECT_EQ(testing_support::ReadContent(folder / L"B_old.exe"), "backup");
    EXPECT_EQ(FailureNumber(rename, L"missing.exe", L"other.exe"), static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
    held.Rename(L"B.exe", L"B 2.exe");
    EXPECT_FALSE(testing_support::Exists(folder / L"B.exe"));
    EXPECT_EQ(testing_support::ReadContent(folder / L"B 2.exe"), "program");
    // A name is a name in the folder: nothing that leads out of it.
    EXPECT_EQ(FailureNumber(rename, L"B 2.exe", L"..\\B.exe"), static_cast<unsigned long>(ERROR_INVALID_NAME));
    held.Delete(L"B 2.exe");
    EXPECT_FALSE(testing_support::Exists(folder / L"B 2.exe"));
    EXPECT_TRUE(testing_support::Exists(folder / L"B_old.exe"));
    testing_support::SetAttributes(folder / L"B_old.exe", FILE_ATTRIBUTE_READONLY);
    // Delete doesn't clear the read-only attribute for the caller: the file has to be made
    // writable first.
    EXPECT_THROW(held.Delete(L"B_old.exe"), Failure);
    EXPECT_THROW(held.Delete(L"B 2.exe"), Failure);
}

TEST(Files, CopyReplacesItsTarget) {
    TempFolder folder;
    // The length is given because of the zero byte inside: 3 + 1 + 5 = 9 bytes. Without it the
    // string would end at "new".
    folder.Write(L"new.zup", std::string("new\0build", 9));
    // The old content is longer, so a copy that wrote over it without cutting the file would leave
    // a tail behind.
    folder.Write(L"B.exe", "old build, longer than the new one");
    const auto copy = [](const std::wstring& from, const std::wstring& to) { CopyFileFlushed(from, to); };
    copy(folder / L"new.zup", folder / L"B.exe");
    EXPECT_EQ(testing_support::ReadContent(folder / L"B.exe"), std::string("new\0build", 9));
    EXPECT_EQ(FailureNumber(copy, folder / L"missing.zup", folder / L"B.exe"),
              static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
}

// A name typed in another letter case, or as its 8.3 short name, is found spelled as the folder
// spells it; a wildcard finds nothing, so that a typed "*" never stands for a file.
TEST(Files, LookupSpellsTheNameAsTheFolderDoes) {
    TempFolder folder;
    folder.Write(L"Data Logger.exe");
    folder.MakeFolder(L"Sub");
    wchar_t shortName[MAX_PATH] = L"";
    // On a volume that keeps no short names this gives the long path back, and the third case then
    // repeats the first.
    GetShortPathNameW((folder / L"Data Logger.exe").c_str(), shortName, MAX_PATH);
    const std::wstring shortPath = shortName;
    struct Case {
        std::wstring path;
        std::optional<std::wstring> name;
        bool folder;
    } cases[] = {
        {folder / L"Data Logger.exe", L"Data Logger.exe", false},
        {folder / L"DATA LOGGER.EXE", L"Data Logger.exe", false},
        {shortPath, L"Data Logger.exe", false},
        {folder / L"sub", L"Sub", true},
        {folder / L"Data*.exe", std::nullopt, false},
        {folder / L"Missing.exe", std::nullopt, false},
        {folder / L"Missing\\Data Logger.exe", std::nullopt, false},
    };
    for (const Case& c : cases) {
        const auto entry = Lookup(c.path);
        // Stops the test on a mismatch, since the lines below read both the entry and the expected
        // name.
        ASSERT_EQ(entry.has_value(), c.name.has_value()) << platform::ToUtf8(c.path);
        if (!entry) continue;
        EXPECT_EQ(entry->name, *c.name);
        EXPECT_EQ((entry->attributes & kDirectory) != 0, c.folder);
    }
}

TEST(Files, TheSameFolderHasOneIdentityByEveryPath) {
    TempFolder folder;
    const std::wstring other = testing_support::OtherSpelling(folder.Path());
    // Were both spellings the same, the comparison below would prove nothing.
    ASSERT_NE(other, folder.Path());
    EXPECT_TRUE(IdentityOf(folder.Path()) == IdentityOf(other));
    EXPECT_FALSE(IdentityOf(folder.Path()) == IdentityOf(folder.MakeFolder(L"Sub")));
    EXPECT_THROW(IdentityOf(folder / L"Missing"), Failure);
}

// The system takes what fits of a write to a drive that fills, and says nothing of why the rest
// was not written: the writes go on until one fails with the drive's own reason.
TEST(Files, AWriteToADriveThatFillsIsReportedAsAFullDrive) {
    if (!testing_support::HasSmallTestDrive()) GTEST_SKIP() << "no small test drive T:";
    TempFolder small(L"T:\\Filling");
    const std::wstring path = small / L"big.bin";
    // Declared after the folder, so the handle is closed before the folder object is destroyed. It
    // is opened without sharing, so nothing else can open the file until then.
    platform::FileHandle file = platform::OwnFile(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file);
    // 3 << 20 is 3,145,728 bytes, three times what the drive holds, so the write can't fit even
    // when the drive starts empty.
    const std::string block(3 << 20, 'x');
    try {
        WriteAll(file.get(), block.data(), block.size(), L"Write", path);
        FAIL() << "3 MiB written to a 1 MiB drive";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Number(), static_cast<unsigned long>(ERROR_DISK_FULL));
    }
}
