// Labels, buttons, the panel and menu items: caption, visibility and enabled state.
#pragma once

#include <string>

struct HWND__;

namespace platform {

class Control {
public:
    explicit Control(HWND__* window) : window_(window) {}

    std::wstring Caption() const;
    void SetCaption(const std::wstring& caption);
    // The control's own setting: a control inside a hidden panel may still be "visible".
    bool Visible() const;
    void SetVisible(bool visible);
    bool Enabled() const;
    void SetEnabled(bool enabled);
    // Keyboard input goes to the control from now on.
    void Focus();

protected:
    HWND__* window_;
};

// An auto-size label fits its width to the caption.
class Label : public Control {
public:
    using Control::Control;
    void SetCaption(const std::wstring& caption);
};

class Button : public Control {
public:
    using Control::Control;
};

// Shown, it lies over its siblings.
class Panel : public Control {
public:
    using Control::Control;
    void SetVisible(bool visible);
};

class MenuItem {
public:
    MenuItem(HWND__* form, int id) : form_(form), id_(id) {}
    bool Enabled() const;
    void SetEnabled(bool enabled);

private:
    HWND__* form_;
    int id_;
};

// A control's flags (ControlFlag in form.h), kept on the control itself: set when the form makes
// it, read when it is drawn or its caption changes, removed before it goes.
void SetControlFlags(HWND__* control, unsigned flags);
unsigned ControlFlags(HWND__* control);
void ForgetControlFlags(HWND__* control);
// An auto-size label fits its width to its caption.
void FitLabelToCaption(HWND__* label);

}  // namespace platform
