/*
 * Works out file names from one another as text alone, without looking at the disk.
 * UpgradeBaseName and ProgramName cut a file name down to a base name, and the builders add an
 * ending to it. IsBackupName and IsDatedName recognise what BackupName and DatedName build, so
 * each pair must change together.
 */
#include "apply/rules/name_rules.h"

#include <algorithm>
#include <cwchar>

#include "platform/os/text.h"

namespace apply {
namespace {

std::optional<std::wstring> Before(const std::wstring& name, const std::wstring& marker) {
    const size_t at = platform::FindNoCase(name, marker);
    if (at == std::wstring::npos) return std::nullopt;
    return name.substr(0, at);
}

bool EndsWithNoCase(const std::wstring& name, const std::wstring& end) {
    return name.size() >= end.size() && platform::EqualsNoCase(name.substr(name.size() - end.size()), end);
}

}  // namespace

std::optional<std::wstring> UpgradeBaseName(const std::wstring& upgradeFile) {
    // "(" is tried first: "My_Tool(1.2).zup" gives "My Tool".
    auto baseName = Before(upgradeFile, L"(");
    if (!baseName) baseName = Before(upgradeFile, L".zup");
    if (!baseName) return std::nullopt;
    std::replace(baseName->begin(), baseName->end(), L'_', L' ');
    // When only spaces and dots are left the search gives npos, and npos + 1 is 0, so the whole
    // name is erased and the next line gives nothing.
    baseName->erase(baseName->find_last_not_of(L" .") + 1);
    if (baseName->empty()) return std::nullopt;
    return baseName;
}

std::optional<std::wstring> ProgramName(const std::wstring& programFile) {
    if (!EndsWithNoCase(programFile, L".exe")) return std::nullopt;
    // The first ".exe" cuts, not the last: "a.exe.exe" gives "a".
    return Before(programFile, L".exe");
}

std::wstring ProgramFileOf(const std::wstring& baseName) { return baseName + L".exe"; }

bool IsBackupName(const std::wstring& fileName) { return EndsWithNoCase(fileName, L"_old.exe"); }

std::wstring BackupName(const std::wstring& baseName) { return baseName + L"_old.exe"; }

std::wstring DatedName(const std::wstring& baseName, const std::wstring& mmddyy) { return baseName + mmddyy + L".exe"; }

bool IsDatedName(const std::wstring& baseName, const std::wstring& name) {
    const std::wstring pattern = L"00.00.00.exe";
    // The length is tested first, which keeps the indexing below in range: "Tool" needs 4 + 12 =
    // 16 characters.
    if (name.size() != baseName.size() + pattern.size() || !platform::EqualsNoCase(name.substr(0, baseName.size()), baseName) ||
        !EndsWithNoCase(name, L".exe"))
        return false;
    // Checks the shape only, so 99.99.99 passes as well.
    for (size_t i = 0; i < 8; ++i) {
        const wchar_t c = name[baseName.size() + i];
        if (pattern[i] == L'0' ? !(c >= L'0' && c <= L'9') : c != L'.') return false;
    }
    return true;
}

bool IsPlainName(const std::wstring& name) {
    if (name.empty() || name.size() > 255 || name == L"." || name == L"..") return false;
    for (wchar_t c : name)
        if (c < 32 || std::wcschr(L"\\/:*?\"<>|", c)) return false;
    return true;
}

bool IsDeviceName(const std::wstring& name) {
    // What comes before the first dot counts, trailing spaces dropped, as Windows reads it.
    std::wstring base = name.substr(0, name.find(L'.'));
    // "NUL .txt" comes down to "NUL" here.
    base.erase(base.find_last_not_of(L' ') + 1);
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (platform::EqualsNoCase(base, device)) return true;
    // COM and LPT with one digit; Windows counts the superscripts 1 to 3 as digits too.
    const std::wstring prefix = base.substr(0, 3);
    // The length is tested before base[3] is read. "COM10" has five characters and is an ordinary
    // name.
    return base.size() == 4 && (platform::EqualsNoCase(prefix, L"COM") || platform::EqualsNoCase(prefix, L"LPT")) &&
           ((base[3] >= L'1' && base[3] <= L'9') || base[3] == L'\u00b9' || base[3] == L'\u00b2' || base[3] == L'\u00b3');
}

std::wstring DefaultProgramFolder(const std::wstring& programFiles, const std::wstring& baseName) {
    return programFiles + baseName + L"\\";
}

}  // namespace apply
