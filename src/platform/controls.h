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
    HWND__* Handle() const { return window_; }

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
    // Presses the button as a user would.
    void Click();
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
    std::wstring Caption() const;

private:
    HWND__* form_;
    int id_;
};

// Auto-size labels, as the form creates them: marked once, fitted on every caption change.
void MarkAutoSize(HWND__* label);
void FitLabelToCaption(HWND__* label);

}  // namespace platform
