// What text.h asks of the system: one source file for each platform.
#pragma once

namespace platform {

// c in upper case, as the file system compares names.
wchar_t SystemUpperCase(wchar_t c);

}  // namespace platform
