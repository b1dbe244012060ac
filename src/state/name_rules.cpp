#include "state/name_rules.h"

#include <algorithm>

namespace modUpgrade {
namespace {

std::optional<std::wstring> Before(const std::wstring& name, const std::wstring& marker) {
    const size_t at = name.find(marker);
    if (at == std::wstring::npos) return std::nullopt;
    return name.substr(0, at);
}

}  // namespace

std::optional<std::wstring> UpgradeBaseName(const std::wstring& upgradeFile) {
    if (auto beforeParenthesis = Before(upgradeFile, L"(")) return beforeParenthesis;
    return Before(upgradeFile, L".zup");
}

std::wstring UnderscoresToSpaces(std::wstring name) {
    std::replace(name.begin(), name.end(), L'_', L' ');
    return name;
}

std::optional<std::wstring> ProgramName(const std::wstring& programFile) { return Before(programFile, L".exe"); }

std::wstring BackupName(const std::wstring& baseName) { return baseName + L"_old.exe"; }

std::wstring DefaultProgramFolder(const std::wstring& baseName) { return L"C:\\Program Files\\" + baseName + L"\\"; }

}  // namespace modUpgrade
