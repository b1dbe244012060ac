/*
 * Maps and unmaps a drive letter in one of two ways, chosen by whether UnixName answers: a link in
 * the Wine prefix, or a DOS device on Windows. Both report success only after checking that the
 * root appeared or went.
 */
#include "support/test_drive.h"

#include <windows.h>

#include <cctype>
#include <cstdlib>

#include "platform/os/paths.h"
#include "support/temp_folder.h"

namespace testing_support {
namespace {

// Wine keeps its drive letters as links in the prefix, and looks them up at every open.
std::string WineDriveLink(wchar_t letter) {
    const char* prefix = std::getenv("WINEPREFIX");
    if (!prefix) return {};
    // For the letter U the link is dosdevices/u: under the prefix, in lower case as Wine names it.
    return std::string(prefix) + "/dosdevices/" + static_cast<char>(std::tolower(letter)) + ":";
}

}  // namespace

TestDrive::TestDrive(wchar_t letter, std::wstring folder) : letter_(letter), folder_(std::move(folder)) {}

TestDrive::~TestDrive() { Unmap(); }

bool TestDrive::Map() {
    if (const auto target = UnixName(folder_)) {
        const std::string link = WineDriveLink(letter_);
        // The n keeps ln from following an existing link and making the new one inside the folder
        // it points to.
        return !link.empty() && RunOnHost("ln -sfn \"$1\" \"$2\"", {*target, link}) && Exists(Root());
    }
    const wchar_t device[] = {letter_, L':', 0};
    return DefineDosDeviceW(0, device, platform::WithoutTrailingSlash(folder_).c_str()) && Exists(Root());
}

bool TestDrive::Unmap() {
    if (UnixName(folder_)) {
        const std::string link = WineDriveLink(letter_);
        return !link.empty() && RunOnHost("rm -f \"$1\"", {link}) && !Exists(Root());
    }
    const wchar_t device[] = {letter_, L':', 0};
    return DefineDosDeviceW(DDD_REMOVE_DEFINITION, device, nullptr) && !Exists(Root());
}

std::wstring TestDrive::Root() const { return std::wstring(1, letter_) + L":\\"; }

}  // namespace testing_support
