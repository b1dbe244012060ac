#include "platform/os/text.h"

#include <cwchar>

#include "platform/os/system_text.h"

namespace platform {
namespace {

wchar_t Fold(wchar_t c) {
    // The file system compares by upper case; the system knows every alphabet, and ASCII (most
    // names, every pattern) is folded here without a call per letter.
    if (c < 0x80) return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c;
    return SystemUpperCase(c);
}

}  // namespace

bool MatchesPattern(const std::wstring& name, const std::wstring& pattern) {
    // Iterative glob with one backtrack point: linear in practice, no recursion on long names.
    size_t n = 0, p = 0, starP = std::wstring::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == L'?' || Fold(pattern[p]) == Fold(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::wstring::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
}

std::wstring ShortKey(const std::wstring& text) {
    unsigned long long hash = 14695981039346656037ull;  // FNV-1a: the key only has to be the same
    for (wchar_t c : text) hash = (hash ^ static_cast<unsigned>(Fold(c))) * 1099511628211ull;
    wchar_t key[32];
    std::swprintf(key, 32, L"%016llx", hash);
    return key;
}

std::wstring Lines(std::initializer_list<std::wstring> lines) { return Lines(std::vector<std::wstring>(lines)); }

std::wstring Lines(const std::vector<std::wstring>& lines) {
    std::wstring text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? L"\r\n" : L"") + lines[i];
    return text;
}

}  // namespace platform
