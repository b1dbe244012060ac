/*
 * Builds a request from plain arguments and runs it as an upgrade or a downgrade, handing back the
 * job's outcome.
 */
#include "support/jobs.h"

#include "apply/rules/request.h"

namespace testing_support {

apply::Outcome RunJobOn(bool upgrade, const std::wstring& folder, const std::wstring& base,
                        const std::wstring& upgradeFile, const std::wstring& userFolder) {
    apply::Request request;
    request.programFolder = folder;
    request.baseName = base;
    request.upgradeFile = upgradeFile;
    // The click falls on the program itself: base "Tool X" gives "Tool X.exe".
    request.clickedName = base + L".exe";
    request.userFolder = userFolder;
    return upgrade ? apply::RunUpgrade(request) : apply::RunDowngrade(request);
}

}  // namespace testing_support
