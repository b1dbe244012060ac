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
        if (!node->folder) return nullptr;
        const auto found = node->entries.find(Upper(parts[i]));
        if (found == node->entries.end()) return nullptr;
        node = found->second;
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
    node->index = next++;
    return node;
}

std::wstring KeyOf(const Node& folder, const Node& node) {
    for (const auto& [key, entry] : folder.entries)
        if (entry.get() == &node) return key;
    return {};
}

void MakeFolders(const std::wstring& path) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const std::vector<std::wstring> parts = Parts(path);
    NodePtr node = Drives().at(Upper(parts.at(0)));
    for (size_t i = 1; i < parts.size(); ++i) {
        NodePtr& entry = node->entries[Upper(parts[i])];
        if (!entry) entry = NewNode(parts[i], true);
        node = entry;
    }
}

void WriteFile(const std::wstring& path, const std::string& content) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const size_t slash = path.rfind(L'\\');
    MakeFolders(path.substr(0, slash + 1));
    const NodePtr folder = Find(path.substr(0, slash + 1));
    NodePtr& entry = folder->entries[Upper(path.substr(slash + 1))];
    if (!entry) entry = NewNode(path.substr(slash + 1), false);
    entry->content = content;
}

void RemoveTree(const std::wstring& path) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const NodePtr parent = ParentOf(path);
    std::wstring trimmed = path;
    while (!trimmed.empty() && trimmed.back() == L'\\') trimmed.pop_back();
    if (parent) parent->entries.erase(Upper(trimmed.substr(trimmed.rfind(L'\\') + 1)));
}

}  // namespace memory_disk

namespace memory_disk {

void MakeLink(const std::wstring& path, const std::wstring& target) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const size_t slash = path.rfind(L'\\');
    const NodePtr folder = Find(path.substr(0, slash + 1));
    const NodePtr link = NewNode(path.substr(slash + 1), false);
    link->link = target;
    link->attributes = 0x400;  // FILE_ATTRIBUTE_REPARSE_POINT
    folder->entries[Upper(link->name)] = link;
}

}  // namespace memory_disk
