// HeldFolder on the in-memory disk: each change announced as the real one announces it, and made
// or refused as Windows makes or refuses it.
#include "platform/os/held_folder.h"

#include "memory_disk.h"
#include "platform/os/error_numbers.h"
#include "platform/os/failure.h"
#include "platform/os/file_changes.h"
#include "platform/os/links.h"
#include "platform/os/on_failure.h"
#include "platform/os/patience.h"
#include "platform/os/text.h"

namespace platform {

using memory_disk::Node;
using memory_disk::NodePtr;

// The hold or lock on a file lasts as long as this state. Both end in the destructor, so a
// HeldFile that is dropped or assigned over releases its file without another call.
struct HeldFile::State {
    std::wstring path;
    NodePtr node;
    bool holds = false;  // the job's hold on a file it made (MakeHeld)
    // A lock is removed when closed, as a file opened to be deleted on close.
    ~State() {
        std::lock_guard<std::recursive_mutex> held(memory_disk::Lock());
        // Only a state that took over the hold clears it; a handle on a file not held when it was
        // built leaves the flag alone.
        if (holds) node->held = false;
        if (!node->locked) return;
        node->locked = false;
        if (const NodePtr folder = node->lockFolder.lock()) {
            // The entry is sought by node and not by name, so that a file which has since taken
            // the name is not erased. An empty key means that the entry is already gone.
            const std::wstring key = memory_disk::KeyOf(*folder, *node);
            if (!key.empty()) folder->entries.erase(key);
        }
    }
};

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

NodePtr NodeOf(const std::shared_ptr<void>& handle) { return std::static_pointer_cast<Node>(handle); }

// With separators, colons and the two dot names refused, the folder's path plus the name can't
// lead out of the folder.
bool IsPlain(const std::wstring& name) {
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"\\/:*?\"<>|") == std::wstring::npos;
}

void RequirePlainName(const std::wstring& name, const std::wstring& folder, const wchar_t* operation) {
    if (!IsPlain(name)) ThrowError(kInvalidName, operation, folder + name);
}

// A file held for reading by another program, or made and held by a job, can be neither renamed
// nor removed by name.
void RequireUnheld(const Node& node, const std::wstring& operation, const std::wstring& path) {
    if (node.readers || node.held || node.locked) ThrowError(kSharingViolation, operation, path);
}

// Called before the folder is touched, so a refused change leaves it as it was.
void RequireRights(const Node& folder, const std::wstring& operation, const std::wstring& path) {
    if (folder.noRights) ThrowError(kAccessDenied, operation, path);
}

// The entry name of folder, as itself: a link there leads elsewhere and is no file of the folder's.
NodePtr EntryOf(const Node& folder, const std::wstring& name, const std::wstring& path) {
    const NodePtr found = memory_disk::EntryNamed(folder, name);
    if (!found) return nullptr;
    // A link is opened as what it leads to: one that leads nowhere is no file to open.
    if (!found->link.empty()) {
        // Null makes the link look missing to the caller, yet its name stays taken: Append then
        // goes on to MakeNew, which finds the entry and fails with kAlreadyExists.
        if (!memory_disk::Find(found->link)) return nullptr;
        throw LinkFound(path, found->link);
    }
    // A file with a second name (a hard link) is someone else's as much as the folder's.
    if (!found->folder && found->names > 1) throw LinkFound(path, {});
    // This may be a folder as well as a file; callers that need one kind check it themselves.
    return found;
}

// A file made new in folder under name; fails as Windows fails it when one is there.
NodePtr MakeNew(Node& folder, const std::wstring& name, const std::wstring& path, const wchar_t* operation) {
    RequireRights(folder, operation, path);
    // EntryNamed is asked here, not EntryOf, so a link that leads nowhere and another file's short
    // name count as taken too.
    if (memory_disk::EntryNamed(folder, name)) ThrowError(kAlreadyExists, operation, path);
    const NodePtr node = memory_disk::NewNode(name, false);
    memory_disk::Insert(folder, node);
    return node;
}

}  // namespace

HeldFile::HeldFile() = default;
// Takes over the hold when the node is marked held, so MakeHeld must set that mark first. A lock
// is known by node->locked instead, which the destructor of the state reads.
HeldFile::HeldFile(void* handle, std::wstring path) : state_(std::make_unique<State>()) {
    state_->node = static_cast<Node*>(handle)->shared_from_this();
    state_->path = std::move(path);
    state_->holds = state_->node->held;
}
HeldFile::HeldFile(HeldFile&&) noexcept = default;
HeldFile& HeldFile::operator=(HeldFile&&) noexcept = default;
HeldFile::~HeldFile() = default;
const std::wstring& HeldFile::Path() const { return state_->path; }
// An empty HeldFile, as TryLock returns when the lock is taken and DeleteHeld leaves behind, has
// no state and gives null here. Path and Reader need a state.
void* HeldFile::Handle() const { return state_ ? state_->node.get() : nullptr; }
FileReader HeldFile::Reader() const { return FileReader(state_->node.get(), state_->path, false); }

// Links on the way are followed here; Itself is the way to refuse them. The node is kept beside
// the path, so RequireInPlace can later tell whether the path still leads to the same folder.
HeldFolder::HeldFolder(std::wstring path) : path_(std::move(path)) {
    const NodePtr node = memory_disk::Find(path_);
    if (!node || !node->folder) ThrowError(kPathNotFound, L"Open", path_);
    handle_ = node;
    final_ = path_;
}

HeldFolder::HeldFolder(std::wstring path, void* handle)
    : path_(std::move(path)), final_(path_), handle_(static_cast<Node*>(handle)->shared_from_this()) {}

HeldFolder HeldFolder::Itself(const std::wstring& path) {
    // Each folder on the way is itself, no link.
    const std::vector<std::wstring> parts = memory_disk::Parts(path);
    if (parts.empty()) ThrowError(kPathNotFound, L"Open", path);
    std::wstring folder = parts[0] + L"\\";
    for (size_t i = 1; i < parts.size(); ++i) {
        const NodePtr parent = memory_disk::Find(folder);
        if (parent) EntryOf(*parent, parts[i], folder + parts[i]);
        folder += parts[i] + L"\\";
    }
    return HeldFolder(path);
}

HeldFolder HeldFolder::MakeItself(const std::wstring& path) {
    const std::vector<std::wstring> parts = memory_disk::Parts(path);
    // The drive must already be there, since only the folders below it are made.
    if (parts.empty() || !memory_disk::Find(parts[0] + L"\\")) ThrowError(kPathNotFound, L"Make folder", path);
    // Each folder on the way is itself, no link, as each is opened in the one before it.
    std::wstring folder = parts[0] + L"\\";
    for (size_t i = 1; i < parts.size(); ++i) {
        const NodePtr parent = memory_disk::Find(folder);
        // Hides the parameter inside the loop: this is the path of the one folder on the way,
        // while Itself below gets the whole path again.
        const std::wstring path = folder + parts[i] + L"\\";
        if (parent && EntryOf(*parent, parts[i], path)) {
            folder = path;
            continue;
        }
        MakeChange({FileChange::Kind::MakeFolder, path}, [&] {
            const Guard guard(memory_disk::Lock());
            if (!parent) ThrowError(kPathNotFound, L"Make folder", path);
            RequireRights(*parent, L"Make folder", path);
            memory_disk::Insert(*parent, memory_disk::NewNode(parts[i], true));
        });
        folder = path;
    }
    return Itself(path);
}

void HeldFolder::RequireInPlace() const {
    // Compares nodes, not names: a folder removed and made again under the same path is another
    // node and is refused. The changes below ask this under the lock, just before they touch the
    // entries.
    if (memory_disk::Find(path_) != NodeOf(handle_)) ThrowError(kFileInvalid, L"Find again", path_);
}

// A missing name gives no value, while a link that leads to something throws LinkFound, so callers
// can't mistake a link for a free name.
std::optional<unsigned> HeldFolder::Attributes(const std::wstring& name) const {
    RequirePlainName(name, path_, L"Read attributes");
    const Guard guard(memory_disk::Lock());
    const NodePtr entry = EntryOf(*NodeOf(handle_), name, PathOf(name));
    if (!entry) return std::nullopt;
    return entry->attributes;
}

unsigned HeldFolder::RequireAttributes(const std::wstring& name) const {
    if (const auto attributes = Attributes(name)) return *attributes;
    ThrowError(kFileNotFound, L"Read attributes", PathOf(name));
}

void HeldFolder::SetAttributes(const std::wstring& name, unsigned attributes) const {
    BeforeChange({FileChange::Kind::Attributes, PathOf(name)});
    const Guard guard(memory_disk::Lock());
    const NodePtr entry = EntryOf(*NodeOf(handle_), name, PathOf(name));
    if (!entry) ThrowError(kFileNotFound, L"Set attributes", PathOf(name));
    RequireRights(*NodeOf(handle_), L"Set attributes", PathOf(name));
    // Only these four bits can be set by a caller; the folder bit comes from the node, so a file
    // can't be turned into a folder. A file left with none of them gets 0x80 instead of 0, and a
    // folder keeps kDirectory alone.
    attributes &= kReadOnly | kHidden | kSystem | kArchive;
    entry->attributes = (entry->folder ? kDirectory : 0) | (attributes ? attributes : entry->folder ? 0 : 0x80);
}

namespace {

// Moves the entry key of folder to the name to; replace: over a file of that name. throughHold:
// by the hold of the job that made it, which stands in the way of no one but others.
void Move(Node& folder, const std::wstring& key, const std::wstring& to, bool replace, const std::wstring& from,
          const std::wstring& path, bool throughHold = false) {
    // KeyOf gives an empty key for a node that has left the folder, so that case too ends here as
    // kFileNotFound.
    const auto found = folder.entries.find(key);
    if (found == folder.entries.end()) ThrowError(kFileNotFound, L"Rename", from, path);
    if (!found->second->link.empty()) throw LinkFound(from, found->second->link);
    RequireRights(folder, L"Rename", from);
    if (!throughHold)
        RequireUnheld(*found->second, L"Rename", from);
    else if (found->second->readers)
        ThrowError(kSharingViolation, L"Rename", from);
    // This share keeps the node alive when its entry is erased below.
    const NodePtr node = found->second;
    const NodePtr there = EntryOf(folder, to, path);
    // A file is not in its own way: renaming tool.exe to Tool.exe finds the same node under the
    // name, and only the spelling changes.
    if (there && there != node) {
        if (!replace) ThrowError(kAlreadyExists, L"Rename", from, path);
        if (there->folder || (there->attributes & kReadOnly)) ThrowError(kAccessDenied, L"Rename", from, path);
        RequireUnheld(*there, L"Rename", from);
    }
    // The refusals all stand above this line, so a refused rename leaves both entries in place.
    if (there && there != node) folder.entries.erase(memory_disk::KeyOf(folder, *there));
    folder.entries.erase(found);
    // Must come before Insert, which derives both the key and the short name from it.
    node->name = to;
    memory_disk::Insert(folder, node);
}

}  // namespace

void HeldFolder::Rename(const std::wstring& from, const std::wstring& to) const {
    RequirePlainName(to, path_, L"Rename");
    MakeChange({FileChange::Kind::Rename, PathOf(from), PathOf(to)}, [&] {
        const Guard guard(memory_disk::Lock());
        RequireInPlace();
        const NodePtr entry = EntryOf(*NodeOf(handle_), from, PathOf(from));
        // EntryOf has already thrown for a link; a folder is refused here, so only files are
        // renamed.
        if (entry && entry->folder) ThrowError(kAccessDenied, L"Rename", PathOf(from), PathOf(to));
        const NodePtr named = memory_disk::EntryNamed(*NodeOf(handle_), from);
        // The old name may be a short one: TOOLX_~1.EXE can stand for Tool X_old.exe, whose key is
        // TOOL X_OLD.EXE. When nothing has the name, Move gets a key that isn't there and fails
        // with kFileNotFound.
        Move(*NodeOf(handle_), named ? memory_disk::KeyOf(*NodeOf(handle_), *named) : memory_disk::Upper(from), to,
             false, PathOf(from), PathOf(to));
    });
    FlushEntries();
}

// Nothing to write: the change is announced, for the power cut's model of what the disk keeps.
void HeldFolder::FlushEntries() const {
    SkippingFailures([&] { BeforeChange({FileChange::Kind::Flush, path_}); });
}

void HeldFolder::Delete(const std::wstring& name) const { DeleteEntry(name, 0); }

void HeldFolder::DeleteFolder(const std::wstring& name) const { DeleteEntry(name, 1); }

// An options value of 1 asks for a folder and 0 for a file. An entry of the other kind counts as
// missing, so Delete can't take a folder nor DeleteFolder a file.
void HeldFolder::DeleteEntry(const std::wstring& name, unsigned long options) const {
    MakeChange({FileChange::Kind::Delete, PathOf(name)}, [&] {
        const Guard guard(memory_disk::Lock());
        RequireInPlace();
        Node& folder = *NodeOf(handle_);
        const NodePtr entry = EntryOf(folder, name, PathOf(name));
        if (!entry || entry->folder != (options == 1)) ThrowError(kFileNotFound, L"Delete", PathOf(name));
        RequireRights(folder, L"Delete", PathOf(name));
        if (entry->attributes & kReadOnly) ThrowError(kAccessDenied, L"Delete", PathOf(name));
        if (!entry->entries.empty()) ThrowError(kDirectoryNotEmpty, L"Delete", PathOf(name));
        RequireUnheld(*entry, L"Delete", PathOf(name));
        // The key is looked up by node because the name given may be the short one. A reader that
        // still has the node keeps its content.
        folder.entries.erase(memory_disk::KeyOf(folder, *entry));
    });
}

void HeldFolder::RemoveLeftover(const std::wstring& name) const {
    if (!Has(name)) return;
    // Must come before Delete, which refuses a read-only file with kAccessDenied.
    ResetAttributes(name);
    Delete(name);
}

HeldFile HeldFolder::MakeHeld(const std::wstring& name) const {
    RequirePlainName(name, path_, L"Create");
    HeldFile held;
    MakeChange({FileChange::Kind::Create, PathOf(name)}, [&] {
        const Guard guard(memory_disk::Lock());
        RequireInPlace();
        const NodePtr made = MakeNew(*NodeOf(handle_), name, PathOf(name), L"Create");
        // Shared for reading only, as the real one is, until its hold closes.
        made->held = true;
        // Built after the mark is set, because the constructor copies it: the other way round,
        // nothing would clear the mark and the file would stay held after the handle closed.
        held = HeldFile(made.get(), PathOf(name));
    });
    return held;
}

// Finds the file by its node, so it works after an earlier rename too, although held keeps the
// path it was made with. A file that already has the new name is not replaced.
void HeldFolder::RenameHeld(const HeldFile& held, const std::wstring& to) const {
    RequirePlainName(to, path_, L"Rename");
    MakeChange({FileChange::Kind::Rename, held.Path(), PathOf(to)}, [&] {
        const Guard guard(memory_disk::Lock());
        RequireInPlace();
        Node& folder = *NodeOf(handle_);
        const std::wstring key = memory_disk::KeyOf(folder, *static_cast<Node*>(held.Handle()));
        Move(folder, key, to, false, held.Path(), PathOf(to), true);
    });
    FlushEntries();
}

void HeldFolder::DeleteHeld(HeldFile& held) const {
    MakeChange({FileChange::Kind::Delete, held.Path()}, [&] {
        const Guard guard(memory_disk::Lock());
        RequireInPlace();
        Node& folder = *NodeOf(handle_);
        // RequireUnheld isn't asked here, since the file's own hold would make it refuse.
        RequireRights(folder, L"Delete", held.Path());
        const std::wstring key = memory_disk::KeyOf(folder, *static_cast<Node*>(held.Handle()));
        if (key.empty()) ThrowError(kFileNotFound, L"Delete", held.Path());
        folder.entries.erase(key);
    });
    // Closes the hold after the entry is erased; the destructor of the state then clears the mark
    // on a node that is no longer in the folder.
    held = HeldFile();
}

// The reader isn't counted as a hold, so the file can still be renamed or deleted while it is
// open. A folder under the name counts as missing.
FileReader HeldFolder::Read(const std::wstring& name) const {
    const Guard guard(memory_disk::Lock());
    const NodePtr entry = EntryOf(*NodeOf(handle_), name, PathOf(name));
    if (!entry || entry->folder) ThrowError(kFileNotFound, L"Open", PathOf(name));
    return FileReader(entry.get(), PathOf(name), false);
}

// Tries the opening as an announced change and reads the answer from its failure. A missing file
// is not held and gives false.
bool HeldFolder::IsHeldByOthers(const std::wstring& name, bool forWriting) const {
    RequirePlainName(name, path_, L"Open");
    bool held = false;
    try {
        MakeChange({forWriting ? FileChange::Kind::Open : FileChange::Kind::Claim, PathOf(name)}, [&] {
            const Guard guard(memory_disk::Lock());
            const NodePtr entry = EntryOf(*NodeOf(handle_), name, PathOf(name));
            if (entry && (entry->readers || entry->held)) ThrowError(kSharingViolation, L"Open", PathOf(name));
        });
    } catch (const Failure& failure) {
        // Only a sharing violation means held, wherever in the change it arises. Other failures,
        // such as missing rights, go on to the caller instead of passing for an answer.
        if (failure.Number() != kSharingViolation) throw;
        held = true;
    }
    return held;
}

// Writes the content to a second file and renames it over the first, so the name has its old
// content until the last step. A stop before that leaves at most the file called written, which
// the next call removes.
void HeldFolder::WriteSafely(const std::wstring& name, const std::wstring& written, const std::string& content,
                             bool hidden) const {
    RequirePlainName(name, path_, L"Write");
    // The result is dropped; the call is there to throw LinkFound before anything is written when
    // the name is a link.
    Attributes(name);
    // A file left by an earlier write that was cut short would make MakeNew fail with
    // kAlreadyExists.
    RemoveLeftover(written);
    NodePtr file;
    MakeChange({FileChange::Kind::Create, PathOf(written)}, [&] {
        const Guard guard(memory_disk::Lock());
        RequireInPlace();
        file = MakeNew(*NodeOf(handle_), written, PathOf(written), L"Write");
        // Set on the new file, since the rename carries its node, attributes included, to the
        // final name; those of the replaced file go with it.
        if (hidden) file->attributes |= kHidden;
    });
    BeforeChange({FileChange::Kind::Write, PathOf(written)});
    file->content = content;
    BeforeChange({FileChange::Kind::Flush, PathOf(written)});
    MakeChange({FileChange::Kind::Rename, PathOf(written), PathOf(name)}, [&] {
        const Guard guard(memory_disk::Lock());
        RequireInPlace();
        Node& folder = *NodeOf(handle_);
        // Replaces a file of that name, but one that is read-only, a folder or held by someone is
        // refused, and its content stays.
        Move(folder, memory_disk::KeyOf(folder, *file), name, true, PathOf(written), PathOf(name));
    });
    FlushEntries();
}

// A missing file gives no value, an empty one an empty string. A file of exactly limit bytes is
// still read, and one byte more is refused.
std::optional<std::string> HeldFolder::ReadSmall(const std::wstring& name, unsigned long limit) const {
    NodePtr file;
    {
        const Guard guard(memory_disk::Lock());
        file = EntryOf(*NodeOf(handle_), name, PathOf(name));
        if (!file) return std::nullopt;
    }
    if (file->folder) ThrowError(kBadFileType, L"Open", PathOf(name));
    if (file->content.size() > limit) ThrowError(kFileTooLarge, L"Open", PathOf(name));
    // As the real reader reads: the content, then the end of the file.
    FileReadSeam()(PathOf(name));
    // A file with content asks the seam twice and an empty one once, so a test that fails the
    // second read needs a file that isn't empty.
    if (!file->content.empty()) FileReadSeam()(PathOf(name));
    return file->content;
}

void HeldFolder::Append(const std::wstring& name, const std::string& line) const {
    RequirePlainName(name, path_, L"Open");
    NodePtr file;
    {
        const Guard guard(memory_disk::Lock());
        Node& folder = *NodeOf(handle_);
        file = EntryOf(folder, name, PathOf(name));
        // A missing file is made here, so the first line needs no separate call.
        if (!file) file = MakeNew(folder, name, PathOf(name), L"Open");
        if (file->held) ThrowError(kSharingViolation, L"Open", PathOf(name));
    }
    BeforeChange({FileChange::Kind::Write, PathOf(name)});
    // Taken anew, because the lock isn't held while the write is announced; the node in file stays
    // valid in between.
    const Guard guard(memory_disk::Lock());
    file->content += line;
}

bool HeldFolder::RemoveLink(const std::wstring&) const { return false; }

HeldFile HeldFolder::TryLock(const std::wstring& name) const {
    RequirePlainName(name, path_, L"Create lock");
    BeforeChange({FileChange::Kind::Create, PathOf(name)});
    const Guard guard(memory_disk::Lock());
    Node& folder = *NodeOf(handle_);
    const std::wstring key = memory_disk::Upper(name);
    const NodePtr there = EntryOf(folder, name, PathOf(name));
    // An empty HeldFile says that another holder has the lock, which is no failure:
    // ProgramLock::Acquire asks again until its time is up.
    if (there && there->locked) return {};
    RequireRights(folder, L"Create lock", PathOf(name));
    // A stale one, which a power cut left, is taken over.
    folder.entries.erase(key);
    const NodePtr entry = MakeNew(folder, name, PathOf(name), L"Create lock");
    entry->attributes |= kHidden;
    entry->locked = true;
    // Lets the destructor of the state find the folder and erase the entry when the lock closes.
    entry->lockFolder = NodeOf(handle_);
    Patience::Ended({FileChange::Kind::Create, PathOf(name)}, 1, true);
    return HeldFile(entry.get(), PathOf(name));
}

}  // namespace platform
