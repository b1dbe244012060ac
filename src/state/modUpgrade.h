// Everything that survives from one user action to the next; never saved.
#pragma once

#include <cstdint>
#include <string>

namespace modUpgrade {

struct AppState {
    std::int16_t intDowngradeMode = 0;  // 0 upgrade mode, 1 downgrade mode
    std::wstring strCurrentFolder;      // folder shown in the folder list, always ending in "\"
    std::wstring strSelectedName;       // last file clicked in the file list, no folder
    std::wstring strProgramFolder;      // folder of the program executable, ending in "\" when set
    std::wstring strProgramFile;        // file name of the program executable
    std::wstring strBaseName;           // the program's name without ".exe"
    std::int16_t intStep = 0;           // 0 choosing the upgrade file, 1 choosing the program file
    std::wstring strUpgradeFolder;      // folder of the chosen upgrade file, ending in "\"
    std::wstring strUpgradeFile;        // file name of the chosen upgrade file
    std::wstring strBackupName;         // strBaseName + "_old.exe", downgrade mode only
    std::wstring strAppFolder;          // folder of the running utility, ending in "\"
    std::wstring strDesktopFolder;      // the user's desktop + "\"
    std::wstring strCommonDesktopFolder;  // the all-users desktop + "\"
};

}  // namespace modUpgrade
