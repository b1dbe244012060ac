// The one layer every change a job or the crash repair makes to the disk passes: made files,
// writes, flushes, renames, removals, attribute changes, made folders, and the openings that show
// whether another program holds a file. Tests put a fault injector here; without one each change
// is made as asked.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/os/seam.h"

namespace platform {

struct FileChange {
    // Open: for writing and removal, whether a program is in use; Claim: for removal, whether
    // another holds a file the job renames or removes.
    enum class Kind { Create, Write, Flush, Rename, Delete, Attributes, MakeFolder, Open, Claim };
    FileChange(Kind kind, std::wstring path, std::wstring target = {})
        : kind(kind), path(std::move(path)), target(std::move(target)) {}

    Kind kind;
    std::wstring path;    // Flush: a file's, or a folder's (ending in "\"), whose entries go onto the disk
    std::wstring target;  // Rename: the new name
};

// Called before each change. A replacement that throws Failure fails the change, which is then
// not made.
Seam<void(const FileChange&)>& FileChangeSeam();

// Announces a change about to be made.
void BeforeChange(const FileChange& change);

// Called before each read of a file's content (files.h's FileReader, a small record) and each
// listing of a folder, with the path or the pattern, so that a test can act at, or fail, a chosen
// read; without a replacement nothing happens.
Seam<void(const std::wstring& path)>& FileReadSeam();

// Announces change and makes it with make, which throws Failure when the system fails it; a
// brief lock is waited out as patience.h says, each try announced anew.
void MakeChange(const FileChange& change, const std::function<void()>& make);

}  // namespace platform
