// The command line's words, one a line: any words end with a known exit code, and never with an
// internal error, which would be an exception no rule foresaw.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "command_line/command_line.h"
#include "platform/os/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::wstring> words;
    const std::wstring text = platform::FromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    for (size_t at = 0; at <= text.size();) {
        const size_t end = std::min(text.find(L'\n', at), text.size());
        words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    const auto quiet = [](const std::wstring&) {};
    const int code = command_line::Run(words, quiet, quiet);
    const bool known = (code >= 0 && code <= 5) || (code >= 10 && code <= 13) || code == 20 || code == 21;
    if (!known) std::abort();
    return 0;
}
