// A job declined before it changed anything on disk, with the words the user is shown.
#pragma once

#include <exception>
#include <string>

namespace apply {

class Refusal : public std::exception {
public:
    explicit Refusal(std::wstring message) : message_(std::move(message)) {}
    const std::wstring& Message() const { return message_; }
    const char* what() const noexcept override { return "job refused"; }

private:
    std::wstring message_;
};

}  // namespace apply
