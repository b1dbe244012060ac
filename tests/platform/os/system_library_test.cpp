#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/os/system_library.h"
#include "support/temp_folder.h"

// Once the process has said where DLLs come from, a DLL planted beside the program is never loaded
// by its name, as one in a downloads folder would be; the system's own still are.
TEST(SystemLibrary, ADllBesideTheProgramIsNeverLoadedByName) {
    wchar_t self[MAX_PATH];
    ASSERT_TRUE(GetModuleFileNameW(nullptr, self, MAX_PATH));
    const std::wstring beside = std::wstring(self).substr(0, std::wstring(self).rfind(L'\\') + 1) + L"brevlo-planted.dll";
    ASSERT_TRUE(CopyFileW((testing_support::TestProgram(L"planted") + L"\\version.dll").c_str(), beside.c_str(), FALSE));
    platform::LoadDllsFromTheSystemOnly();
    const HMODULE planted = LoadLibraryW(L"brevlo-planted.dll");
    if (planted) FreeLibrary(planted);
    DeleteFileW(beside.c_str());
    EXPECT_EQ(planted, nullptr) << "the DLL beside the program was loaded";
    const HMODULE system = LoadLibraryW(L"version.dll");
    EXPECT_NE(system, nullptr);
    if (system) FreeLibrary(system);
}
