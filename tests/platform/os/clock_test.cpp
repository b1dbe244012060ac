/*
 * Checks that dates are written as two-digit month, day and year joined by dots, first from given
 * dates and then from a clock that FixedDate holds at one day.
 */
#include <gtest/gtest.h>

#include "platform/os/clock.h"
#include "support/seams.h"

using namespace platform;

TEST(Clock, FormatsTwoDigitMonthDayAndYear) {
    struct Case {
        Date date;
        const wchar_t* text;
    } cases[] = {
        {{2010, 1, 23}, L"01.23.10"},
        {{2000, 12, 5}, L"12.05.00"},
        {{1999, 7, 31}, L"07.31.99"},
        {{2026, 12, 15}, L"12.15.26"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatMmDdYy(c.date), c.text);
}

TEST(Clock, TodayComesFromTheClock) {
    testing_support::FixedDate date({2010, 1, 23});
    EXPECT_EQ(TodayMmDdYy(), L"01.23.10");
}
