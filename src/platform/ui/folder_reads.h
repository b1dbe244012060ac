// One read of a folder per user action: when the folder list opens a folder, the file list
// shows the same listing instead of reading the folder again.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/os/folder_entries.h"

namespace platform {

// Every entry of a folder but "." and ".."; fails when the folder cannot be listed. Inside a
// ReadOnce scope a folder is read once; fresh reads it again all the same.
std::shared_ptr<const std::vector<FolderEntry>> ReadFolder(const std::wstring& folder, bool fresh = false);

// Held for the length of one event; nested scopes share the outermost one.
class ReadOnce {
public:
    ReadOnce();
    ~ReadOnce();
    ReadOnce(const ReadOnce&) = delete;
    ReadOnce& operator=(const ReadOnce&) = delete;
};

}  // namespace platform
