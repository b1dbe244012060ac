/*
 * Shows one folder's files in a list box, filtered by attributes and by pattern. Setting the path,
 * setting the pattern and refreshing all go through Read, which returns the sorted names that then
 * fill the list box. A pattern set before there is a path is only stored, and applies from the
 * first SetPath.
 */
#include "platform/ui/file_list.h"

#include <windows.h>

#include "platform/os/failure.h"
#include "platform/os/paths.h"
#include "platform/os/text.h"
#include "platform/ui/folder_reads.h"
#include "platform/ui/list_box.h"
#include "platform/ui/window_text.h"

namespace platform {

FileList::FileList(Form& form, int id) : form_(form), id_(id), window_(form.Child(id)) { form.Listen(id, *this); }

void FileList::SetPath(const std::wstring& path) {
    const std::wstring folder = WithoutTrailingSlash(path);
    // Read finishes before path_ changes, so a folder that cannot be read leaves the old path and
    // rows in place.
    FillListBox(window_, Read(folder), -1);
    path_ = folder;
}

void FileList::SetPattern(const std::wstring& pattern) {
    pattern_ = pattern;
    Refresh();
}

void FileList::Refresh() {
    // Reads the disk even inside a ReadOnce scope, where SetPath may reuse a kept listing.
    if (!path_.empty()) FillListBox(window_, Read(path_, true), -1);
}

std::vector<std::wstring> FileList::Read(const std::wstring& folder, bool fresh) const {
    // Any one of these attributes is enough to leave an entry out.
    const DWORD skipped = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    std::vector<std::wstring> names;
    const auto entries = ReadFolder(folder, fresh);
    for (const FolderEntry& entry : *entries)
        if (!(entry.attributes & skipped) && MatchesPattern(entry.name, pattern_)) names.push_back(entry.name);
    SortForDisplay(names);
    return names;
}

std::wstring FileList::FileName() const {
    const int index = static_cast<int>(SendMessageW(window_, LB_GETCURSEL, 0, 0));
    return index < 0 ? std::wstring() : ListBoxItemText(window_, index);
}

std::vector<std::wstring> FileList::Items() const { return ListBoxTexts(window_); }

void FileList::Focus() { SetFocus(window_); }

void FileList::OnNotify(int code) {
    // Arrow keys only move through the files; the file the user stops on is judged when it is
    // chosen with Enter or Space, or clicked.
    if ((code == LBN_SELCHANGE && !form_.FromKeyboard()) || code == kItemChosen) form_.Raise(id_, Event::Click);
}

}  // namespace platform
