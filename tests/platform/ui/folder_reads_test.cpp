/*
 * Checks how ReadFolder lists a folder and when it reuses a listing: while a ReadOnce object
 * lives, repeated reads give the first result unless a fresh one is asked for. Files are added
 * between reads, so the entry count tells an old listing from a new one.
 */
#include <gtest/gtest.h>

#include "platform/os/failure.h"
#include "platform/ui/folder_reads.h"
#include "support/temp_folder.h"

using namespace platform;

namespace {

size_t Count(const std::wstring& folder, bool fresh = false) { return ReadFolder(folder, fresh)->size(); }

}  // namespace

TEST(ReadFolder, OneUserActionReadsAFolderOnce) {
    testing_support::TempFolder folder;
    folder.Write(L"a.zup");
    {
        // The scope stands for one user action; the read after it must see all three files.
        ReadOnce action;
        EXPECT_EQ(Count(folder.Path()), 1u);
        folder.Write(L"b.zup");
        EXPECT_EQ(Count(folder.Path()), 1u) << "read again inside one action";
        const std::wstring noSlash = folder.Path().substr(0, folder.Path().size() - 1);
        EXPECT_EQ(Count(noSlash), 1u) << "the same folder written without its backslash";
        EXPECT_EQ(Count(folder.Path(), true), 2u) << "a fresh read";
    }
    folder.Write(L"c.zup");
    EXPECT_EQ(Count(folder.Path()), 3u) << "the next action reads it again";
}

TEST(ReadFolder, ListsEverythingButDotEntriesAndFailsForAMissingFolder) {
    testing_support::TempFolder folder;
    folder.Write(L".hidden");
    folder.MakeFolder(L"sub");
    const auto entries = ReadFolder(folder.Path());
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_THROW(ReadFolder(folder / L"missing"), Failure);
    EXPECT_TRUE(ReadFolder(folder / L"sub")->empty());
}
