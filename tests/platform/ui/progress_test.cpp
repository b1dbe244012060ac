#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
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
#include "support/faults.h"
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

// Three blocks of their own, so that their order shows.
std::string ThreeBlocks() {
    std::string content((9 << 20) + 5, 'a');
    std::fill(content.begin() + (4 << 20), content.end(), 'b');
    std::fill(content.begin() + (8 << 20), content.end(), 'c');
    return content;
}

platform::WaitableHandle NewEvent() { return platform::WaitableHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr)); }

// Wine's CopyFileExW never called its progress routine: the copy is our own now, everywhere.
TEST(CopyFileFlushed, TellsHowFarTheCopyIsAndShowsEveryBlockInTurn) {
    testing_support::TempFolder folder;
    const std::string content = ThreeBlocks();
    folder.Write(L"big.zup", content);
    std::vector<unsigned long long> done;
    unsigned long long total = 0;
    std::string seen;
    CopyFileFlushed(
        folder / L"big.zup", folder / L"copy.exe",
        [&](unsigned long long d, unsigned long long t) {
            done.push_back(d);
            total = t;
        },
        [&](const void* block, size_t size) { seen.append(static_cast<const char*>(block), size); });
    EXPECT_EQ(testing_support::ReadContent(folder / L"copy.exe"), content);
    EXPECT_TRUE(seen == content) << "the blocks seen, " << seen.size() << " bytes, are not the file in its order";
    ASSERT_FALSE(done.empty());
    EXPECT_EQ(done.back(), content.size()) << "the end is told";
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()) && std::adjacent_find(done.begin(), done.end()) == done.end())
        << "each word tells more than the one before";
    EXPECT_EQ(total, content.size());
}

// What a listener or the work after writing throws comes through, and no block is seen after it.
TEST(CopyFileFlushed, AFailingListenerStopsTheCopyAndItsErrorComesThrough) {
    testing_support::TempFolder folder;
    folder.Write(L"big.zup", ThreeBlocks());
    enum class Fails { Progress, Blocks, After };
    const struct {
        const char* what;
        Fails fails;
        int blocksSeen;
    } rows[] = {{"progress", Fails::Progress, -1}, {"blocks", Fails::Blocks, 1}, {"after writing", Fails::After, 3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        int blocksSeen = 0;
        const auto failsHere = [&](Fails here) {
            if (row.fails == here) throw std::runtime_error("stop");
        };
        EXPECT_THROW(CopyFileFlushed(
                         folder / L"big.zup", folder / L"copy.exe",
                         [&](unsigned long long, unsigned long long) { failsHere(Fails::Progress); },
                         [&](const void*, size_t) {
                             ++blocksSeen;
                             failsHere(Fails::Blocks);
                         },
                         {[&] { failsHere(Fails::After); }, true}),
                     std::runtime_error);
        if (row.blocksSeen >= 0) {
            EXPECT_EQ(blocksSeen, row.blocksSeen);
        }
    }
}

// The work after writing (the staged copy's checks) has every block, an empty file's too, and
// runs while the copy is still being made durable, not after it.
TEST(CopyFileFlushed, TheWorkAfterWritingRunsWhileTheCopyGoesToTheDisk) {
    testing_support::TempFolder folder;
    const platform::WaitableHandle working = NewEvent();
    ASSERT_TRUE(working);
    for (const std::string& content : {ThreeBlocks(), std::string()}) {
        folder.Write(L"big.zup", content);
        for (const bool takesLong : {false, true}) {
            SCOPED_TRACE(std::to_string(content.size()) + (takesLong ? " bytes, long work" : " bytes, short work"));
            ResetEvent(working.get());
            bool flushWaitedForTheWork = false;
            // The time-out only keeps a copy that flushes before its work from hanging the test.
            const testing_support::FailChangesWhere flushes(
                [&](const platform::FileChange& change) {
                    if (change.kind == platform::FileChange::Kind::Flush && change.path == folder / L"copy.exe")
                        flushWaitedForTheWork = WaitForSingleObject(working.get(), 10000) == WAIT_OBJECT_0;
                    return false;
                },
                0);
            std::string seen;
            std::optional<size_t> seenWhenWorking;
            CopyFileFlushed(
                folder / L"big.zup", folder / L"copy.exe", {},
                [&](const void* block, size_t size) { seen.append(static_cast<const char*>(block), size); },
                {[&] {
                     seenWhenWorking = seen.size();
                     SetEvent(working.get());
                 },
                 takesLong});
            EXPECT_EQ(seenWhenWorking, content.size());
            EXPECT_TRUE(flushWaitedForTheWork);
            EXPECT_EQ(testing_support::ReadContent(folder / L"copy.exe"), content);
        }
    }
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

DWORD g_answeredOn = 0;

LRESULT CALLBACK RecordAnswer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) g_answeredOn = GetCurrentThreadId();
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// A window of this thread's, which notes the thread that answers it.
platform::WindowHandle AnsweringWindow() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = RecordAnswer;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"RecordAnswer";
    RegisterClassW(&windowClass);
    return platform::WindowHandle(
        CreateWindowW(L"RecordAnswer", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr));
}

// The caller's thread keeps answering what other threads and programs send its windows: a
// message sent while a block is being seen is answered before the copy goes on.
TEST(CopyFileFlushed, MessagesSentMeanwhileAreAnsweredBeforeTheCopyEnds) {
    testing_support::TempFolder folder;
    folder.Write(L"big.zup", ThreeBlocks());
    const platform::WindowHandle window = AnsweringWindow();
    ASSERT_TRUE(window);
    g_answeredOn = 0;
    bool answered = false;
    CopyFileFlushed(folder / L"big.zup", folder / L"copy.exe", {}, [&](const void*, size_t) {
        DWORD_PTR answer = 0;  // the time-out only keeps a copy that never answers from hanging the test
        if (!answered) answered = SendMessageTimeoutW(window.get(), WM_APP, 0, 0, SMTO_NORMAL, 10000, &answer) != 0;
    });
    EXPECT_TRUE(answered);
    EXPECT_EQ(g_answeredOn, GetCurrentThreadId());
}

// A program that sends the window message after message (as a probe of its answers does) never
// keeps the bar from being told how far the copy is.
TEST(CopyFileFlushed, MessagesThatKeepComingNeverPutOffTheProgress) {
    testing_support::TempFolder folder;
    const std::string content = ThreeBlocks();
    folder.Write(L"big.zup", content);
    const platform::WindowHandle window = AnsweringWindow();
    const platform::WaitableHandle told = NewEvent(), stopped = NewEvent();
    ASSERT_TRUE(window && told && stopped);
    std::atomic<bool> copying{true};
    std::thread sender([&] {
        DWORD_PTR answer = 0;
        while (copying) SendMessageTimeoutW(window.get(), WM_APP, 0, 0, SMTO_NORMAL, 10000, &answer);
        SetEvent(stopped.get());
    });
    int blocks = 0;
    bool toldBeforeTheSecondBlock = false;
    CopyFileFlushed(
        folder / L"big.zup", folder / L"copy.exe",
        [&](unsigned long long done, unsigned long long total) {
            if (done < total) SetEvent(told.get());
        },
        [&](const void*, size_t) {
            // The time-out only keeps a copy that is never told of from hanging the test.
            if (++blocks == 2) toldBeforeTheSecondBlock = WaitForSingleObject(told.get(), 10000) == WAIT_OBJECT_0;
        });
    copying = false;
    // Its last message is answered here.
    const HANDLE stop = stopped.get();
    MSG message;
    while (MsgWaitForMultipleObjects(1, &stop, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0)
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    sender.join();
    EXPECT_TRUE(toldBeforeTheSecondBlock);
}

// How a copy of three blocks went whose caller's thread was held at its first word of progress,
// the second block waiting for that hold, until the handle that release gives then is signalled.
struct HeldCaller {
    bool heldBeforeTheSecondBlock = false;
    bool released = false;  // by the handle, not by a time-out
};

HeldCaller CopyHoldingTheCaller(const testing_support::TempFolder& folder, const std::function<HANDLE()>& release,
                                const CopyBlocks& blocks, const AfterWriting& after = {}) {
    folder.Write(L"big.zup", ThreeBlocks());
    const platform::WaitableHandle held = NewEvent();
    HeldCaller caller;
    bool holding = false;
    int count = 0;
    // The time-outs only keep a copy that waits for its caller from hanging the test.
    CopyFileFlushed(
        folder / L"big.zup", folder / L"copy.exe",
        [&](unsigned long long, unsigned long long) {
            if (holding) return;
            holding = true;
            SetEvent(held.get());
            caller.released = WaitForSingleObject(release(), 10000) == WAIT_OBJECT_0;
        },
        [&](const void* block, size_t size) {
            if (++count == 2) caller.heldBeforeTheSecondBlock = WaitForSingleObject(held.get(), 10000) == WAIT_OBJECT_0;
            blocks(block, size);
        },
        after);
    return caller;
}

// A window slow to paint, on a busy machine, never holds the copy back: while the caller's
// thread is held in its progress, every block is still seen.
TEST(CopyFileFlushed, TheCopyGoesOnWhileTheCallersThreadIsHeld) {
    testing_support::TempFolder folder;
    const platform::WaitableHandle allSeen = NewEvent();
    ASSERT_TRUE(allSeen);
    size_t seen = 0;
    const HeldCaller caller = CopyHoldingTheCaller(
        folder, [&] { return allSeen.get(); },
        [&](const void*, size_t size) {
            if ((seen += size) == ThreeBlocks().size()) SetEvent(allSeen.get());
        });
    EXPECT_TRUE(caller.heldBeforeTheSecondBlock) << "the copy was not told of while its blocks were seen";
    EXPECT_TRUE(caller.released) << "not every block was seen while the caller was held";
}

// The caller's thread held until the copy is over, its blocks seen and its flush done: the work
// after writing still runs before the copy ends.
TEST(CopyFileFlushed, TheWorkAfterWritingRunsWhenTheCallerComesBackOnlyOnceTheCopyIsOver) {
    testing_support::TempFolder folder;
    platform::WaitableHandle blocksThread;
    bool worked = false;
    // The blocks' thread ends only once the copy is over.
    const HeldCaller caller = CopyHoldingTheCaller(
        folder, [&] { return blocksThread.get(); },
        [&](const void*, size_t) {
            if (!blocksThread) blocksThread.reset(OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId()));
        },
        {[&] { worked = true; }, false});
    ASSERT_TRUE(caller.heldBeforeTheSecondBlock);
    EXPECT_TRUE(caller.released) << "the copy was not over while its caller was held";
    EXPECT_TRUE(worked);
}
