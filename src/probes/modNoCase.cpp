/*
 * Looks names up by listing a folder: a file by asking the listing for it, a subfolder by walking
 * the entries.
 */
#include "probes/modNoCase.h"

#include "platform/os/files.h"
#include "platform/os/text.h"

namespace modNoCase {

using namespace platform;

bool FileExistsIn(const std::wstring& folder, const std::wstring& name) {
    DirListing listing;
    return !listing.First(folder + name, kReadOnly | kHidden | kSystem | kArchive).empty();
}

bool SubfolderExistsNoCase(const std::wstring& parent, const std::wstring& name) {
    DirListing listing;
    for (std::wstring found = listing.First(parent, kDirectory); !found.empty(); found = listing.Next()) {
        if (EqualsNoCase(found, L".") || EqualsNoCase(found, L"..")) continue;
        // Attributes are read before names are compared, so a failing read on an earlier entry
        // ends the search even if the wanted folder comes later.
        if ((GetAttributes(parent + found) & kDirectory) && EqualsNoCase(found, name)) return true;
    }
    return false;
}

}  // namespace modNoCase
