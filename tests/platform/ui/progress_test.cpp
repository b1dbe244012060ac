#include <windows.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/os/copy.h"
#include "platform/os/files.h"
#include "platform/os/handles.h"
#include "platform/ui/window_handles.h"
#include "platform/os/system_clock.h"
#include "platform/ui/waits.h"
#include "platform/ui/form.h"
#include "platform/ui/progress.h"
#include "support/temp_folder.h"

using namespace platform;

namespace {

enum { kBar = 101 };
const FormSpec kSpec = {L"Progress", 4000, 2000, 0};
const ControlSpec kControls[] = {
    {kBar, ControlKind::ProgressBar, nullptr, {100, 100, 3000, 300}, FontKind::Regular, kHiddenAtStart, 0},
};

class BarForm : public Form {
public:
    BarForm() : Form(kSpec, kControls, 1), bar(Child(kBar)) { Show(); }
    ProgressBar bar;

protected:
    void OnEvent(int, Event) override {}
};

}  // namespace

TEST(LongJob, AJobPastItsDelayShowsHowFarItIsAndTheWindowTakesNoInput) {
    BarForm form;
    {
        LongJob job(form, form.bar, 0);
        EXPECT_FALSE(IsWindowEnabled(form.Handle()));
        job.Progress(1, 4);
        EXPECT_TRUE(form.bar.Visible());
        EXPECT_EQ(form.bar.Position(), 250);
    }
    EXPECT_FALSE(form.bar.Visible());
    EXPECT_TRUE(IsWindowEnabled(form.Handle()));
}

// The bar follows the job a few times a second, not at every block it is told of (each word a
// paint, which a busy machine makes slow), and shows the job's end at once.
TEST(LongJob, TheBarFollowsTheJobAFewTimesASecondAndShowsItsEndAtOnce) {
    BarForm form;
    unsigned long long now = 1000;
    const auto clock = platform::TickSeam().Replace([&] { return now; });
    LongJob job(form, form.bar, 0);
    const struct {
        unsigned long long after;  // milliseconds since the word before
        unsigned long long done;
        int shown;
    } words[] = {{0, 1, 125}, {10, 2, 125}, {39, 3, 125}, {1, 4, 500}, {49, 5, 500}, {1, 6, 750}, {1, 8, 1000}};
    for (const auto& word : words) {
        now += word.after;
        job.Progress(word.done, 8);
        EXPECT_EQ(form.bar.Position(), word.shown) << word.done << " of 8";
    }
}

TEST(LongJob, AShortJobShowsNothing) {
    BarForm form;
    {
        LongJob job(form, form.bar, 60000);
        job.Progress(3, 4);
        EXPECT_FALSE(form.bar.Visible());
    }
    EXPECT_TRUE(IsWindowEnabled(form.Handle()));
}

// The pause before a change is tried again: the window is painted meanwhile, and what the user
// did waits until it is over.
TEST(PauseKeepingWindows, PaintsTheWindowAndLeavesInputWaiting) {
    BarForm form;
    UpdateWindow(form.Handle());
    InvalidateRect(form.Handle(), nullptr, TRUE);
    PostMessageW(form.Handle(), WM_KEYDOWN, VK_RETURN, 0);
    // A pause that takes its time for real: the tests' clock moves only with the pauses skipped.
    const auto clock = platform::TickSeam().Replace(platform::SystemTicks);
    PauseKeepingWindows(1);
    EXPECT_FALSE(GetUpdateRect(form.Handle(), nullptr, FALSE)) << "painted";
    MSG message;
    EXPECT_TRUE(PeekMessageW(&message, form.Handle(), WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) << "the key still waits";
}

// Wine's CopyFileExW never called its progress routine: the copy is our own now, everywhere.
TEST(CopyFileFlushed, TellsHowFarTheCopyIs) {
    testing_support::TempFolder folder;
    const std::string content((9 << 20) + 5, 'x');  // two whole blocks and a piece
    folder.Write(L"big.zup", content);
    std::vector<unsigned long long> done;
    unsigned long long total = 0;
    CopyFileFlushed(folder / L"big.zup", folder / L"copy.exe", [&](unsigned long long d, unsigned long long t) {
        done.push_back(d);
        total = t;
    });
    EXPECT_EQ(testing_support::ReadContent(folder / L"copy.exe"), content);
    EXPECT_EQ(done, (std::vector<unsigned long long>{4 << 20, 8 << 20, content.size()}));
    EXPECT_EQ(total, content.size());
}

TEST(CopyFileFlushed, AFailingListenerStopsTheCopyAndItsErrorComesThrough) {
    testing_support::TempFolder folder;
    folder.Write(L"big.zup", std::string(3 << 20, 'x'));
    EXPECT_THROW(CopyFileFlushed(folder / L"big.zup", folder / L"copy.exe",
                                 [](unsigned long long, unsigned long long) { throw std::runtime_error("stop"); }),
                 std::runtime_error);
}

// As the system's copy: the source's time and attributes, read-only aside (the staged copy must
// still be renamed).
TEST(CopyFileFlushed, KeepsTheTimeAndAttributesButReadOnly) {
    testing_support::TempFolder folder;
    folder.Write(L"old.zup", "content");
    const std::wstring source = folder / L"old.zup";
    FILETIME then{};
    then.dwHighDateTime = 0x01d0a000;  // 2015
    {
        platform::FileHandle file = platform::OwnFile(
            CreateFileW(source.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file);
        ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &then));
    }
    testing_support::SetAttributes(source, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    CopyFileFlushed(source, folder / L"copy.exe");
    WIN32_FILE_ATTRIBUTE_DATA copy{};
    ASSERT_TRUE(GetFileAttributesExW((folder / L"copy.exe").c_str(), GetFileExInfoStandard, &copy));
    EXPECT_TRUE(copy.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_FALSE(copy.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(copy.ftLastWriteTime.dwHighDateTime, then.dwHighDateTime);
    EXPECT_EQ(testing_support::ReadContent(folder / L"copy.exe"), "content");
}

namespace {

unsigned long long g_doneWhenAnswered = 0;
unsigned long long g_done = 0;

LRESULT CALLBACK RecordAnswer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) g_doneWhenAnswered = g_done;
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// The window's thread runs the copy's listeners, and keeps answering what other threads and
// programs send it: a message sent after the first block is answered before the last.
TEST(CopyFileFlushed, MessagesSentMeanwhileAreAnsweredBeforeTheCopyEnds) {
    testing_support::TempFolder folder;
    const std::string content((9 << 20) + 5, 'x');  // three blocks
    folder.Write(L"big.zup", content);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = RecordAnswer;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"RecordAnswer";
    RegisterClassW(&windowClass);
    platform::WindowHandle window(CreateWindowW(L"RecordAnswer", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                                GetModuleHandleW(nullptr), nullptr));
    ASSERT_TRUE(window);
    g_done = g_doneWhenAnswered = 0;
    std::thread sender;
    CopyFileFlushed(folder / L"big.zup", folder / L"copy.exe", [&](unsigned long long done, unsigned long long) {
        g_done = done;
        if (sender.joinable()) return;
        sender = std::thread([&] {
            DWORD_PTR answer = 0;  // the time-out only keeps a copy that never answers from hanging the test
            SendMessageTimeoutW(window.get(), WM_APP, 0, 0, SMTO_NORMAL, 10000, &answer);
        });
        // Until the message waits for this thread; the copy must answer it from here on.
        while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE)) Sleep(1);
    });
    sender.join();
    EXPECT_GT(g_doneWhenAnswered, 0u);
    EXPECT_LT(g_doneWhenAnswered, content.size());
}
