// The drive list: every drive the system reports, each with its volume label (the one shown at
// once, the others when the list opens).
#pragma once

#include <string>
#include <vector>

#include "platform/ui/form.h"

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
    // Every drive, with its label when withLabels; without, only the drive shown gets one.
    void Fill(bool withLabels);
    int IndexOf(wchar_t letter) const;
    void Select(wchar_t letter);
    void ShowLabel(int index);

    Form& form_;
    int id_;
    HWND__* window_;
    std::vector<wchar_t> letters_;
    std::vector<bool> labelled_;  // per item: its text has the label
    wchar_t selected_ = 0;
};

}  // namespace platform
