// The seams tests replace: message box, clock, the shell's folders (shell_folders.h) and pauses.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/message_box.h"
#include "support/shell_folders.h"
#include "support/time_seams.h"

namespace testing_support {

// Records every message instead of showing it.
class MessageRecorder {
public:
    MessageRecorder();
    const std::vector<std::wstring>& Messages() const { return messages_; }
    void Clear() { messages_.clear(); }
    // Called with each message as it is shown, before it is recorded.
    std::function<void(const std::wstring&)> onMessage;

private:
    std::vector<std::wstring> messages_;
    platform::Seam<void(const std::wstring&)>::Replacement replacement_;
};

// Records every Yes/No question and answers it with answer.
class QuestionRecorder {
public:
    explicit QuestionRecorder(bool answer);
    const std::vector<std::wstring>& Questions() const { return questions_; }
    // Called with each question while it waits for its answer.
    std::function<void(const std::wstring&)> onQuestion;

private:
    bool answer_;
    std::vector<std::wstring> questions_;
    platform::Seam<bool(const std::wstring&)>::Replacement replacement_;
};

}  // namespace testing_support
