// What the fault layer's power cut does to the disk itself, below the platform: one source file
// for the real disk, one for the native build's.
#pragma once

#include <optional>
#include <string>

namespace testing_support {

// path in upper case, as the file system compares names.
std::wstring UpperCase(const std::wstring& path);
// The size of the file at path; 0 when there is none.
unsigned long long SizeOnDisk(const std::wstring& path);
// A file as it is now, to be put back when a rename over it is undone.
struct KeptFile {
    std::string content;
    unsigned attributes = 0;
};
// Nothing when there is no file at path.
std::optional<KeptFile> KeepFile(const std::wstring& path);
void PutBack(const std::wstring& path, const KeptFile& kept);
// Puts back a rename the disk never kept: to takes the name from again.
void UndoRename(const std::wstring& to, const std::wstring& from);
// What another program does beneath a job: the file or folder from renamed to; false when it
// cannot be.
bool MoveOnDisk(const std::wstring& from, const std::wstring& to);
// A file the disk never kept is gone.
void DropFile(const std::wstring& path);
// What was written past flushed bytes is lost: cut off, or, with garbage, overwritten.
void KeepFlushed(const std::wstring& path, unsigned long long flushed, bool garbage);

}  // namespace testing_support
