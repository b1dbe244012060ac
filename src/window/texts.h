// Texts the window shows in more than one place.
#pragma once

namespace texts {

inline constexpr wchar_t kHelpUpgradeStep1[] =
    L"Upgrading - Step 1: Browse to and Select the Upgrade File, then click OK";
inline constexpr wchar_t kHelpUpgradeStep2[] =
    L"Upgrading - Step 2: Browse to and Select the Program File, then click OK.";
inline constexpr wchar_t kHelpDowngrade[] = L"Downgrading - Step 1: Browse to and select the Program File, then click OK";

inline constexpr wchar_t kWrongUpgradeFile[] = L"You've selected the wrong file. Please choose the Upgrade File.";
inline constexpr wchar_t kWrongProgramFile[] = L"You've selected the wrong file. Please choose the Program File.";

}  // namespace texts
