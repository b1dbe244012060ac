/*
 * Watches file changes through the seam and opens a matching file for reading, keeping the reader
 * until Release.
 */
#include "support/holds_later.h"

#include <utility>

#include "support/disk.h"

namespace testing_support {

HoldsLater::HoldsLater(std::wstring path, platform::FileChange::Kind kind)
    : path_(UpperCase(path)), kind_(kind),
      replacement_(platform::FileChangeSeam().Replace([this](const platform::FileChange& change) {
          // Only one reader is kept at a time; Release empties held_, so a later match is held
          // anew.
          if (!held_ && change.kind == kind_ && UpperCase(change.path) == path_)
              held_.emplace(platform::HoldForReading(change.path));
      })) {}

void HoldsLater::Release() { held_.reset(); }

}  // namespace testing_support
