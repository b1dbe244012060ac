// Texts of the shell extras.
#pragma once

#include <string>

#include "platform/os/application.h"

// "<title>" CR LF "Version <major>.<minor>.<revision>", each a plain decimal.
std::wstring VersionMessage(const std::wstring& title, const platform::Version& version);
// The shortcut target in the application folder as the platform reports it: a drive root
// gives two backslashes in a row, as the shortcuts always had.
std::wstring ShortcutTarget(const std::wstring& applicationFolder);
