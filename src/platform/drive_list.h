// The drive list: every drive the system reports, each with its volume label.
#pragma once

#include <string>
#include <vector>

#include "platform/form.h"

namespace platform {

class DriveList : public NotificationTarget {
public:
    // Starts on the drive of the process's current folder.
    DriveList(Form& form, int id);

    // The selected drive, as "C:".
    std::wstring Drive() const;
    // Selects the drive named by the first letter of text; fails when that drive is
    // unavailable (unmapped, no media, unreachable). Change fires when the drive changes.
    void SetDrive(const std::wstring& text);
    // The texts shown, in order.
    std::vector<std::wstring> Items() const;

    void OnNotify(int code) override;

private:
    void Fill();
    int IndexOf(wchar_t letter) const;
    void Select(wchar_t letter);

    Form& form_;
    int id_;
    HWND__* window_;
    std::vector<wchar_t> letters_;
    wchar_t selected_ = 0;
};

}  // namespace platform
