// Files on the in-memory disk.
#include "platform/os/files.h"

#include <cstring>
#include <cwchar>

#include "memory_disk.h"
#include "platform/os/error_numbers.h"
#include "platform/os/failure.h"
#include "platform/os/file_changes.h"
#include "platform/os/text.h"

namespace platform {

using memory_disk::Node;
using memory_disk::NodePtr;

// The node is shared, so an open reader keeps its content even after the entry is erased from its
// folder. Only a reader with holds set was counted in node->readers, so only that one counts
// itself out again.
struct FileReader::State {
    std::wstring path;
    NodePtr node;
    bool holds = false;  // lets no one else change the file while it lives
    ~State() {
        if (!holds) return;
        std::lock_guard<std::recursive_mutex> lock(memory_disk::Lock());
        --node->readers;
    }
};

namespace {

// Tells a missing file from a missing folder: with C:\a present but no C:\a\b, C:\a\x fails with
// kFileNotFound and C:\a\b\x with kPathNotFound. A folder found under the path is refused with
// kAccessDenied.
NodePtr FileAt(const std::wstring& path, const wchar_t* operation) {
    const NodePtr node = memory_disk::Find(path);
    if (!node) ThrowError(memory_disk::ParentOf(path) ? kFileNotFound : kPathNotFound, operation, path);
    if (node->folder) ThrowError(kAccessDenied, operation, path);
    return node;
}

}  // namespace

// Shared for reading and removal, not writing, as the real one: a file a job writes is refused.
FileReader::FileReader(const std::wstring& path) : FileReader(FileAt(path, L"Open").get(), path, false) {
    if (state_->node->held) ThrowError(kSharingViolation, L"Open", path);
}

// On this disk an owned handle is a hold for reading: HoldForReading's, the only one that passes it.
FileReader::FileReader(void* handle, std::wstring path, bool owned) : state_(std::make_unique<State>()) {
    state_->path = std::move(path);
    // The handle is a bare Node pointer, so it must belong to a node that is still alive; the
    // reader takes its own share here, before FileAt's temporary one goes.
    state_->node = static_cast<Node*>(handle)->shared_from_this();
    state_->holds = owned;
    std::lock_guard<std::recursive_mutex> lock(memory_disk::Lock());
    if (owned) ++state_->node->readers;
}

FileReader::~FileReader() = default;
FileReader::FileReader(FileReader&&) noexcept = default;
FileReader& FileReader::operator=(FileReader&&) noexcept = default;

const std::wstring& FileReader::Path() const { return state_->path; }
void* FileReader::Handle() const { return state_->node.get(); }
unsigned long long FileReader::Size() const {
    std::lock_guard<std::recursive_mutex> lock(memory_disk::Lock());
    return state_->node->content.size();
}

size_t FileReader::ReadAt(unsigned long long offset, void* buffer, size_t size) {
    // Called before the lock is taken and before the content is looked at, so whatever a test puts
    // in the seam acts on the read as a whole.
    FileReadSeam()(state_->path);
    std::lock_guard<std::recursive_mutex> lock(memory_disk::Lock());
    const std::string& content = state_->node->content;
    // This check keeps the subtraction below from wrapping. With 10 bytes of content, a read of 4
    // at offset 8 gives 2, and one at offset 10 gives 0, the end of the file.
    if (offset >= content.size() || size == 0) return 0;
    const size_t done = std::min<size_t>(size, content.size() - static_cast<size_t>(offset));
    std::memcpy(buffer, content.data() + offset, done);
    return done;
}

// The hold is the count in node->readers, which makes RequireUnheld in held_folder.cpp refuse to
// rename or delete the file until this reader is gone.
FileReader HoldForReading(const std::wstring& path) {
    return FileReader(FileAt(path, L"Open").get(), path, true);
}

unsigned GetAttributes(const std::wstring& path) {
    const NodePtr node = memory_disk::Find(path);
    if (!node) ThrowError(kFileNotFound, L"Read attributes", path);
    return node->attributes;
}

FileIdentity IdentityOf(const std::wstring& path) {
    const NodePtr node = memory_disk::Find(path);
    if (!node) ThrowError(kFileNotFound, L"Open", path);
    return {1, node->index};
}

std::optional<FolderEntry> Lookup(const std::wstring& path) {
    // A path with wildcards is a pattern for a listing and names no single entry.
    if (path.find_first_of(L"*?") != std::wstring::npos) return std::nullopt;
    // Listed as the entry itself, as a listing lists a link, whatever it leads to.
    const NodePtr folder = memory_disk::ParentOf(path);
    const NodePtr node = folder ? memory_disk::EntryNamed(*folder, path.substr(path.rfind(L'\\') + 1)) : nullptr;
    if (!node) return std::nullopt;
    // EntryNamed also finds an entry by its short name, so the name given back can differ from the
    // last part of the path.
    return FolderEntry{node->name, node->attributes};
}

// Gives back the name alone, without the folder, and makes no file. The serial is static and goes
// on from call to call, so the first try with prefix "~bum" is ~bum01907000.tmp and the next
// ~bum01907001.tmp.
std::wstring FreeTemporaryName(const std::wstring& folder, const std::wstring& prefix) {
    static unsigned serial = 0x1907000;
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t digits[16];
        std::swprintf(digits, 16, L"%08x", serial++);
        const std::wstring name = prefix + digits + L".tmp";
        if (!memory_disk::Find(folder + name)) return name;
    }
    ThrowError(kFileExists, L"Find a free name in", folder);
}

}  // namespace platform

namespace platform {

struct DirListing::State {
    std::vector<std::wstring> names;
    size_t next = 0;
};

DirListing::DirListing() : state_(std::make_unique<State>()) {}
DirListing::~DirListing() = default;

// Collects all matching names at once, so changes to the folder during the listing don't disturb
// Next. A missing folder gives an empty listing, not a failure.
std::wstring DirListing::First(const std::wstring& path, unsigned mask) {
    state_->names.clear();
    state_->next = 0;
    const size_t slash = path.rfind(L'\\');
    const std::wstring pattern = path.substr(slash + 1);
    const NodePtr folder = memory_disk::Find(path.substr(0, slash + 1));
    if (folder && folder->folder) {
        std::lock_guard<std::recursive_mutex> lock(memory_disk::Lock());
        for (const auto& [key, node] : folder->entries) {
            const unsigned attributes = node->attributes;
            if ((attributes & kDirectory) && !(mask & kDirectory)) continue;
            // A hidden or system entry is listed only when the mask has each of those bits that
            // the entry has: one that is both is left out when the mask has kHidden alone.
            if ((attributes & (kHidden | kSystem)) & ~mask) continue;
            if (pattern.empty() || MatchesPattern(node->name, pattern)) state_->names.push_back(node->name);
        }
    }
    return Next();
}

// An empty string marks the end, and further calls go on giving it.
std::wstring DirListing::Next() {
    return state_->next < state_->names.size() ? state_->names[state_->next++] : std::wstring();
}

}  // namespace platform
