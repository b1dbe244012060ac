// What the utility asks of the Windows shell.
#pragma once

#include <string>
#include <vector>

#include "platform/os/seam.h"

namespace platform {

// Shell folder ids the utility asks for.
enum SpecialFolder : int {
    kProgramsFolder = 2,  // the user's Start menu Programs
    kDocumentsFolder = 5,
    kDesktopFolder = 16,
    kCommonDesktopFolder = 25,
    kLocalAppDataFolder = 28,  // the user's local application data
    kProgramFilesFolder = 38,  // where programs are installed: "C:\Program Files"
};

// The file-system path of a special folder without a trailing "\", or empty when the shell
// cannot report it.
std::wstring SpecialFolderPath(int id);

// Tests choose the folders here.
Seam<std::wstring(int)>& SpecialFolderSeam();

// The folder programs are installed in, ending in "\"; "C:\Program Files\" when the shell
// cannot say.
std::wstring ProgramFilesFolder();

// The application's own folder in the user's local application data, named by its title
// ("...\Brevlo Upgrade Manager\"); the application's folder stands in when the shell cannot say.
std::wstring UserDataFolder();

// The words the program was started with, after its own name, split as the shell splits them.
std::vector<std::wstring> CommandLineWords();

// Writes folder\linkName.lnk pointing at linkPath with linkArgs. A relative folder (such as
// "..\..\Desktop", or empty) is taken from the user's Start menu Programs folder; an absolute one
// is used as given. A folder that does not exist is a failure: no folder is ever made.
void fCreateShellLink(const std::wstring& folder, const std::wstring& linkName, const std::wstring& linkPath,
                      const std::wstring& linkArgs);

}  // namespace platform
