// Text as the system knows it: letter case, the user's sort order, UTF-8.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "platform/os/system_text.h"
#include "platform/os/text.h"

namespace platform {

wchar_t SystemUpperCase(wchar_t c) {
    CharUpperBuffW(&c, 1);
    return c;
}

bool EqualsNoCase(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

size_t FindNoCase(const std::wstring& text, const std::wstring& marker) {
    for (size_t at = 0; at + marker.size() <= text.size(); ++at)
        if (CompareStringOrdinal(text.c_str() + at, static_cast<int>(marker.size()), marker.c_str(),
                                 static_cast<int>(marker.size()), TRUE) == CSTR_EQUAL)
            return at;
    return std::wstring::npos;
}

void SortForDisplay(std::vector<std::wstring>& names) {
    // One sort key per name, compared as bytes: a locale comparison for every pair of names is
    // what makes sorting a folder of 200,000 files slow. The keys share one buffer, and most fit
    // the room offered at first, so the locale is asked once per name.
    std::vector<unsigned char> keys;
    std::vector<std::pair<size_t, size_t>> spans(names.size());  // offset and length in keys
    for (size_t i = 0; i < names.size(); ++i) {
        const std::wstring& name = names[i];
        const size_t offset = keys.size();
        // Writes the key at offset when room bytes hold it; answers its size, or 0 when too small.
        const auto mapInto = [&](int room) {
            keys.resize(offset + room);
            return LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, name.c_str(),
                                static_cast<int>(name.size()), reinterpret_cast<wchar_t*>(keys.data() + offset), room);
        };
        int size = mapInto(8 * static_cast<int>(name.size()) + 16);
        if (size == 0)
            size = mapInto(LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, name.c_str(),
                                        static_cast<int>(name.size()), nullptr, 0));
        keys.resize(offset + size);
        spans[i] = {offset, static_cast<size_t>(size)};
    }
    std::vector<size_t> order(names.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const auto& [aAt, aSize] = spans[a];
        const auto& [bAt, bSize] = spans[b];
        const int byBytes = std::memcmp(keys.data() + aAt, keys.data() + bAt, std::min(aSize, bSize));
        return byBytes != 0 ? byBytes < 0 : (aSize != bSize ? aSize < bSize : a < b);
    });
    std::vector<std::wstring> sorted;
    sorted.reserve(names.size());
    for (size_t i : order) sorted.push_back(std::move(names[i]));
    names = std::move(sorted);
}

std::string ToUtf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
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

}  // namespace platform
