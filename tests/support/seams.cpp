#include "support/seams.h"

namespace testing_support {

MessageRecorder::MessageRecorder()
    : replacement_(platform::MessageBoxSeam().Replace([this](const std::wstring& text) {
          if (onMessage) onMessage(text);
          messages_.push_back(text);
      })) {}

QuestionRecorder::QuestionRecorder(bool answer)
    : answer_(answer), replacement_(platform::QuestionSeam().Replace([this](const std::wstring& question) {
          questions_.push_back(question);
          if (onQuestion) onQuestion(question);
          return answer_;
      })) {}

SpecialFolders::SpecialFolders(std::map<int, std::wstring> folders)
    : folders_(std::move(folders)), replacement_(platform::SpecialFolderSeam().Replace([this](int id) {
          const auto found = folders_.find(id);
          return found == folders_.end() ? std::wstring() : found->second;
      })) {}

}  // namespace testing_support
