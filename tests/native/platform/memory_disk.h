// The in-memory disk under the native build's platform: folders and files by path, names compared
// without letter case but kept as spelled, as Windows keeps them, each long one with a short name
// ("TOOLX~1.EXE") that leads to it too. Tests reach it through the functions at the end, for what
// another program or the disk itself would do.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace memory_disk {

struct Node : std::enable_shared_from_this<Node> {
    std::wstring name;       // as spelled
    std::wstring shortName;  // in upper case; empty when the name is one itself (8.3)
    bool folder = false;
    unsigned attributes = 0;
    std::string content;
    std::map<std::wstring, std::shared_ptr<Node>> entries;  // by name in upper case
    unsigned long long index = 0;  // what the file is known by, whatever its name
    int readers = 0;               // holds for reading that let no one else change it
    bool held = false;             // made by a job and held by it: others read it, and change nothing
    int names = 1;                 // hard links: more than one is no file of its folder's own
    bool locked = false;           // a job's lock, held
    std::weak_ptr<Node> lockFolder;  // where the lock lies, to be removed from when closed
    bool noRights = false;         // a folder in which nothing may change
    std::wstring link;             // a link: the path it leads to
};
using NodePtr = std::shared_ptr<Node>;

// Every call on the disk holds this.
std::recursive_mutex& Lock();

std::wstring Upper(const std::wstring& text);
// The parts of a full path ("C:\a\b" or "C:\a\b\"): the drive ("C:") and the names.
std::vector<std::wstring> Parts(const std::wstring& path);
// The node at path, through the links on the way as a path is followed; null when there is none.
NodePtr Find(const std::wstring& path);
// The folder holding path's last name; null when it is not there.
NodePtr ParentOf(const std::wstring& path);
NodePtr NewNode(const std::wstring& name, bool folder);
// The entry of folder by name or by short name; null when there is none.
NodePtr EntryNamed(const Node& folder, const std::wstring& name);
// node made an entry of folder under its name, with a short name of its own there.
void Insert(Node& folder, const NodePtr& node);
// The entry of folder that is node; empty when node is not in it.
std::wstring KeyOf(const Node& folder, const Node& node);

// For the tests: folders made on the way; content written whole.
void MakeFolders(const std::wstring& path);
void WriteFile(const std::wstring& path, const std::string& content);
// Removes path and all in it; quietly when missing.
void RemoveTree(const std::wstring& path);
// A link at path to target, a path that need not lead anywhere.
void MakeLink(const std::wstring& path, const std::wstring& target);
// A second name at path for the file at existing, as a hard link gives it. (What is written under
// one name is not seen under the other: no job writes a file with two names.)
void MakeHardLink(const std::wstring& path, const std::wstring& existing);

}  // namespace memory_disk
