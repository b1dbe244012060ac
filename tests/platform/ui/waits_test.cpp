#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/os/clock.h"
#include "platform/ui/waits.h"

namespace {

// The tests' clock, moved on only by the messages the window answers.
std::atomic<unsigned long long> now{0};
std::atomic<int> answered{0};

LRESULT CALLBACK Answer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_USER) return DefWindowProcW(window, message, wParam, lParam);
    ++answered;
    now += 10;
    return 0;
}

}  // namespace

// A message that comes during a pause is answered, and the pause goes on for its time: a pause
// once ended at the first message, and the patience of a job in the window with it.
TEST(PauseKeepingWindows, LastsItsTimeWhileMessagesArrive) {
    const auto clock = platform::TickSeam().Replace([] { return now.load(); });
    WNDCLASSW type{};
    type.lpfnWndProc = Answer;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"BrevloPauseTest";
    RegisterClassW(&type);
    const HWND window = CreateWindowW(type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance,
                                      nullptr);
    ASSERT_TRUE(window);
    // Sent from another thread, as other programs send, one at a time while the pause waits: each
    // one answered moves the clock 10 ms on. One not answered within half a second ends them.
    std::thread sender([window] {
        for (int i = 0; i < 100; ++i) {
            SendNotifyMessageW(window, WM_USER, 0, 0);
            for (int waited = 0; answered.load() <= i && waited < 500; ++waited) Sleep(1);
            if (answered.load() <= i) return;
        }
    });
    platform::PauseKeepingWindows(1000);
    const unsigned long long ended = now;
    sender.join();
    EXPECT_GE(ended, 1000u);
    EXPECT_GE(answered.load(), 100);
    DestroyWindow(window);
}
