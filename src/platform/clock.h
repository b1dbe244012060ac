// Today's date, for the names of dated copies.
#pragma once

#include <string>

#include "platform/seam.h"

namespace platform {

struct Date {
    int year;
    int month;
    int day;
};

// Two-digit month, day and year: "01.23.10" for 23 January 2010.
std::wstring FormatMmDdYy(const Date& date);
std::wstring TodayMmDdYy();

// Tests fix the date here.
Seam<Date()>& ClockSeam();

}  // namespace platform
