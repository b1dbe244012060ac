// What a job leaves on the in-memory disk: no lock outlives its job there.
#include "support/names_left.h"

namespace testing_support {

Files ContentsLeft(const TempFolder& folder) { return Contents(folder); }

}  // namespace testing_support
