// A holder that comes once the job's checks are past, as a scanner does that opens a file the job
// has just looked at.
#pragma once

#include <optional>
#include <string>

#include "platform/os/file_changes.h"
#include "platform/os/files.h"
#include "platform/os/seam.h"

namespace testing_support {

// At the first change of kind on path, path is held for reading, against renaming and removal
// (platform::HoldForReading), until Release.
class HoldsLater {
public:
    HoldsLater(std::wstring path, platform::FileChange::Kind kind);
    void Release();

private:
    std::wstring path_;
    platform::FileChange::Kind kind_;
    std::optional<platform::FileReader> held_;
    platform::Seam<void(const platform::FileChange&)>::Replacement replacement_;
};

}  // namespace testing_support
