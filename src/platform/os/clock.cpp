#include "platform/os/clock.h"

#include <windows.h>

#include <cwchar>

namespace platform {
namespace {

Date LocalToday() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

}  // namespace

std::wstring FormatMmDdYy(const Date& date) {
    wchar_t text[16];
    std::swprintf(text, 16, L"%02d.%02d.%02d", date.month, date.day, date.year % 100);
    return text;
}

Seam<Date()>& ClockSeam() {
    static Seam<Date()> seam(LocalToday);
    return seam;
}

Seam<unsigned long long()>& TickSeam() {
    static Seam<unsigned long long()> seam([] { return static_cast<unsigned long long>(GetTickCount64()); });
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
