// Where the command line writes: the standard output and error the caller gave, or else the
// console of the process that started it. Nothing is shown when there is neither.
#pragma once

#include <string>

namespace platform {

class ConsoleOutput {
public:
    ConsoleOutput();
    void Out(const std::wstring& line) const;
    void Error(const std::wstring& line) const;

private:
    void* out_;
    void* error_;
};

}  // namespace platform
