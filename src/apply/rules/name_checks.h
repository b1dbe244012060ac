// Checks of the names a job will give files, made before anything on disk changes.
#pragma once

#include <initializer_list>
#include <string>

namespace apply {

// Throws Refusal when a name is longer than a file name may be, or when folder (ending in "\")
// holds two entries that both match one of the names in some letter case: Windows takes such
// names for one, so a rename could land on the wrong file.
void CheckNames(const std::wstring& folder, const std::wstring& programFile,
                std::initializer_list<std::wstring> names);

}  // namespace apply
