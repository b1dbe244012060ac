// The one window kind the utility needs: a fixed-size form built from a table of controls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct HWND__;
struct tagMSG;
using MSG = tagMSG;

namespace platform {

enum class Event { Click, Change };

struct TwipsRect {
    int left, top, width, height;
};

enum class ControlKind { Label, Button, Panel, DriveList, DirList, FileList, ProgressBar };

// "Microsoft Sans Serif" at 8.25 pt, 8.25 pt bold and 9.75 pt.
enum class FontKind { Regular, Bold, Large };

enum ControlFlag : unsigned {
    kCentered = 1,
    kWordWrap = 2,
    kAutoSize = 4,  // a label's width follows its caption
    kBlackText = 16,
    kHiddenAtStart = 32,
};

struct ControlSpec {
    int id;
    ControlKind kind;
    const wchar_t* caption;
    TwipsRect rect;  // relative to the parent's client area
    FontKind font;
    unsigned flags;
    int parent;  // 0: the form; else the id of a panel listed before
};

struct FormSpec {
    const wchar_t* caption;
    int widthTwips, heightTwips;  // outer size, frame and menu included
    int menuId;
};

// What a list hears when the user presses Enter or Space on its item: the item is chosen.
constexpr int kItemChosen = -1;

// A child control that wants its own notifications (list selection, double-click...).
class NotificationTarget {
public:
    virtual void OnNotify(int code) = 0;

protected:
    ~NotificationTarget() = default;
};

// The class of the utility's window, by which other programs (tests, the screenshot driver) find it.
inline constexpr wchar_t kFormClassName[] = L"BrevloUpgradeForm";

class Form {
public:
    Form(const FormSpec& form, const ControlSpec* controls, std::size_t count);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    HWND__* Handle() const;
    HWND__* Child(int id) const;
    std::wstring Caption() const;
    void SetCaption(const std::wstring& caption);

    // Centred on the screen; from now on message boxes are owned by this window.
    void Show();
    // Destroys the window, which ends the program's message loop.
    void Unload();
    bool Loaded() const;

    // Runs code the way an event runs: a failure that no recovery caught is shown in an error
    // box naming it, and the program ends. Never throws.
    void RunEvent(const std::function<void()>& body) noexcept;

    void Listen(int id, NotificationTarget& target);
    // Lists raise their Change and Click events through here.
    void Raise(int id, Event event);

    // True while a key press is handled: a list's selection then moves without choosing.
    bool FromKeyboard() const;

    std::intptr_t HandleMessage(HWND__* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    // One message from the queue, as the message loop handles it.
    void Dispatch(MSG& message);

protected:
    virtual void OnEvent(int id, Event event) = 0;
    // Runs around every event; a window keeps what lives for one user action here.
    virtual void AroundEvent(const std::function<void()>& body) { body(); }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Runs until the window is unloaded; returns the program's exit code.
int RunMessageLoop(Form& form);

}  // namespace platform
