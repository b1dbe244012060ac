#include "support/seams.h"

#include <windows.h>

#include <atomic>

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

namespace {

std::atomic<unsigned long long> skipped{0};

}  // namespace

SkippedPauses::SkippedPauses()
    : pauses_(platform::PauseSeam().Replace(Skip)),
      ticks_(platform::TickSeam().Replace([] { return static_cast<unsigned long long>(GetTickCount64()) + skipped; })) {}

void SkippedPauses::Skip(unsigned long milliseconds) { skipped += milliseconds; }

Pauses::Pauses()
    : replacement_(platform::PauseSeam().Replace([this](unsigned long milliseconds) {
          SkippedPauses::Skip(milliseconds);
          pauses_.push_back(milliseconds);
          if (onPause) onPause(Total());
      })) {}

unsigned long Pauses::Total() const {
    unsigned long total = 0;
    for (const unsigned long pause : pauses_) total += pause;
    return total;
}

FixedDate::FixedDate(platform::Date date)
    : replacement_(platform::ClockSeam().Replace([date] { return date; })) {}

}  // namespace testing_support
