/*
 * Passes each disk change through a replaceable hook, repeats it while the patience rules allow,
 * and tells them the outcome of the last try.
 */
#include "platform/os/file_changes.h"

#include "platform/os/failure.h"
#include "platform/os/patience.h"

namespace platform {

Seam<void(const FileChange&)>& FileChangeSeam() {
    static Seam<void(const FileChange&)> seam([](const FileChange&) {});
    return seam;
}

void BeforeChange(const FileChange& change) { FileChangeSeam()(change); }

Seam<void(const std::wstring& path)>& FileReadSeam() {
    static Seam<void(const std::wstring& path)> seam([](const std::wstring&) {});
    return seam;
}

void MakeChange(const FileChange& change, const std::function<void()>& make) {
    for (int tries = 1;; ++tries) {
        try {
            // The hook runs inside the try block, so a Failure it throws is retried or passed on
            // just like one from make.
            BeforeChange(change);
            make();
        } catch (const Failure& failure) {
            if (Patience::TryAgain(change, failure.Number(), tries)) continue;
            Patience::Ended(change, tries, false);
            throw;
        }
        Patience::Ended(change, tries, true);
        return;
    }
}

}  // namespace platform
