// Yes/no questions about the file system.
#pragma once

#include <string>

namespace modNoCase {

// Whether folder (ending in "\") holds a file called name; hidden and system files count,
// folders do not. A failing listing (an unavailable drive) is the caller's failure.
bool FileExistsIn(const std::wstring& folder, const std::wstring& name);

// Whether parent (ending in "\") holds a folder called name in any letter case. A failing
// listing or attribute read is the caller's failure.
bool SubfolderExistsNoCase(const std::wstring& parent, const std::wstring& name);

}  // namespace modNoCase
