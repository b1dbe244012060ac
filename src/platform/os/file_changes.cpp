#include "platform/os/file_changes.h"

namespace platform {

Seam<void(const FileChange&)>& FileChangeSeam() {
    static Seam<void(const FileChange&)> seam([](const FileChange&) {});
    return seam;
}

void BeforeChange(const FileChange& change) { FileChangeSeam()(change); }

}  // namespace platform
