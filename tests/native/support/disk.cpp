// The power cut's work on the in-memory disk.
#include "support/disk.h"

#include "memory_disk.h"

namespace testing_support {

std::wstring UpperCase(const std::wstring& path) { return memory_disk::Upper(path); }

unsigned long long SizeOnDisk(const std::wstring& path) {
    const auto node = memory_disk::Find(path);
    return node ? node->content.size() : 0;
}

std::optional<KeptFile> KeepFile(const std::wstring& path) {
    std::lock_guard<std::recursive_mutex> lock(memory_disk::Lock());
    const auto node = memory_disk::Find(path);
    if (!node || node->folder) return std::nullopt;
    return KeptFile{node->content, node->attributes};
}

void PutBack(const std::wstring& path, const KeptFile& kept) {
    // Held across both calls, so nobody meets the file with its content back and its attributes
    // not yet; the lock is recursive because the calls inside take it again.
    std::lock_guard<std::recursive_mutex> lock(memory_disk::Lock());
    memory_disk::WriteFile(path, kept.content);
    memory_disk::Find(path)->attributes = kept.attributes;
}

bool MoveOnDisk(const std::wstring& from, const std::wstring& to) {
    std::lock_guard<std::recursive_mutex> lock(memory_disk::Lock());
    const auto node = memory_disk::Find(from);
    const auto folder = memory_disk::ParentOf(from), home = memory_disk::ParentOf(to);
    // All is checked before anything changes, so false means the disk is as it was. A new spelling
    // of the same name also gives false, since Find(to) meets the file itself.
    if (!node || !folder || !home || memory_disk::Find(to)) return false;
    // The entry is erased before the name changes, since entries are keyed by name; node keeps the
    // file alive until Insert.
    folder->entries.erase(memory_disk::KeyOf(*folder, *node));
    node->name = to.substr(to.rfind(L'\\') + 1);
    memory_disk::Insert(*home, node);
    return true;
}

void UndoRename(const std::wstring& to, const std::wstring& from) { MoveOnDisk(to, from); }

void DropFile(const std::wstring& path) { memory_disk::RemoveTree(path); }

void KeepFlushed(const std::wstring& path, unsigned long long flushed, bool garbage) {
    std::lock_guard<std::recursive_mutex> lock(memory_disk::Lock());
    const auto node = memory_disk::Find(path);
    if (!node || node->content.size() <= flushed) return;
    // With 10 bytes of which 5 were flushed, garbage keeps the length and overwrites the last 5;
    // otherwise the file is cut to 5.
    if (garbage)
        node->content.replace(flushed, std::string::npos, node->content.size() - flushed, '\xA5');
    else
        node->content.resize(flushed);
}

}  // namespace testing_support
