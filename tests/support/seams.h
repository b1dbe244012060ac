// The seams tests replace: message box, clock, special folders and pauses.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/os/shell.h"
#include "platform/ui/message_box.h"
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

// Special folders the shell "reports"; ids not given report nothing.
class SpecialFolders {
public:
    explicit SpecialFolders(std::map<int, std::wstring> folders);

private:
    std::map<int, std::wstring> folders_;
    platform::Seam<std::wstring(int)>::Replacement replacement_;
};

}  // namespace testing_support
