#include "platform/ui/progress.h"

#include <windows.h>
#include <commctrl.h>

namespace platform {

int ProgressBar::Position() const { return static_cast<int>(SendMessageW(window_, PBM_GETPOS, 0, 0)); }

void ProgressBar::SetFraction(unsigned long long done, unsigned long long total) {
    SendMessageW(window_, PBM_SETRANGE32, 0, 1000);
    SendMessageW(window_, PBM_SETPOS, total ? static_cast<WPARAM>(done * 1000 / total) : 0, 0);
}

LongJob::LongJob(Form& form, ProgressBar& bar, unsigned delayMilliseconds)
    : form_(form), bar_(bar), showAt_(GetTickCount64() + delayMilliseconds) {
    wasEnabled_ = !EnableWindow(form_.Handle(), FALSE);
}

LongJob::~LongJob() {
    bar_.SetVisible(false);
    if (wasEnabled_) EnableWindow(form_.Handle(), TRUE);
}

void LongJob::Progress(unsigned long long done, unsigned long long total) {
    if (GetTickCount64() >= showAt_) {
        bar_.SetFraction(done, total);
        bar_.SetVisible(true);
    }
    // Paint only: input waits (the window is disabled), so no second action starts mid-job.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT)) DispatchMessageW(&message);
}

}  // namespace platform
