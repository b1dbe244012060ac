// The real window, started as the program starts it, with the seams in place.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "platform/os/elevation.h"
#include "platform/os/error_numbers.h"
#include "platform/os/failure.h"
#include "platform/os/text.h"
#include "support/seams.h"
#include "support/temp_folder.h"
#include "window/frmUpgrade.h"

namespace testing_support {

class FormTest : public testing::Test {
protected:
    // Starts the window with the shell reporting this documents folder (no trailing "\").
    void Start(const std::wstring& documentsFolder);
    void Start() { Start(WithoutSlash(documents.Path())); }

    // A user's click on a file of the file list; false when the list does not show it.
    bool ClickFile(const std::wstring& name);

    static std::wstring WithoutSlash(const std::wstring& folder) { return folder.substr(0, folder.size() - 1); }

    // Shell folders the test adds to the ones Start reports.
    std::map<int, std::wstring> moreFolders;
    TempFolder documents;
    // The local application data the shell reports, where a job keeps pointers and its history.
    TempFolder appData;
    // The folder the shell reports for programs, in place of the system's own.
    TempFolder programFiles;
    MessageRecorder messages;
    // No child of the utility starts unless a test says how: the prompt is declined, and the
    // test fails, unless the test replaces this.
    const platform::Seam<platform::Child(HWND__*, const std::wstring&)>::Replacement noChild =
        platform::StartElevatedSeam().Replace([](HWND__*, const std::wstring& parameters) -> platform::Child {
            ADD_FAILURE() << "a child was started: " << platform::ToUtf8(parameters);
            platform::ThrowError(platform::kCancelled, L"Start with administrator rights");
        });
    std::unique_ptr<ShellFolders> folders;
    std::unique_ptr<frmUpgrade> form;
};

// The host folder behind the test drive R:, as a Windows path ending in "\".
std::wstring RemovableDriveFolder();

}  // namespace testing_support
