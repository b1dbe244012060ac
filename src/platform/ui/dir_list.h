// The folder list: the open folder's ancestors, then its subfolders, indented.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/form.h"

namespace platform {

class DirList : public NotificationTarget {
public:
    DirList(Form& form, int id);

    // The open folder: "C:\" for a drive root, no trailing "\" for any other folder.
    std::wstring Path() const;
    // Opens a folder, or a drive's current folder when given a bare drive ("D:"); fails when
    // the folder does not exist or the drive is unavailable. Change fires when the path changes.
    void SetPath(const std::wstring& path);

    // The texts shown, in order, and the folder each one opens.
    std::vector<std::wstring> Items() const;
    const std::vector<std::wstring>& ItemPaths() const { return paths_; }
    // What a double-click or Enter on an item does.
    void OpenItem(int index);

    void OnNotify(int code) override;

private:
    struct Listing {
        std::wstring path;
        std::vector<std::wstring> subfolders;
    };
    Listing Read(const std::wstring& path, bool fresh = false) const;
    void Open(Listing listing);
    void Show(Listing listing);

    Form& form_;
    int id_;
    HWND__* window_;
    std::wstring path_;
    std::vector<std::wstring> paths_;
};

}  // namespace platform
