/*
 * Compares, matches, orders and converts text. File names are compared by upper case without
 * regard to the locale, while SortsBefore follows the user's locale, so the two rules can disagree
 * on which names are equal.
 */
#include "platform/text.h"

#include <windows.h>

namespace platform {
namespace {

wchar_t Fold(wchar_t c) {
    // The file system compares by upper case; CharUpperBuffW knows every alphabet.
    CharUpperBuffW(&c, 1);
    return c;
}

}  // namespace

bool EqualsNoCase(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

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
            // The last star takes one more character and the pattern restarts just after it. With
            // "a*b" against "abcb" the star first takes nothing, the pattern ends too early, then
            // the star takes "b", then "bc", and the last b matches.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
}

bool SortsBefore(const std::wstring& a, const std::wstring& b) {
    // Strict, as a sort needs: of two names that compare equal, neither comes before the other.
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), static_cast<int>(a.size()), b.c_str(),
                          static_cast<int>(b.size())) == CSTR_LESS_THAN;
}

std::string ToUtf8(const std::wstring& text) {
    // The conversion fails for a length of zero, so empty text is answered here.
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    // The length was given, so no terminator is counted.
    std::string out(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring FromUtf8(const std::string& text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::wstring Lines(std::initializer_list<std::wstring> lines) {
    std::wstring text;
    for (const auto& line : lines) {
        // Told by address, not by value: a later line equal to the first still gets its break.
        if (&line != lines.begin()) text += L"\r\n";
        text += line;
    }
    return text;
}

}  // namespace platform
