/*
 * Asks two lookups by name, one for files and one for subfolders, about folders each test builds
 * for itself in a temporary place. Letter case and attributes must not matter, the kind of entry
 * must, and a parent that cannot be listed has to come back as platform::Failure, not as false.
 * The subfolder tests keep a MessageRecorder alive around the call, so that a message shown on the
 * way fails them too.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/os/failure.h"
#include "platform/os/text.h"
#include "probes/modNoCase.h"
#include "support/seams.h"
#include "support/temp_folder.h"

using modNoCase::FileExistsIn;
using modNoCase::SubfolderExistsNoCase;
using testing_support::TempFolder;

TEST(FileExistsIn, FindsHiddenReadOnlyAndSystemFilesInAnyLetterCase) {
    TempFolder folder;
    folder.Write(L"Tool X_old.exe");
    testing_support::SetAttributes(folder / L"Tool X_old.exe", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
    folder.Write(L"system.exe");
    testing_support::SetAttributes(folder / L"system.exe", FILE_ATTRIBUTE_SYSTEM);
    EXPECT_TRUE(FileExistsIn(folder.Path(), L"Tool X_old.exe"));
    EXPECT_TRUE(FileExistsIn(folder.Path(), L"TOOL X_OLD.EXE"));
    EXPECT_TRUE(FileExistsIn(folder.Path(), L"system.exe"));
    // The name has to match as a whole: Tool X_old.exe, which begins the same way, is no answer
    // for Tool X.exe.
    EXPECT_FALSE(FileExistsIn(folder.Path(), L"Tool X.exe"));
}

TEST(FileExistsIn, IsFalseForAFolderOfThatName) {
    TempFolder folder;
    folder.MakeFolder(L"Tool X_old.exe");
    EXPECT_FALSE(FileExistsIn(folder.Path(), L"Tool X_old.exe"));
}

TEST(FileExistsIn, AFolderThatVanishedIsTheCallersFailure) {
    TempFolder folder;
    const std::wstring gone = folder.MakeFolder(L"gone");
    testing_support::RemoveTree(gone);
    EXPECT_THROW(FileExistsIn(gone, L"Tool X.exe"), platform::Failure);
    // Relies on the machine having no drive Q, so that even the root cannot be listed.
    EXPECT_THROW(FileExistsIn(L"Q:\\", L"Tool X.exe"), platform::Failure);
}

TEST(SubfolderExistsNoCase, MatchesAFolderInAnyLetterCase) {
    testing_support::MessageRecorder messages;
    TempFolder parent;
    parent.MakeFolder(L"PROGRAM FILES");
    EXPECT_TRUE(SubfolderExistsNoCase(parent.Path(), L"Program Files"));
    EXPECT_TRUE(SubfolderExistsNoCase(L"C:\\", L"Program Files"));
    EXPECT_TRUE(messages.Messages().empty());
}

TEST(SubfolderExistsNoCase, IsFalseForAPlainFileOfThatName) {
    testing_support::MessageRecorder messages;
    TempFolder parent;
    parent.Write(L"Program Files");
    // A folder whose name only begins with the wanted one must not turn the answer to true.
    parent.MakeFolder(L"Program Files (x86)");
    EXPECT_FALSE(SubfolderExistsNoCase(parent.Path(), L"Program Files"));
    EXPECT_TRUE(messages.Messages().empty());
}

// A probe shows nothing: its caller decides what the user sees.
TEST(SubfolderExistsNoCase, AFailingListingIsTheCallersFailure) {
    testing_support::MessageRecorder messages;
    TempFolder parent;
    try {
        SubfolderExistsNoCase(parent / L"missing\\", L"Program Files");
        ADD_FAILURE() << "a missing parent was answered";
    } catch (const platform::Failure& failure) {
        EXPECT_EQ(failure.Number(), static_cast<unsigned long>(ERROR_PATH_NOT_FOUND));
        // The failure names the search pattern, the parent with * added, not the parent as it was
        // passed.
        EXPECT_EQ(failure.Path(), parent / L"missing\\*");
    }
    EXPECT_TRUE(messages.Messages().empty());
}
