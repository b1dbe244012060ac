/*
 * Refuses names a job could not use without doubt, by their length and by what the folder already
 * holds. The lengths are checked first, without touching the disk; then one pass over the folder
 * matches its entries against the wanted names.
 */
#include "apply/rules/name_checks.h"

#include <vector>

#include "apply/rules/refusal.h"
#include "platform/os/files.h"
#include "platform/os/text.h"

namespace apply {
namespace {

using namespace platform;

// The longest file name Windows file systems take.
const size_t kLongestName = 255;

}  // namespace

void CheckNames(const std::wstring& folder, const std::wstring& programFile,
                std::initializer_list<std::wstring> names) {
    for (const std::wstring& name : names)
        if (name.size() > kLongestName)
            throw Refusal(L"The name of " + programFile + L" is too long for a backup. Nothing was changed.");

    const std::vector<std::wstring> wanted(names);
    std::vector<std::wstring> found(wanted.size());  // the first entry met for each name
    DirListing listing;
    // Hidden and system files and directories are listed too, since they occupy a name as well.
    const unsigned everything = kReadOnly | kHidden | kSystem | kDirectory | kArchive;
    for (std::wstring entry = listing.First(folder, everything); !entry.empty(); entry = listing.Next()) {
        for (size_t i = 0; i < wanted.size(); ++i) {
            if (!EqualsNoCase(entry, wanted[i])) continue;
            // With Tool_old.exe wanted, TOOL_OLD.EXE is noted when met, and tool_old.exe after it
            // is refused. One match alone is fine.
            if (!found[i].empty())
                throw Refusal(folder + L" holds both " + found[i] + L" and " + entry +
                              L": their names differ only in letter case, and Windows takes them for one file. "
                              L"Nothing was changed.");
            found[i] = entry;
        }
    }
}

}  // namespace apply
