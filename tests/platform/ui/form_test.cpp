#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/ui/form.h"
#include "support/seams.h"

using namespace platform;

namespace {

int WindowsOfOurClass() {
    int count = 0;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) {
            wchar_t name[64];
            if (GetClassNameW(window, name, 64) && std::wstring(name) == kFormClassName) ++*reinterpret_cast<int*>(data);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

class EmptyForm : public Form {
public:
    EmptyForm(const ControlSpec* controls, std::size_t count) : Form(kSpec, controls, count) {}
    static constexpr FormSpec kSpec = {L"Form", 3000, 2000, 0};

protected:
    void OnEvent(int, Event) override {}
};

class ThrowingForm : public EmptyForm {
public:
    ThrowingForm() : EmptyForm(nullptr, 0) { throw std::runtime_error("a control could not be made"); }
};

}  // namespace

// A window whose form is gone would send its messages to freed memory.
TEST(FormLifetime, NoWindowOutlivesAFormWhoseMakingFailed) {
    const int before = WindowsOfOurClass();
    // A panel's child named before its panel: creating the controls fails half-way.
    const ControlSpec controls[] = {
        {1, ControlKind::Label, L"label", {0, 0, 500, 200}, FontKind::Regular, 0, 0},
        {2, ControlKind::Button, L"orphan", {0, 300, 500, 200}, FontKind::Regular, 0, 99},
    };
    EXPECT_ANY_THROW(EmptyForm(controls, 2));
    EXPECT_ANY_THROW(ThrowingForm());
    EXPECT_EQ(WindowsOfOurClass(), before);
}

TEST(FormLifetime, TheFormKnowsItsWindowUntilItGoes) {
    EmptyForm form(nullptr, 0);
    HWND window = form.Handle();
    ASSERT_TRUE(IsWindow(window));
    EXPECT_TRUE(form.Loaded());
    form.Unload();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(form.Loaded());
    EXPECT_EQ(form.Handle(), nullptr);
}

// Whatever an event throws, it ends in the error box and the window closes: nothing crosses
// back into the system.
// No known failure, so nothing the utility can report as one: this action ends with a box that
// names it, and the window stays for the next.
TEST(FormLifetime, AnythingButAFailureAnEventThrowsIsAnInternalErrorAndTheWindowStays) {
    struct Case {
        const char* what;
        void (*body)();
        std::wstring message;
    } cases[] = {
        {"a std::exception", [] { throw std::runtime_error("broken"); }, L"Internal error: broken."},
        {"anything else", [] { throw 42; }, L"Internal error: an unknown error."},
    };
    for (const Case& c : cases) {
        testing_support::MessageRecorder messages;
        EmptyForm form(nullptr, 0);
        form.RunEvent(c.body);
        EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{c.message}) << c.what;
        EXPECT_TRUE(form.Loaded()) << c.what;
    }
}
