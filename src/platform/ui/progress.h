// A progress bar for long jobs on the window's own thread.
#pragma once

#include <memory>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace platform {

class ProgressBar : public Control {
public:
    using Control::Control;
    // Thousandths done, 0 to 1000.
    int Position() const;
    void SetFraction(unsigned long long done, unsigned long long total);
};

// For the length of a job the window takes no input but keeps painting; once the job has run
// longer than delay, the bar shows how far it is. A short job shows nothing new.
class LongJob {
public:
    LongJob(Form& form, ProgressBar& bar, unsigned delayMilliseconds = 500);
    ~LongJob();
    LongJob(const LongJob&) = delete;
    LongJob& operator=(const LongJob&) = delete;

    void Progress(unsigned long long done, unsigned long long total);

private:
    static constexpr unsigned kPaintEvery = 50;  // milliseconds

    Form& form_;
    ProgressBar& bar_;
    unsigned long long showAt_;
    unsigned long long nextPaint_ = 0;
    bool wasEnabled_;
};

}  // namespace platform
