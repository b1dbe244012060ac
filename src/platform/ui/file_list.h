// The file list: the files of one folder whose long names match a pattern.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/form.h"

namespace platform {

class FileList : public NotificationTarget {
public:
    FileList(Form& form, int id);

    std::wstring Path() const { return path_; }
    // Setting the path shows the folder, also when it is the one already shown (read once per
    // user action, see ReadOnce); fails when the folder does not exist.
    void SetPath(const std::wstring& path);
    std::wstring Pattern() const { return pattern_; }
    void SetPattern(const std::wstring& pattern);
    // The selected file's name without folder; empty when none is selected.
    std::wstring FileName() const;
    // Reads the folder again.
    void Refresh();

    std::vector<std::wstring> Items() const;
    // Keyboard input goes to the list from now on.
    void Focus();

    void OnNotify(int code) override;

private:
    std::vector<std::wstring> Read(const std::wstring& path, bool fresh = false) const;

    Form& form_;
    int id_;
    HWND__* window_;
    std::wstring path_;
    std::wstring pattern_ = L"*.*";
};

}  // namespace platform
