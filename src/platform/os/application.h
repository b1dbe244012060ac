// What the running program knows of itself.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

struct Version {
    int major;
    int minor;
    int revision;
    int build = 0;  // the fourth part, which the utility's own version does not show
};

// Folder of the running executable: no trailing "\" except at a drive root ("C:\").
std::wstring ApplicationFolder();
// The product's name, as the executable's version resource gives it.
std::wstring ApplicationTitle();
// Read from the executable's own version resource.
Version ApplicationVersion();
// The fixed part of a version resource; a resource without one is a failure.
Version ParseVersionResource(const void* data, std::size_t size);

}  // namespace platform
