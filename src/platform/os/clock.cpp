/*
 * Formats dates as text and reads the time through two replaceable functions. Now and TodayMmDdYy
 * go through ClockSeam, TickCount through TickSeam; the formatters read no clock.
 */
#include "platform/os/clock.h"

#include <cwchar>

#include "platform/os/system_clock.h"

namespace platform {

std::wstring FormatMmDdYy(const Date& date) {
    wchar_t text[16];
    // The remainder keeps two digits of the year: 2005 gives 5, padded to "05".
    std::swprintf(text, 16, L"%02d.%02d.%02d", date.month, date.day, date.year % 100);
    return text;
}

Seam<Date()>& ClockSeam() {
    // Made at the first call, and one object for all callers, so a replacement reaches each of
    // them.
    static Seam<Date()> seam(SystemNow);
    return seam;
}

Seam<unsigned long long()>& TickSeam() {
    static Seam<unsigned long long()> seam(SystemTicks);
    return seam;
}

unsigned long long TickCount() { return TickSeam()(); }

std::wstring TodayMmDdYy() { return FormatMmDdYy(Now()); }

std::wstring FormatHhMm(const Date& date) {
    wchar_t text[16];
    std::swprintf(text, 16, L"%02d:%02d", date.hour, date.minute);
    return text;
}

Date Now() { return ClockSeam()(); }

std::wstring FormatIso(const Date& date) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%04d-%02d-%02dT%02d:%02d:%02d", date.year, date.month, date.day, date.hour, date.minute,
                  date.second);
    return text;
}

}  // namespace platform
