/*
 * Makes links with the host's ln and notes each one made, so that they can be taken away again.
 * To, ToHost and Hard differ in how they name the target; Make does the work for all three.
 */
#include "support/links.h"

#include "support/temp_folder.h"

namespace testing_support {

Links::~Links() { RemoveAll(); }

bool Links::To(const std::wstring& link, const std::wstring& target) {
    const auto host = UnixName(target);
    return host && Make(link, *host, false);
}

bool Links::ToHost(const std::wstring& link, const std::string& hostTarget) { return Make(link, hostTarget, false); }

bool Links::Hard(const std::wstring& link, const std::wstring& file) {
    const auto host = UnixName(file);
    return host && Make(link, *host, true);
}

bool Links::Make(const std::wstring& link, const std::string& hostTarget, bool hard) {
    const auto host = UnixName(link);
    // The paths go in as arguments, not as part of the command text, so spaces and quotes in them
    // do no harm; "--" keeps a leading dash from being read as an option.
    if (!host || !RunOnHost(hard ? "ln -- \"$1\" \"$2\"" : "ln -s -- \"$1\" \"$2\"", {hostTarget, *host}))
        return false;
    made_.push_back(*host);
    return true;
}

void Links::RemoveAll() {
    // -L holds for symbolic links alone, so a plain file now under the name is left.
    for (const std::string& link : made_) RunOnHost("[ ! -L \"$1\" ] || rm -f -- \"$1\"", {link});
    made_.clear();
}

}  // namespace testing_support
