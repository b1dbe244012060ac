// How file names turn into the names later steps use. Markers (".zup", ".exe", "_old") are found
// in any letter case, as Windows matches file names, and the first occurrence counts.
#pragma once

#include <optional>
#include <string>

namespace apply {

// The text before the first "(", or when there is none before the first ".zup", with every "_"
// made a space and trailing spaces and dots trimmed (no Windows name ends in them); nothing when
// the name has neither marker or leaves no name ("(1.2)Tool.zup").
std::optional<std::wstring> UpgradeBaseName(const std::wstring& upgradeFile);
// The text before the first ".exe"; nothing when the name does not end in ".exe".
std::optional<std::wstring> ProgramName(const std::wstring& programFile);
// Whether a file name is a backup's: it ends in "_old.exe".
bool IsBackupName(const std::wstring& fileName);
// The program's file name for a base name.
std::wstring ProgramFileOf(const std::wstring& baseName);
std::wstring BackupName(const std::wstring& baseName);
// base name + "mm.dd.yy" + ".exe": where a downgrade sets the program aside.
std::wstring DatedName(const std::wstring& baseName, const std::wstring& mmddyy);
// Whether name is a dated copy of the base name, of any date.
bool IsDatedName(const std::wstring& baseName, const std::wstring& name);
// A name of an entry in a folder and nothing more: no drive, no separator, not "." or "..", no
// wildcard or control character.
bool IsPlainName(const std::wstring& name);
// Whether Windows reads name as a device rather than a file: CON, PRN, AUX, NUL, COM1 to COM9,
// LPT1 to LPT9 (and the consoles' CONIN$ and CONOUT$), with any extension, in any letter case.
bool IsDeviceName(const std::wstring& name);
// programFiles (ending in "\") + base name + "\".
std::wstring DefaultProgramFolder(const std::wstring& programFiles, const std::wstring& baseName);

}  // namespace apply
