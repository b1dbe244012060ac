#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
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
    // Sent from another thread, as other programs send, each once the one before was answered: each
    // answered moves the clock 10 ms on. A pause that ended early stops them; one still waiting at
    // ten times its time fails the test there and then, rather than hang it.
    std::atomic<bool> ended{false};
    std::thread sender([&] {
        for (int i = 0; i < 1000 && !ended; ++i) {
            SendNotifyMessageW(window, WM_USER, 0, 0);
            while (answered.load() <= i && !ended) std::this_thread::yield();
        }
        if (ended) return;
        std::fprintf(stderr, "The pause of 1000 ms had not ended when the clock said 10000 ms.\n");
        std::abort();
    });
    platform::PauseKeepingWindows(1000);
    ended = true;
    const unsigned long long at = now;
    sender.join();
    EXPECT_GE(at, 1000u);
    EXPECT_GE(answered.load(), 100);
    DestroyWindow(window);
}
