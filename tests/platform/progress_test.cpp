/*
 * Checks that a LongJob disables its form while it lives and reveals the progress bar only once
 * its delay has passed, and that CopyFileFlushed reports to a listener and lets the listener's
 * exception out. BarForm gives the LongJob tests a real window with one bar. The copy tests work
 * in a temporary folder and skip themselves under Wine, where the listener would not be called.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "platform/files.h"
#include "platform/form.h"
#include "platform/progress.h"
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
    // The base class makes the controls before the member is initialised, so Child(kBar) already
    // has a window to give.
    BarForm() : Form(kSpec, kControls, 1), bar(Child(kBar)) { Show(); }
    ProgressBar bar;

protected:
    void OnEvent(int, Event) override {}
};

// Wine 8's CopyFileExW copies without ever calling its progress routine.
bool UnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

}  // namespace

TEST(LongJob, AJobPastItsDelayShowsHowFarItIsAndTheWindowTakesNoInput) {
    BarForm form;
    {
        // With a delay of 0 the first Progress call may show the bar. The inner scope matters: the
        // job's destructor hides the bar and enables the window again.
        LongJob job(form, form.bar, 0);
        EXPECT_FALSE(IsWindowEnabled(form.Handle()));
        job.Progress(1, 4);
        EXPECT_TRUE(form.bar.Visible());
        // The bar counts in thousandths: 1 of 4 is 1000 * 1 / 4 = 250.
        EXPECT_EQ(form.bar.Position(), 250);
    }
    EXPECT_FALSE(form.bar.Visible());
    EXPECT_TRUE(IsWindowEnabled(form.Handle()));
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

TEST(CopyFileFlushed, TellsHowFarTheCopyIs) {
    if (UnderWine()) GTEST_SKIP() << "Wine's CopyFileExW never reports progress";
    testing_support::TempFolder folder;
    const std::string content(3 << 20, 'x');
    folder.Write(L"big.zup", content);
    std::vector<unsigned long long> done;
    unsigned long long total = 0;
    CopyFileFlushed(folder / L"big.zup", folder / L"copy.exe", [&](unsigned long long d, unsigned long long t) {
        done.push_back(d);
        total = t;
    });
    EXPECT_EQ(testing_support::ReadContent(folder / L"copy.exe"), content);
    // Must stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(done.empty());
    EXPECT_EQ(total, content.size());
    EXPECT_EQ(done.back(), content.size());
}

TEST(CopyFileFlushed, AFailingListenerStopsTheCopyAndItsErrorComesThrough) {
    if (UnderWine()) GTEST_SKIP() << "Wine's CopyFileExW never reports progress";
    testing_support::TempFolder folder;
    folder.Write(L"big.zup", std::string(3 << 20, 'x'));
    EXPECT_THROW(CopyFileFlushed(folder / L"big.zup", folder / L"copy.exe",
                                 [](unsigned long long, unsigned long long) { throw std::runtime_error("stop"); }),
                 std::runtime_error);
}
