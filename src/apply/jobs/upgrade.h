// The two jobs behind "OK": file operations only, no UI, so the window and a command line run the
// same code. Each keeps a journal while it changes files (records/journal.h), so that a job cut
// off is finished or undone later (crash_repair.h). A job holds the program's lock, and first repairs an
// earlier job on the program that was cut off. Names that could hit the wrong file are refused
// with apply::Refusal before anything changes. A failure throws apply::JobFailure after every
// file has been put back under its name that could be.
#pragma once

#include <optional>
#include <string>

#include "apply/rules/request.h"
#include "platform/os/copy.h"
#include "platform/os/failure.h"
#include "platform/os/files.h"

namespace apply {

// The executable becomes the single backup, base name + "_old.exe", and the upgrade file takes
// its name, base name + ".exe". First the checks of checks.h refuse a damaged upgrade, one for
// another processor, one not signed by a signed program's publisher, or one the program already
// is; then an older build is put to confirm (none given: it goes on). Nothing, with nothing
// changed, when confirm says no. The staged copy is checked again before it takes the program's
// place. copying hears how far the copy is.
std::optional<Done> Upgrade(const Request& request, const Confirm& confirm = {},
                            const platform::CopyProgress& copying = {});

// The executable the user clicked is set aside as base name + today's "mm.dd.yy" + ".exe", and
// the backup takes the clicked name.
Done Downgrade(const Request& request);

}  // namespace apply
