// Names that lead elsewhere than they say: symbolic links, junctions, and files with more than
// one name. A name is itself when the system's final path of what it opens is the path it was
// opened by; this holds under Wine too, which follows a link to a file on every open.
#pragma once

#include <string>

#include "platform/os/failure.h"

namespace platform {

// path leads to target (empty when it is another name of one file, whose other name is unknown).
class LinkFound : public Failure {
public:
    LinkFound(const std::wstring& path, const std::wstring& target);
    // target, or "another file" when it is unknown.
    const std::wstring& LeadsTo() const { return leadsTo_; }

private:
    std::wstring leadsTo_;
};

// The path the system knows an open file or folder by: "C:\...", or "\\server\share\..." for a
// share's.
std::wstring FinalPathOf(void* handle, const std::wstring& openedAs);

// Whether the entry at path is a link, as its folder lists it (never following it).
bool IsListedAsLink(const std::wstring& path);

// Fails with LinkFound unless the file or folder open as handle is itself at expected, a final path:
// no link on its way, not a link itself, and for a file one name only.
void RequireItself(void* handle, const std::wstring& path, const std::wstring& expected);

}  // namespace platform
