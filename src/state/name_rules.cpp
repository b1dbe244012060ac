/*
 * Derives names from file names by cutting at a marker or adding a suffix or folder; it works on
 * text alone and never looks at the disk.
 */
#include "state/name_rules.h"

#include <algorithm>

#include "platform/text.h"

namespace modUpgrade {
namespace {

std::optional<std::wstring> Before(const std::wstring& name, const std::wstring& marker) {
    const size_t at = platform::FindNoCase(name, marker);
    if (at == std::wstring::npos) return std::nullopt;
    return name.substr(0, at);
}

}  // namespace

std::optional<std::wstring> UpgradeBaseName(const std::wstring& upgradeFile) {
    // A "(" wins wherever it stands; ".zup" is tried only without one. "My_Tool(2.1).zup" gives
    // "My_Tool", then "My Tool".
    auto baseName = Before(upgradeFile, L"(");
    if (!baseName) baseName = Before(upgradeFile, L".zup");
    if (!baseName) return std::nullopt;
    std::replace(baseName->begin(), baseName->end(), L'_', L' ');
    // Runs after the replacement, so a trailing "_" goes too. With nothing but spaces and dots,
    // npos + 1 is 0 and the whole name is erased.
    baseName->erase(baseName->find_last_not_of(L" .") + 1);
    if (baseName->empty()) return std::nullopt;
    return baseName;
}

std::optional<std::wstring> ProgramName(const std::wstring& programFile) { return Before(programFile, L".exe"); }

bool IsBackupName(const std::wstring& fileName) { return platform::FindNoCase(fileName, L"_old") != std::wstring::npos; }

std::wstring BackupName(const std::wstring& baseName) { return baseName + L"_old.exe"; }

std::wstring DefaultProgramFolder(const std::wstring& baseName) { return L"C:\\Program Files\\" + baseName + L"\\"; }

}  // namespace modUpgrade
