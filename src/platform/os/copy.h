// The staging copy: large blocks, the disk fed as it goes, and the caller's thread free to hash
// each block and keep its window answering while the blocks are read and written.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/os/files.h"
#include "platform/os/held_folder.h"

namespace platform {

// Told how many bytes of how many are copied, after every block.
using CopyProgress = std::function<void(unsigned long long done, unsigned long long total)>;

// Sees each block of a copy once it is written, to hash it on the way.
using CopyBlocks = std::function<void(const void* block, size_t size)>;

// Fails, with ERROR_DISK_FULL, when the drive of folder (ending in "\") has less room than a
// copy of the file needs.
void CheckRoomFor(const FileReader& from, const std::wstring& folder);

// Writes the whole of from into the empty file to, through the handles they hold, and waits
// until the copy is on the disk. Checks the room first. Keeps the source's last-write time and
// its attributes but read-only, and fails when it cannot. A drive that fills meanwhile fails with
// ERROR_DISK_FULL. blocks and progress run on the calling thread, which answers messages sent to
// its windows meanwhile; what they throw ends the copy and comes through.
void CopyFileFlushed(const FileReader& from, const HeldFile& to, const CopyProgress& progress = {},
                     const CopyBlocks& blocks = {});
// The same by paths: the target is made, or replaced.
void CopyFileFlushed(const std::wstring& from, const std::wstring& to, const CopyProgress& progress = {},
                     const CopyBlocks& blocks = {});

}  // namespace platform
