// Text rules shared by the lists and the probes.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace platform {

// Letter case ignored the way the file system ignores it.
bool EqualsNoCase(const std::wstring& a, const std::wstring& b);
// Where marker first stands in text, letter case ignored the same way; npos when it does not.
size_t FindNoCase(const std::wstring& text, const std::wstring& marker);
// A wildcard pattern ("*", "?") against a long file name, letter case ignored.
bool MatchesPattern(const std::wstring& name, const std::wstring& pattern);
// Sorts names for a list shown to the user: by the user's locale, letter case ignored.
void SortForDisplay(std::vector<std::wstring>& names);

// A short key for a text, the same in any letter case: names of locks and of our own files.
std::wstring ShortKey(const std::wstring& text);

std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& text);

// Lines of a message joined with CR LF.
std::wstring Lines(std::initializer_list<std::wstring> lines);
std::wstring Lines(const std::vector<std::wstring>& lines);

}  // namespace platform
