// The staging copy: large blocks, the disk fed as it goes, each block seen on the way by a thread
// of the copy's own, and the caller's thread free to keep its windows answering.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/os/files.h"
#include "platform/os/held_folder.h"

namespace platform {

// Told how many bytes of how many are copied and seen, a few times a second and at the end.
using CopyProgress = std::function<void(unsigned long long done, unsigned long long total)>;

// Sees each block of a copy once it is written, one after another, to hash it on the way.
using CopyBlocks = std::function<void(const void* block, size_t size)>;

// Work on the calling thread once every block is written and seen, while the copy goes on to the
// disk. Work that takes long is begun sooner: the writing then never waits for the disk, which
// catches up meanwhile.
struct AfterWriting {
    std::function<void()> work;
    bool takesLong = false;
};

// Fails, with ERROR_DISK_FULL, when the drive of folder (ending in "\") has less room than a
// copy of the file needs.
void CheckRoomFor(const FileReader& from, const std::wstring& folder);

// Writes the whole of from into the empty file to, through the handles they hold, and waits
// until the copy is on the disk. Checks the room first. Keeps the source's last-write time and
// its attributes but read-only, and fails when it cannot. A drive that fills meanwhile fails with
// ERROR_DISK_FULL. progress runs on the calling thread, which answers messages sent to its windows
// meanwhile, blocks on a thread of the copy's; what either throws, or after, ends the copy and
// comes through.
void CopyFileFlushed(const FileReader& from, const HeldFile& to, const CopyProgress& progress = {},
                     const CopyBlocks& blocks = {}, const AfterWriting& after = {});
// The same by paths: the target is made, or replaced.
void CopyFileFlushed(const std::wstring& from, const std::wstring& to, const CopyProgress& progress = {},
                     const CopyBlocks& blocks = {}, const AfterWriting& after = {});

}  // namespace platform
