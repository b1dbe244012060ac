// The two jobs behind "OK": file operations only, no UI. Names that could hit the wrong file are
// refused with apply::Refusal before anything changes. A failure throws platform::Failure after
// the program and its backups have been put back under their names; progress tells how far the
// job got.
#pragma once

#include <cstdint>

#include "platform/files.h"
#include "state/modUpgrade.h"

namespace apply {

// The executable becomes the single backup, base name + "_old.exe", and the upgrade file takes
// its name. Sets strProgramFile to base name + ".exe" first. Progress: 0 old backup, 1 program
// attributes, 2 backup rename, 3 upgrade put in place, 4 done.
// copying hears how far the copy of the upgrade file is.
void Upgrade(modUpgrade::AppState& state, std::int16_t& progress, const platform::CopyProgress& copying = {});

// The executable is set aside as base name + today's "mm.dd.yy" + ".exe" and the backup takes
// the clicked name.
void Downgrade(const modUpgrade::AppState& state);

}  // namespace apply
