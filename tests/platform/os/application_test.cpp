/*
 * Checks the application's folder, version and title against the running executable and the
 * build's version macros, then the version parser against bytes built in memory. VersionResource
 * lays out a resource holding a chosen version, so the parser can be tried without a real file.
 * The last test gives it bytes with no fixed part and expects a Failure.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/os/application.h"
#include "platform/os/failure.h"
#include "version.h"

using namespace platform;

TEST(Application, FolderIsTheExecutablesWithoutTrailingBackslash) {
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    const std::wstring path = exe;
    const std::wstring folder = ApplicationFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), L'\\');
    EXPECT_EQ(path.substr(0, folder.size() + 1), folder + L"\\");
    // No backslash after the folder's own means the executable lies directly in it, not deeper.
    EXPECT_EQ(path.find(L'\\', folder.size() + 1), std::wstring::npos);
}

TEST(Application, VersionComesFromTheVersionResource) {
    const Version version = ApplicationVersion();
    EXPECT_EQ(version.major, BREVLO_VERSION_MAJOR);
    EXPECT_EQ(version.minor, BREVLO_VERSION_MINOR);
    EXPECT_EQ(version.revision, BREVLO_VERSION_PATCH);
    EXPECT_EQ(ApplicationTitle(), L"Brevlo Upgrade Manager");
}

namespace {

// A version resource as the resource compiler lays it out: header, key, then the fixed part.
std::vector<unsigned char> VersionResource(WORD major, WORD minor, WORD revision) {
    // Six header bytes, the key with its terminator (32 bytes) and 2 of padding put the fixed part
    // at offset 40, a multiple of 4.
    std::vector<unsigned char> data(6 + sizeof L"VS_VERSION_INFO" + 2, 0);
    std::memcpy(data.data() + 6, L"VS_VERSION_INFO", sizeof L"VS_VERSION_INFO");
    VS_FIXEDFILEINFO info{};
    info.dwSignature = VS_FFI_SIGNATURE;
    // MAKELONG takes the low word first: 2.0.17 gives 0x00020000 here and 0x00110000 in the next
    // line.
    info.dwFileVersionMS = MAKELONG(minor, major);
    info.dwFileVersionLS = MAKELONG(0, revision);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&info);
    data.insert(data.end(), bytes, bytes + sizeof info);
    return data;
}

}  // namespace

TEST(Application, ParsesVersionsWithZeroParts) {
    const auto data = VersionResource(2, 0, 17);
    const Version version = ParseVersionResource(data.data(), data.size());
    EXPECT_EQ(version.major, 2);
    EXPECT_EQ(version.minor, 0);
    EXPECT_EQ(version.revision, 17);
}

TEST(Application, AResourceWithoutFixedPartIsAFailure) {
    std::vector<unsigned char> data(64, 0x5a);
    EXPECT_THROW(ParseVersionResource(data.data(), data.size()), Failure);
}
