/*
 * Fills a list box with the open folder's ancestors and subfolders, and opens another folder when
 * a row is chosen. Read gathers a listing and can fail before anything has changed; Show then
 * replaces the path, the row paths and the rows together; Open raises Change last, so its handlers
 * see the new state. Row i of the list box and paths_[i] must stand for the same folder, since
 * OpenItem uses the row number as an index.
 */
#include "platform/ui/dir_list.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "platform/os/failure.h"
#include "platform/os/paths.h"
#include "platform/os/text.h"
#include "platform/ui/folder_reads.h"
#include "platform/ui/list_box.h"

namespace platform {
namespace {

bool IsBareDrive(const std::wstring& path) { return path.size() == 2 && path[1] == L':'; }

bool IsDriveRoot(const std::wstring& path) { return path.size() == 3 && path[1] == L':' && path[2] == L'\\'; }

// Each drive's current folder lives where Windows keeps it, in the hidden "=C:" variables;
// Wine keeps none, so the list records them itself.
std::wstring DriveVariable(wchar_t letter) { return std::wstring{L'=', static_cast<wchar_t>(std::towupper(letter)), L':'}; }

std::wstring CurrentFolderOf(const std::wstring& drive) {
    const std::wstring name = DriveVariable(drive[0]);
    // The first call returns the size with the terminating null, or 0 when the variable is not
    // set; the second returns the length without it. For "C:\a" that is 5, then 4, so the resize
    // drops the null.
    std::wstring value(GetEnvironmentVariableW(name.c_str(), nullptr, 0), L'\0');
    if (value.empty()) return {};
    value.resize(GetEnvironmentVariableW(name.c_str(), value.data(), static_cast<DWORD>(value.size())));
    return value;
}

}  // namespace

DirList::DirList(Form& form, int id) : form_(form), id_(id), window_(form.Child(id)) {
    form.Listen(id, *this);
}

std::wstring DirList::Path() const { return path_; }

void DirList::SetPath(const std::wstring& path) { Open(Read(path)); }

void DirList::Open(Listing listing) {
    // Compared before Show, which overwrites path_ and takes the listing.
    const bool changed = listing.path != path_;
    Show(std::move(listing));
    if (changed) form_.Raise(id_, Event::Change);
}

DirList::Listing DirList::Read(const std::wstring& path, bool fresh) const {
    Listing listing;
    if (IsBareDrive(path)) {
        listing.path = CurrentFolderOf(path);
        // The remembered folder may be unset or gone; the drive's root stands in, so "D:" becomes
        // "D:\".
        if (listing.path.empty() || !IsFolder(listing.path)) listing.path = std::wstring{path[0], L':', L'\\'};
    } else {
        listing.path = FullPath(path);
    }
    RequireFolder(listing.path, L"Open folder");

    const auto entries = ReadFolder(listing.path, fresh);
    for (const FolderEntry& entry : *entries)
        if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) listing.subfolders.push_back(entry.name);
    SortForDisplay(listing.subfolders);
    return listing;
}

void DirList::Show(Listing listing) {
    path_ = std::move(listing.path);
    // Recorded so that a later SetPath with the bare drive comes back to this folder.
    if (path_.size() >= 2 && path_[1] == L':') SetEnvironmentVariableW(DriveVariable(path_[0]).c_str(), path_.c_str());

    // Ancestors from the root down, then the subfolders one level deeper.
    std::vector<std::wstring> texts;
    paths_.clear();
    size_t start = IsDriveRoot(path_.substr(0, 3)) ? 3 : path_.find(L'\\', 2);
    paths_.push_back(path_.substr(0, std::min(start, path_.size())));
    texts.push_back(paths_.back());
    // For "C:\a\b" the first row is "C:\" and start is 3. The passes add "a" indented by 2 for
    // "C:\a", then "b" by 4 for "C:\a\b", and start ends at 7, past the end. A drive root skips
    // the loop.
    while (start < path_.size()) {
        const size_t end = std::min(path_.find(L'\\', start), path_.size());
        texts.push_back(std::wstring(2 * texts.size(), L' ') + path_.substr(start, end - start));
        paths_.push_back(path_.substr(0, end));
        start = end + 1;
    }
    const int openIndex = static_cast<int>(paths_.size()) - 1;
    const std::wstring indent(2 * paths_.size(), L' ');
    for (const std::wstring& name : listing.subfolders) {
        texts.push_back(indent + name);
        paths_.push_back(Join(path_, name));
    }

    FillListBox(window_, texts, openIndex);
}

std::vector<std::wstring> DirList::Items() const { return ListBoxTexts(window_); }

void DirList::OpenItem(int index) {
    if (index < 0 || index >= static_cast<int>(paths_.size())) return;
    Listing listing;
    try {
        listing = Read(paths_[index]);
    } catch (const Failure&) {
        // The folder went away since it was listed: show what is there now instead.
        MessageBeep(MB_ICONWARNING);
        // Read fresh, because a listing kept from earlier in this event could still name the
        // missing folder. A failure here goes to the caller.
        listing = Read(path_, true);
    }
    Open(std::move(listing));
}

void DirList::OnNotify(int code) {
    if (code == LBN_DBLCLK || code == kItemChosen)
        OpenItem(static_cast<int>(SendMessageW(window_, LB_GETCURSEL, 0, 0)));
    else if (code == LBN_SELCHANGE)
        form_.Raise(id_, Event::Click);
}

}  // namespace platform
