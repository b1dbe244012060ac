/*
 * Each recorder puts a lambda that captures this into its seam, so a recorder must stay at the
 * address where it was built.
 */
#include "support/seams.h"

namespace testing_support {

MessageRecorder::MessageRecorder()
    : replacement_(platform::MessageBoxSeam().Replace([this](const std::wstring& text) {
          if (onMessage) onMessage(text);
          messages_.push_back(text);
      })) {}

QuestionRecorder::QuestionRecorder(bool answer)
    : answer_(answer), replacement_(platform::QuestionSeam().Replace([this](const std::wstring& question) {
          // Recorded before onQuestion runs, so the callback already finds this question in
          // Questions().
          questions_.push_back(question);
          if (onQuestion) onQuestion(question);
          return answer_;
      })) {}

}  // namespace testing_support
