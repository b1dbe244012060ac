#include "platform/ui/drive_list.h"

#include <windows.h>

#include <cwctype>

#include "platform/os/failure.h"
#include "platform/ui/window_text.h"

namespace platform {
namespace {

std::wstring Root(wchar_t letter) { return std::wstring{letter, L':', L'\\'}; }

std::wstring ItemText(wchar_t letter, bool withLabel) {
    std::wstring text{static_cast<wchar_t>(std::towlower(letter)), L':'};
    if (!withLabel) return text;
    wchar_t label[MAX_PATH + 1] = L"";
    // Floppy drives would spin up (or wait for a disk) just to show a label.
    if (letter > L'B' && GetVolumeInformationW(Root(letter).c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr,
                                               nullptr, 0) &&
        label[0])
        text += std::wstring(L" [") + label + L"]";
    return text;
}

}  // namespace

DriveList::DriveList(Form& form, int id) : form_(form), id_(id), window_(form.Child(id)) {
    form.Listen(id, *this);
    // Asking each drive for its label takes long (network drives, disks that spin up), and only
    // the drive shown needs it until the list opens.
    Fill(false);
    // A long current folder does not fit a MAX_PATH buffer: the call says how much it needs.
    std::wstring current(GetCurrentDirectoryW(0, nullptr), L'\0');
    const DWORD written = GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data());
    current.resize(written < current.size() ? written : 0);
    const wchar_t letter = (current.size() >= 2 && current[1] == L':') ? static_cast<wchar_t>(std::towupper(current[0]))
                           : letters_.empty()                  ? 0
                                                               : letters_.front();
    Select(letter);
}

std::wstring DriveList::Drive() const {
    return selected_ ? std::wstring{selected_, L':'} : std::wstring();
}

void DriveList::SetDrive(const std::wstring& text) {
    const wchar_t letter = text.empty() ? 0 : static_cast<wchar_t>(std::towupper(text[0]));
    if (letter < L'A' || letter > L'Z') ThrowError(ERROR_INVALID_DRIVE, L"Select drive", text);
    if (IndexOf(letter) < 0) Fill(false);  // a drive mapped since the list was filled
    if (IndexOf(letter) < 0) ThrowError(ERROR_INVALID_DRIVE, L"Select drive", Root(letter));
    if (GetFileAttributesW(Root(letter).c_str()) == INVALID_FILE_ATTRIBUTES)
        ThrowLastError(L"Select drive", Root(letter));
    if (letter == selected_) return;
    Select(letter);
    form_.Raise(id_, Event::Change);
}

std::vector<std::wstring> DriveList::Items() const {
    std::vector<std::wstring> items;
    const int count = static_cast<int>(SendMessageW(window_, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) items.push_back(ComboBoxItemText(window_, i));
    return items;
}

void DriveList::OnNotify(int code) {
    if (code == CBN_DROPDOWN) {
        // Drives come and go (USB sticks, mapped shares): show the ones there are now.
        Fill(true);
        Select(selected_);
    } else if (code == CBN_SELCHANGE) {
        // Arrow keys change the drive without opening the list.
        const int index = static_cast<int>(SendMessageW(window_, CB_GETCURSEL, 0, 0));
        if (index < 0 || index >= static_cast<int>(letters_.size()) || letters_[index] == selected_) return;
        Select(letters_[index]);
        form_.Raise(id_, Event::Change);
    }
}

void DriveList::Fill(bool withLabels) {
    letters_.clear();
    labelled_.clear();
    SendMessageW(window_, CB_RESETCONTENT, 0, 0);
    const DWORD drives = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(drives & (1u << i))) continue;
        const wchar_t letter = static_cast<wchar_t>(L'A' + i);
        letters_.push_back(letter);
        labelled_.push_back(withLabels);
        SendMessageW(window_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ItemText(letter, withLabels).c_str()));
    }
}

int DriveList::IndexOf(wchar_t letter) const {
    for (size_t i = 0; i < letters_.size(); ++i)
        if (letters_[i] == letter) return static_cast<int>(i);
    return -1;
}

void DriveList::Select(wchar_t letter) {
    selected_ = letter;
    const int index = IndexOf(letter);
    if (index >= 0) ShowLabel(index);
    SendMessageW(window_, CB_SETCURSEL, index, 0);
}

void DriveList::ShowLabel(int index) {
    if (labelled_[index]) return;
    SendMessageW(window_, CB_DELETESTRING, index, 0);
    SendMessageW(window_, CB_INSERTSTRING, index, reinterpret_cast<LPARAM>(ItemText(letters_[index], true).c_str()));
    labelled_[index] = true;
}

}  // namespace platform
