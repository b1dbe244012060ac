// Today's date, for the names of dated copies, and the time that waits measure.
#pragma once

#include <string>

#include "platform/os/seam.h"

namespace platform {

struct Date {
    int year;
    int month;
    int day;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Two-digit month, day and year: "01.23.10" for 23 January 2010.
std::wstring FormatMmDdYy(const Date& date);
std::wstring TodayMmDdYy();
// "09:12": two-digit hour and minute.
std::wstring FormatHhMm(const Date& date);
Date Now();
// ISO 8601 local time: "2026-12-16T09:12:05".
std::wstring FormatIso(const Date& date);

// Tests fix the date here.
Seam<Date()>& ClockSeam();

// Milliseconds since the system started, for waits and patience; tests move it on themselves.
unsigned long long TickCount();
Seam<unsigned long long()>& TickSeam();

}  // namespace platform
