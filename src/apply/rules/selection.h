// How what the user chose becomes a job: an upgrade file and then the program file it replaces,
// or a program file to take back to its backup. The window asks these rules one click at a time,
// the command line for the files it is given all at once; both refuse with the same words
// (apply::Refusal), and the job names its files as their folder spells them.
#pragma once

#include <string>

#include "apply/rules/request.h"

namespace apply {

inline constexpr wchar_t kWrongUpgradeFile[] = L"You've selected the wrong file. Please choose the Upgrade File.";
inline constexpr wchar_t kWrongProgramFile[] = L"You've selected the wrong file. Please choose the Program File.";
inline constexpr wchar_t kNoBackup[] = L"Backup copy of the program does not exist. Downgrade not possible.";
// A program file whose name is not the upgrade's base name.
std::wstring NotThisProgram(const std::wstring& programName, const std::wstring& baseName);

struct UpgradeFileChoice {
    std::wstring file;      // as its folder spells it
    std::wstring baseName;  // the program's name it is for
};
// The upgrade file name in folder (ending in "\"): refused when it is not there or is a folder,
// when its name has no base name, and when it is not a whole program.
UpgradeFileChoice ChooseUpgradeFile(const std::wstring& folder, const std::wstring& name);

struct ProgramChoice {
    std::wstring chosen;       // the file chosen, as its folder spells it
    std::wstring programFile;  // the file the job changes, spelled the same way
    std::wstring baseName;     // its name without ".exe"
};
// The program file name in folder to be replaced by upgradeFile, made for baseName: refused when
// it is not there or is a folder, when its name is not a program's or is a backup's, when it is
// another program's, when the upgrade is built for another processor, and when the program is
// signed and the upgrade is not signed by its publisher (otherPublisher: by any).
ProgramChoice ChooseProgramToUpgrade(const std::wstring& upgradeFile, const std::wstring& baseName,
                                     const std::wstring& folder, const std::wstring& name, bool otherPublisher = false);
// The program file name in folder to be taken back to its backup: refused as above, when it has
// no backup beside it, and when the backup is not a whole program for the program's processor.
// With expectedSha256, the build asked for: a program that is that build already is AlreadyDone.
ProgramChoice ChooseProgramToDowngrade(const std::wstring& folder, const std::wstring& name,
                                       const std::string& expectedSha256 = {});

// The same rules for files named by their full paths, both at once. A command changes exactly
// the program it names: a name the upgrade would not replace itself ("Tool.exe.exe" stands
// for "Tool.exe") is refused.
Request SelectUpgrade(const std::wstring& upgradePath, const std::wstring& programPath, bool otherPublisher = false);
Request SelectDowngrade(const std::wstring& programPath, const std::string& expectedSha256 = {});

}  // namespace apply
