// How file names turn into the names later steps use. Every search is exact (case-sensitive)
// and finds the first occurrence.
#pragma once

#include <optional>
#include <string>

namespace modUpgrade {

// The text before the first "(", or when there is none before the first ".zup"; nothing when
// the name has neither (an extension in other letter case, "TOOL.ZUP").
std::optional<std::wstring> UpgradeBaseName(const std::wstring& upgradeFile);
// Every "_" becomes " ", one for one.
std::wstring UnderscoresToSpaces(std::wstring name);
// The text before the first ".exe"; nothing when the name has none.
std::optional<std::wstring> ProgramName(const std::wstring& programFile);
std::wstring BackupName(const std::wstring& baseName);
std::wstring DefaultProgramFolder(const std::wstring& baseName);

}  // namespace modUpgrade
