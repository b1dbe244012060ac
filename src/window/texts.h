// Texts the window shows in more than one place, and texts kept as they are on purpose. The
// refusals of a selection are the selection's own (apply/selection.h).
#pragma once

#include <string>

namespace texts {

inline constexpr wchar_t kHelpUpgradeStep1[] =
    L"Upgrading - Step 1: Browse to and Select the Upgrade File, then click OK";
inline constexpr wchar_t kHelpUpgradeStep2[] =
    L"Upgrading - Step 2: Browse to and Select the Program File, then click OK.";
inline constexpr wchar_t kHelpDowngrade[] = L"Downgrading - Step 1: Browse to and select the Program File, then click OK";

// Kept on purpose though they look wrong: each is the product's established wording, which users
// and their documents know.
// The window's caption names the product's earlier name.
inline constexpr wchar_t kCaption[] = L"Qorvane Upgrade Manager";
// "accesssible" with three s, and "A:\" whatever the drive.
inline constexpr wchar_t kNoDriveAtAll[] = L"A:\\ not accesssible.";
// The first line of the failure report, after a failed downgrade too.
inline constexpr wchar_t kFailureLine1[] = L"Unable to upgrade file. Make sure the file is not write protected.";
// The menu item "Create Shorcut for Brevlo Upgrade Manager" (res/menu.rc) keeps "Shorcut".

}  // namespace texts
