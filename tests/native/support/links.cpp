// Links on the in-memory disk, as a user's program plants them.
#include "support/links.h"

#include "memory_disk.h"
#include "platform/os/text.h"

namespace testing_support {

Links::~Links() { RemoveAll(); }

bool Links::To(const std::wstring& link, const std::wstring& target) {
    memory_disk::MakeLink(link, target);
    made_.push_back(platform::ToUtf8(link));
    return true;
}

// This disk has no host beneath it.
bool Links::ToHost(const std::wstring&, const std::string&) { return false; }

bool Links::Hard(const std::wstring& link, const std::wstring& file) {
    if (!memory_disk::Find(file)) return false;
    memory_disk::MakeHardLink(link, file);
    made_.push_back(platform::ToUtf8(link));
    return true;
}

void Links::RemoveAll() {
    for (const std::string& link : made_) {
        const std::wstring path = platform::FromUtf8(link);
        const auto parent = memory_disk::ParentOf(path);
        if (!parent) continue;
        const auto found = parent->entries.find(memory_disk::Upper(path.substr(path.rfind(L'\\') + 1)));
        // A second name of a file is no link to remove: it stays, as it does on a real disk.
        if (found != parent->entries.end() && !found->second->link.empty()) parent->entries.erase(found);
    }
    made_.clear();
}

}  // namespace testing_support
