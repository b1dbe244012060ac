#include "platform/ui/progress.h"

#include <windows.h>
#include <commctrl.h>

#include "platform/os/clock.h"

namespace platform {

int ProgressBar::Position() const { return static_cast<int>(SendMessageW(window_, PBM_GETPOS, 0, 0)); }

void ProgressBar::SetFraction(unsigned long long done, unsigned long long total) {
    SendMessageW(window_, PBM_SETRANGE32, 0, 1000);
    SendMessageW(window_, PBM_SETPOS, total ? static_cast<WPARAM>(done * 1000 / total) : 0, 0);
}

LongJob::LongJob(Form& form, ProgressBar& bar, unsigned delayMilliseconds)
    : form_(form), bar_(bar), showAt_(TickCount() + delayMilliseconds) {
    wasEnabled_ = !EnableWindow(form_.Handle(), FALSE);
}

LongJob::~LongJob() {
    bar_.SetVisible(false);
    if (wasEnabled_) EnableWindow(form_.Handle(), TRUE);
}

void LongJob::Progress(unsigned long long done, unsigned long long total) {
    // A few paints a second are enough for the eye; each waits for the display server, which a
    // busy machine starves.
    const unsigned long long now = TickCount();
    if (now < nextPaint_ && done < total) return;
    nextPaint_ = now + kPaintEvery;
    if (now >= showAt_) {
        bar_.SetFraction(done, total);
        bar_.SetVisible(true);
    }
    // Paint only: input waits (the window is disabled), so no second action starts mid-job.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT)) DispatchMessageW(&message);
}

}  // namespace platform
