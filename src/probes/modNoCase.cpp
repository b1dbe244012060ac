#include "probes/modNoCase.h"

#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/recovery.h"
#include "platform/text.h"

namespace modNoCase {

using namespace platform;

bool FileExistsIn(const std::wstring& folder, const std::wstring& name) {
    DirListing listing;
    return !EqualsNoCase(listing.First(folder + name, kReadOnly | kHidden | kSystem | kArchive), L"");
}

bool SubfolderExistsNoCase(const std::wstring& parent, const std::wstring& name) {
    bool answer = false;
    WithRecovery(
        [&] {
            DirListing listing;
            for (std::wstring found = listing.First(parent, kDirectory); !found.empty(); found = listing.Next()) {
                if (EqualsNoCase(found, L".") || EqualsNoCase(found, L"..")) continue;
                if ((GetAttributes(parent + found) & kDirectory) && EqualsNoCase(found, name)) {
                    answer = true;
                    break;
                }
            }
        },
        [&](const Failure& failure) {
            ShowMessage(Lines({L"Error encountered during Events Folder check.",
                               L"Error Number: " + std::to_wstring(failure.Number()),
                               L"Error Description: " + failure.Description()}));
            answer = false;
        });
    return answer;
}

}  // namespace modNoCase
