#include "platform/ui/form.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <exception>
#include <map>
#include <vector>

#include "platform/os/failure.h"
#include "platform/ui/window_handles.h"
#include "platform/os/text.h"
#include "platform/ui/controls.h"
#include "platform/ui/dpi.h"
#include "platform/ui/message_box.h"
#include "platform/ui/waits.h"
#include "platform/ui/window_text.h"

namespace platform {
namespace {

const wchar_t kPanelClass[] = L"BrevloPanel";

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

void Register(const WNDCLASSEXW& windowClass) {
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        ThrowLastError(L"Register window class", windowClass.lpszClassName);
}

// The common controls the forms use, and the form's and the panel's classes, once: a process that
// shows no window (the command line, a job's child) sets up none of them.
void RegisterClasses() {
    static const bool registered = [] {
        INITCOMMONCONTROLSEX controls{};
        controls.dwSize = sizeof controls;
        controls.dwICC = ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS;
        InitCommonControlsEx(&controls);
        HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW form{};
        form.cbSize = sizeof form;
        form.lpfnWndProc = FormProc;
        form.hInstance = instance;
        form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        form.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
        form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        form.lpszClassName = kFormClassName;
        Register(form);

        WNDCLASSEXW panel{};
        panel.cbSize = sizeof panel;
        panel.lpfnWndProc = PanelProc;
        panel.hInstance = instance;
        panel.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        panel.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_ACTIVEBORDER + 1);
        panel.lpszClassName = kPanelClass;
        Register(panel);
        return true;
    }();
    (void)registered;
}

struct KindStyle {
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
};

KindStyle StyleOf(ControlKind kind, unsigned flags) {
    switch (kind) {
    case ControlKind::Label:
        return {WC_STATICW,
                SS_NOPREFIX | static_cast<DWORD>((flags & kCentered)    ? SS_CENTER
                                                 : (flags & kWordWrap) ? SS_LEFT
                                                                       : SS_LEFTNOWORDWRAP),
                0};
    case ControlKind::Button:
        return {WC_BUTTONW, WS_TABSTOP | BS_PUSHBUTTON, 0};
    case ControlKind::Panel:
        return {kPanelClass, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT | WS_EX_CLIENTEDGE};
    case ControlKind::DriveList:
        return {WC_COMBOBOXW, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0};
    case ControlKind::ProgressBar:
        return {PROGRESS_CLASSW, 0, 0};
    case ControlKind::DirList:
    case ControlKind::FileList:
        // The scroll bar shows only when the items do not fit: under Wine every fill redraws a
        // shown one, which costs more than filling a short list.
        return {WC_LISTBOXW, WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                WS_EX_CLIENTEDGE};
    }
    return {WC_STATICW, 0, 0};
}

// Text colour and background of a label, by its flags.
LRESULT ColourLabel(HWND label, HDC dc, int background) {
    SetTextColor(dc, (ControlFlags(label) & kBlackText) ? RGB(0, 0, 0) : GetSysColor(COLOR_WINDOWTEXT));
    SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(GetSysColorBrush(background));
}

LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    switch (message) {
    case WM_COMMAND:
        // The panel's buttons belong to the form's event table.
        return SendMessageW(GetParent(window), message, wParam, lParam);
    case WM_CTLCOLORSTATIC:
        return ColourLabel(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam), COLOR_ACTIVEBORDER);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

struct Form::Impl {
    // A form's thread keeps its windows painted while it waits.
    KeepWindowsWhileWaiting waiting;
    FormSpec spec;
    std::vector<ControlSpec> controls;
    // Known from WM_NCCREATE on, given up at WM_NCDESTROY: whatever ends the form first, the
    // window never outlives it.
    WindowHandle window;
    std::map<int, HWND> children;
    std::map<int, NotificationTarget*> listeners;
    FontHandle fonts[3];
    int dpi = 96;
    bool keyboard = false;  // a key press is being handled

    HFONT Font(FontKind kind) const { return fonts[static_cast<int>(kind)].get(); }

    void MakeFonts() {
        struct Face {
            int tenthsOfPoint;
            int weight;
        };
        static const Face faces[] = {{83, FW_NORMAL}, {83, FW_BOLD}, {98, FW_NORMAL}};
        for (int i = 0; i < 3; ++i) {
            // "MS Sans Serif" is a bitmap face with a few fixed sizes; this one scales with the DPI.
            fonts[i].reset(CreateFontW(-MulDiv(faces[i].tenthsOfPoint, dpi, 720), 0, 0, 0, faces[i].weight, FALSE,
                                       FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Microsoft Sans Serif"));
            if (!fonts[i]) ThrowLastError(L"Create font", L"Microsoft Sans Serif");
        }
    }

    RECT Pixels(const TwipsRect& r) const {
        return {TwipsToPixels(r.left, dpi), TwipsToPixels(r.top, dpi), TwipsToPixels(r.left + r.width, dpi),
                TwipsToPixels(r.top + r.height, dpi)};
    }

    int ListHeight(const ControlSpec& c, const RECT& r) const {
        // A drop-down list's window height includes its open list.
        return c.kind == ControlKind::DriveList ? (r.bottom - r.top) * 8 : r.bottom - r.top;
    }

    void CreateControls() {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        for (const ControlSpec& c : controls) {
            const KindStyle kind = StyleOf(c.kind, c.flags);
            const RECT r = Pixels(c.rect);
            const DWORD visible = (c.flags & kHiddenAtStart) ? 0 : WS_VISIBLE;
            HWND parent = c.parent ? children.at(c.parent) : window.get();
            HWND child = CreateWindowExW(kind.exStyle, kind.className, c.caption ? c.caption : L"",
                                         WS_CHILD | WS_CLIPSIBLINGS | visible | kind.style, r.left, r.top,
                                         r.right - r.left, ListHeight(c, r), parent,
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance, nullptr);
            if (!child) ThrowLastError(L"Create control " + std::to_wstring(c.id), kind.className);
            children[c.id] = child;
            SetControlFlags(child, c.flags);
            SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(Font(c.font)), FALSE);
            FitLabelToCaption(child);
        }
    }

    void Relayout() {
        MakeFonts();
        for (const ControlSpec& c : controls) {
            HWND child = children.at(c.id);
            const RECT r = Pixels(c.rect);
            SetWindowPos(child, nullptr, r.left, r.top, r.right - r.left, ListHeight(c, r),
                         SWP_NOZORDER | SWP_NOACTIVATE);
            SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(Font(c.font)), TRUE);
            FitLabelToCaption(child);
        }
    }

    // The outer size given, grown where its client area would cut off a control: a frame and
    // menu bar taller than the layout allowed for must not hide the bottom row of buttons.
    SIZE OuterSize() const {
        const int kMargin = 120;
        RECT outer, client;
        GetWindowRect(window.get(), &outer);
        GetClientRect(window.get(), &client);
        int right = 0, bottom = 0;
        for (const ControlSpec& c : controls)
            if (!c.parent) {
                right = std::max(right, c.rect.left + c.rect.width);
                bottom = std::max(bottom, c.rect.top + c.rect.height);
            }
        const int frameWidth = (outer.right - outer.left) - client.right;
        const int frameHeight = (outer.bottom - outer.top) - client.bottom;
        return {std::max(TwipsToPixels(spec.widthTwips, dpi), TwipsToPixels(right + kMargin, dpi) + frameWidth),
                std::max(TwipsToPixels(spec.heightTwips, dpi), TwipsToPixels(bottom + kMargin, dpi) + frameHeight)};
    }

    void ReportUnhandled(const std::wstring& text) {
        ShowMessage(text);
        window.reset();
    }

    // What goes with the window: the controls' flags, and the message boxes' owner.
    void Forget(HWND going) {
        for (const auto& child : children) ForgetControlFlags(child.second);
        ReleaseMessageOwner(going);
    }

    ~Impl() {
        if (!window) return;
        // The form is going: no message of the window's end may reach it, and the window goes
        // before the fonts its controls use.
        SetWindowLongPtrW(window.get(), GWLP_USERDATA, 0);
        Forget(window.get());
        window.reset();
    }
};

Form::Form(const FormSpec& form, const ControlSpec* controls, std::size_t count) : impl_(std::make_unique<Impl>()) {
    RegisterClasses();
    impl_->spec = form;
    impl_->controls.assign(controls, controls + count);
    impl_->dpi = SystemDpi();
    impl_->MakeFonts();
    // Until the window takes the menu, it is ours to destroy.
    MenuHandle menu(form.menuId ? LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(form.menuId)) : nullptr);
    if (form.menuId && !menu) ThrowLastError(L"Load menu");
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    HWND created = CreateWindowExW(WS_EX_CONTROLPARENT, kFormClassName, form.caption, style, CW_USEDEFAULT,
                                   CW_USEDEFAULT, TwipsToPixels(form.widthTwips, impl_->dpi),
                                   TwipsToPixels(form.heightTwips, impl_->dpi), nullptr, menu.get(),
                                   GetModuleHandleW(nullptr), this);
    if (!created) ThrowLastError(L"Create window", kFormClassName);
    menu.release();
    const int windowDpi = WindowDpi(created);
    if (windowDpi != impl_->dpi) {
        impl_->dpi = windowDpi;
        impl_->MakeFonts();
    }
    impl_->CreateControls();
}

Form::~Form() = default;

HWND__* Form::Handle() const { return impl_->window.get(); }

HWND__* Form::Child(int id) const { return impl_->children.at(id); }

std::wstring Form::Caption() const { return WindowText(Handle()); }

void Form::SetCaption(const std::wstring& caption) { SetWindowTextW(Handle(), caption.c_str()); }

void Form::Show() {
    HWND window = Handle();
    const SIZE size = impl_->OuterSize();
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(window, nullptr, work.left + (work.right - work.left - size.cx) / 2,
                 work.top + (work.bottom - work.top - size.cy) / 2, size.cx, size.cy, SWP_NOZORDER);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    SetMessageOwner(window);
}

void Form::Unload() { impl_->window.reset(); }

bool Form::Loaded() const { return impl_->window != nullptr; }

void Form::RunEvent(const std::function<void()>& body) noexcept {
    try {
        try {
            AroundEvent(body);
        } catch (const Failure& failure) {
            impl_->ReportUnhandled(RunTimeErrorText(failure));
        } catch (const std::exception& error) {
            // No known failure: this action ends here, and the window stays for the next one.
            ShowMessage(InternalErrorText(FromUtf8(error.what())));
        } catch (...) {
            ShowMessage(InternalErrorText(L"an unknown error"));
        }
    } catch (...) {
        // Not even the error box could be shown (no memory left): the program ends all the same.
        impl_->window.reset();
    }
}

void Form::Listen(int id, NotificationTarget& target) { impl_->listeners[id] = &target; }

void Form::Raise(int id, Event event) { OnEvent(id, event); }

std::intptr_t Form::HandleMessage(HWND window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    switch (message) {
    case WM_NCCREATE:
        impl_->window.reset(window);
        break;
    case WM_NCDESTROY:
        impl_->window.release();  // already gone
        break;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        const auto listener = impl_->listeners.find(id);
        // Enter on a list comes from the dialog manager as IDOK: it chooses the list's item.
        const auto focused = impl_->listeners.find(GetDlgCtrlID(GetFocus()));
        if (lParam && listener != impl_->listeners.end()) {
            RunEvent([&] { listener->second->OnNotify(code); });
        } else if (id == IDOK && !lParam && focused != impl_->listeners.end() && GetParent(GetFocus()) == window) {
            RunEvent([&] { focused->second->OnNotify(kItemChosen); });
        } else if (code == BN_CLICKED) {  // menu items too: their code is 0 as well
            RunEvent([&] { OnEvent(id, Event::Click); });
        }
        return 0;
    }
    case WM_CTLCOLORSTATIC:
        return ColourLabel(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam), COLOR_BTNFACE);
    case WM_DPICHANGED:
        RunEvent([&] {
            impl_->dpi = HIWORD(wParam);
            impl_->Relayout();
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            const SIZE size = impl_->OuterSize();
            SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        });
        return 0;
    case DM_GETDEFID: {
        // Enter presses the button that has the focus, as in a dialog.
        HWND focus = GetFocus();
        if (IsChild(window, focus) && (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
            return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
        return 0;
    }
    case WM_CLOSE:
        Unload();
        return 0;
    case WM_DESTROY:
        impl_->Forget(window);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

namespace {

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form) return DefWindowProcW(window, message, wParam, lParam);
    // No exception may cross back into the system: what escapes becomes the error box.
    try {
        return form->HandleMessage(window, message, wParam, lParam);
    } catch (...) {
        const std::exception_ptr escaped = std::current_exception();
        form->RunEvent([&] { std::rethrow_exception(escaped); });
        return 0;
    }
}

}  // namespace

bool Form::FromKeyboard() const { return impl_->keyboard; }

void Form::Dispatch(MSG& message) {
    const bool previous = impl_->keyboard;
    impl_->keyboard = message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST;
    HWND window = Handle();
    const auto listener = impl_->listeners.find(GetDlgCtrlID(message.hwnd));
    if (message.message == WM_KEYDOWN && message.wParam == VK_SPACE && listener != impl_->listeners.end() &&
        GetParent(message.hwnd) == window) {
        // Space on a list chooses its item, as Enter does.
        RunEvent([&] { listener->second->OnNotify(kItemChosen); });
    } else if (!Loaded() || !IsDialogMessageW(window, &message)) {
        // The dialog manager gives Tab order, Esc (IDCANCEL) and Enter on buttons.
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    impl_->keyboard = previous;
}

int RunMessageLoop(Form& form) {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) form.Dispatch(message);
    return static_cast<int>(message.wParam);
}

}  // namespace platform
