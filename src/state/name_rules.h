// How file names turn into the names later steps use. Markers (".zup", ".exe", "_old") are found
// in any letter case, as Windows matches file names, and the first occurrence counts.
#pragma once

#include <optional>
#include <string>

namespace modUpgrade {

// The text before the first "(", or when there is none before the first ".zup", with every "_"
// made a space and trailing spaces and dots trimmed (no Windows name ends in them); nothing when
// the name has neither marker or leaves no name ("(1.2)Tool.zup").
std::optional<std::wstring> UpgradeBaseName(const std::wstring& upgradeFile);
// The text before the first ".exe"; nothing when the name has none.
std::optional<std::wstring> ProgramName(const std::wstring& programFile);
// Whether a file name marks a backup ("_old" anywhere).
bool IsBackupName(const std::wstring& fileName);
std::wstring BackupName(const std::wstring& baseName);
std::wstring DefaultProgramFolder(const std::wstring& baseName);

}  // namespace modUpgrade
