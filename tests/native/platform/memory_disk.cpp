/*
 * Keeps a tree of folders and files in memory under the drive C: and finds entries much as Windows
 * does: without regard to case, by short names and through links. A path is split into parts and
 * followed from the drive's node, one EntryNamed in each folder. What is added goes through
 * Insert, which gives an entry the key and short name that later searches match. One recursive
 * mutex guards the tree; EntryNamed, Insert and KeyOf take no lock themselves.
 */
#include "memory_disk.h"

#include <cwctype>

namespace memory_disk {
namespace {

// The drives there are, by letter in upper case: C: only.
std::map<std::wstring, NodePtr>& Drives() {
    static std::map<std::wstring, NodePtr> drives{{L"C:", NewNode(L"C:", true)}};
    return drives;
}

}  // namespace

// Recursive because its holders call one another: WriteFile locks it and then calls MakeFolders
// and Find, which lock it again on the same thread.
std::recursive_mutex& Lock() {
    static std::recursive_mutex mutex;
    return mutex;
}

std::wstring Upper(const std::wstring& text) {
    std::wstring upper = text;
    for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return upper;
}

std::vector<std::wstring> Parts(const std::wstring& path) {
    std::vector<std::wstring> parts;
    for (size_t at = 0; at < path.size();) {
        size_t end = path.find(L'\\', at);
        if (end == std::wstring::npos) end = path.size();
        if (end > at) parts.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

// path followed through at most 8 more links, as the system follows them.
static NodePtr FindFollowing(const std::wstring& path, int links) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const std::vector<std::wstring> parts = Parts(path);
    if (parts.empty()) return nullptr;
    const auto drive = Drives().find(Upper(parts[0]));
    if (drive == Drives().end()) return nullptr;
    NodePtr node = drive->second;
    for (size_t i = 1; i < parts.size(); ++i) {
        // A file on the way has nothing below it, so the path leads nowhere.
        if (!node->folder) return nullptr;
        node = EntryNamed(*node, parts[i]);
        if (!node) return nullptr;
        // A link's target is followed as a whole path from its drive, the last part of a path
        // included. The count ends a ring of links, which gives null instead of endless recursion.
        if (!node->link.empty()) node = links < 8 ? FindFollowing(node->link, links + 1) : nullptr;
        if (!node) return nullptr;
    }
    return node;
}

NodePtr Find(const std::wstring& path) { return FindFollowing(path, 0); }

NodePtr ParentOf(const std::wstring& path) {
    std::wstring trimmed = path;
    while (!trimmed.empty() && trimmed.back() == L'\\') trimmed.pop_back();
    const size_t slash = trimmed.rfind(L'\\');
    if (slash == std::wstring::npos) return nullptr;
    const NodePtr parent = Find(trimmed.substr(0, slash + 1));
    return parent && parent->folder ? parent : nullptr;
}

NodePtr NewNode(const std::wstring& name, bool folder) {
    static unsigned long long next = 1;
    auto node = std::make_shared<Node>();
    node->name = name;
    node->folder = folder;
    node->attributes = folder ? 16 : 32;  // a folder; a new file is to be archived
    // Numbers aren't used again after a removal, so a file made anew under an old name has another
    // identity in IdentityOf.
    node->index = next++;
    return node;
}

namespace {

// Whether a name is already one of the old form: eight characters and three after a dot, in upper
// case (names are compared without case), none a space.
bool IsShortForm(const std::wstring& name) {
    const size_t dot = name.find(L'.');
    const size_t base = dot == std::wstring::npos ? name.size() : dot;
    // The base may have 1 to 8 characters and the extension up to 3: readme.txt passes, while
    // archive10.zip, page.html, a.b.c and .ini don't.
    if (base == 0 || base > 8 || (dot != std::wstring::npos && (name.size() - dot - 1 > 3 || name.find(L'.', dot + 1) != std::wstring::npos)))
        return false;
    return name.find_first_of(L" +,;=[]") == std::wstring::npos;
}

// The first free "BASE~N.EXT" in folder for name: six characters of its base, and three of its
// extension.
std::wstring FreeShortName(const Node& folder, const std::wstring& name) {
    // Such a name needs no second one, so its entry is found by its key alone.
    if (IsShortForm(name)) return {};
    const size_t dot = name.rfind(L'.');
    std::wstring base, extension;
    for (wchar_t c : Upper(dot == std::wstring::npos ? name : name.substr(0, dot)))
        if (c != L' ' && c != L'.' && base.size() < 6) base += c;
    if (dot != std::wstring::npos) extension = L"." + Upper(name.substr(dot + 1)).substr(0, 3);
    // Tool X_old.exe becomes TOOLX_~1.EXE, as the space is skipped and six characters are kept.
    // Tool X_older.exe in the same folder finds that taken and becomes TOOLX_~2.EXE.
    for (int n = 1;; ++n) {
        const std::wstring candidate = base + L"~" + std::to_wstring(n) + extension;
        if (!EntryNamed(folder, candidate)) return candidate;
    }
}

}  // namespace

NodePtr EntryNamed(const Node& folder, const std::wstring& name) {
    const std::wstring key = Upper(name);
    // The full name is tried first, so it wins over another entry's short name.
    const auto found = folder.entries.find(key);
    if (found != folder.entries.end()) return found->second;
    for (const auto& [entryKey, entry] : folder.entries)
        if (entry->shortName == key) return entry;
    return nullptr;
}

void Insert(Node& folder, const NodePtr& node) {
    // Cleared before the search, so that the node's own old short name can't count as taken if it
    // is still in the folder.
    node->shortName.clear();
    node->shortName = FreeShortName(folder, node->name);
    // Replaces an entry with the same key without asking; a caller that must not do so asks
    // EntryNamed first, as MakeNew does.
    folder.entries[Upper(node->name)] = node;
}

// Compares by node, so it finds an entry whatever name the caller used for it. An empty key means
// that the node isn't in this folder.
std::wstring KeyOf(const Node& folder, const Node& node) {
    for (const auto& [key, entry] : folder.entries)
        if (entry.get() == &node) return key;
    return {};
}

void MakeFolders(const std::wstring& path) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const std::vector<std::wstring> parts = Parts(path);
    // Throws std::out_of_range for an empty path or a drive that isn't there, since drives aren't
    // made here.
    NodePtr node = Drives().at(Upper(parts.at(0)));
    for (size_t i = 1; i < parts.size(); ++i) {
        NodePtr entry = EntryNamed(*node, parts[i]);
        if (!entry) Insert(*node, entry = NewNode(parts[i], true));
        node = entry;
    }
}

// Sets a file up directly, with nothing announced and no hold or right checked. An existing file
// keeps its node and attributes and gets new content.
void WriteFile(const std::wstring& path, const std::string& content) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const size_t slash = path.rfind(L'\\');
    MakeFolders(path.substr(0, slash + 1));
    const NodePtr folder = Find(path.substr(0, slash + 1));
    NodePtr entry = EntryNamed(*folder, path.substr(slash + 1));
    if (!entry) Insert(*folder, entry = NewNode(path.substr(slash + 1), false));
    entry->content = content;
}

void RemoveTree(const std::wstring& path) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const NodePtr parent = ParentOf(path);
    std::wstring trimmed = path;
    while (!trimmed.empty() && trimmed.back() == L'\\') trimmed.pop_back();
    const NodePtr entry = parent ? EntryNamed(*parent, trimmed.substr(trimmed.rfind(L'\\') + 1)) : nullptr;
    // Takes only the top entry out; what lies below goes with it once nobody shares the nodes.
    // Holds and read-only files don't stop it, and a missing path changes nothing.
    if (entry) parent->entries.erase(KeyOf(*parent, *entry));
}

}  // namespace memory_disk

namespace memory_disk {

// The folder must exist, but the target isn't checked, so a link that leads nowhere can be made:
// Find gives null for it.
void MakeLink(const std::wstring& path, const std::wstring& target) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const size_t slash = path.rfind(L'\\');
    const NodePtr folder = Find(path.substr(0, slash + 1));
    const NodePtr link = NewNode(path.substr(slash + 1), false);
    link->link = target;
    link->attributes = 0x400;  // FILE_ATTRIBUTE_REPARSE_POINT
    Insert(*folder, link);
}

void MakeHardLink(const std::wstring& path, const std::wstring& existing) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const NodePtr file = Find(existing);
    const NodePtr folder = ParentOf(path);
    const NodePtr second = NewNode(path.substr(path.rfind(L'\\') + 1), false);
    second->content = file->content;
    second->attributes = file->attributes;
    // The shared index gives both names one identity. The content above is a copy, so a later
    // write through one name doesn't show under the other.
    second->index = file->index;
    // Raises the count on both nodes, and a count above 1 is what makes EntryOf refuse either name
    // with LinkFound.
    second->names = ++file->names;
    Insert(*folder, second);
}

}  // namespace memory_disk
