/*
 * Checks how a wall-clock reading becomes text: date_text gives month, day and a four-digit year,
 * and time_text gives the time of day rounded from hundredths to whole seconds. Two helpers build
 * a WallTime with just its date or just its time set, and tables of cases compare the returned
 * bytes with literals. The last test gives one reading to both functions, because the rounding of
 * the time must not reach the date.
 */
#include "date_time/date_time_text.h"

#include <gtest/gtest.h>

#include <string>

namespace accessgate {
namespace {

WallTime date(int year, int month, int day) {
    WallTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    return t;
}

WallTime time_of_day(int hour, int minute, int second, int hundredths) {
    WallTime t;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    t.hundredths = hundredths;
    return t;
}

TEST(DateTimeText, DateAsMonthDayYear) {
    struct Case {
        WallTime now;
        const char* text;
    };
    const Case cases[] = {
        {date(2024, 1, 5), "01-05-2024"},   {date(1999, 12, 31), "12-31-1999"},
        {date(2000, 1, 1), "01-01-2000"},   {date(1980, 1, 1), "01-01-1980"},
        {date(2099, 12, 31), "12-31-2099"}, {date(1900, 2, 28), "02-28-1900"},
        {date(2009, 10, 10), "10-10-2009"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(date_text(c.now).bytes()), c.text);
    }
}

// The year is held within 0 to 9999, so the text keeps its ten characters: -44 gives 0000, 12345
// gives 9999, and 5 is padded to 0005.
TEST(DateTimeText, YearsOutsideTheTwoCenturiesAsFourClampedDigits) {
    struct Case {
        int year;
        const char* text;
    };
    const Case cases[] = {
        {2100, "06-15-2100"}, {2345, "06-15-2345"}, {1899, "06-15-1899"},
        {999, "06-15-0999"},  {5, "06-15-0005"},    {0, "06-15-0000"},
        {-44, "06-15-0000"},  {9999, "06-15-9999"}, {12345, "06-15-9999"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(date_text(date(c.year, 6, 15)).bytes()), c.text) << c.year;
    }
}

// 49 hundredths are dropped and 50 add a second. The carry runs through minutes and hours, so
// 09:59:59.75 gives 10:00:00, and 23:59:59.50 wraps to 00:00:00, not 24:00:00.
TEST(DateTimeText, TimeRoundsHalfSecondsUp) {
    struct Case {
        WallTime now;
        const char* text;
    };
    const Case cases[] = {
        {time_of_day(9, 5, 3, 49), "09:05:03"},    {time_of_day(9, 5, 3, 50), "09:05:04"},
        {time_of_day(9, 5, 3, 99), "09:05:04"},    {time_of_day(9, 5, 59, 50), "09:06:00"},
        {time_of_day(9, 59, 59, 75), "10:00:00"},  {time_of_day(23, 59, 59, 50), "00:00:00"},
        {time_of_day(23, 59, 59, 49), "23:59:59"}, {time_of_day(0, 0, 0, 0), "00:00:00"},
        {time_of_day(12, 34, 56, 0), "12:34:56"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(time_text(c.now).bytes()), c.text);
    }
}

TEST(DateTimeText, CarryPastMidnightLeavesTheDate) {
    WallTime now = time_of_day(23, 59, 59, 50);
    now.year = 1999;
    now.month = 12;
    now.day = 31;
    EXPECT_EQ(std::string(time_text(now).bytes()), "00:00:00");
    EXPECT_EQ(std::string(date_text(now).bytes()), "12-31-1999");
}

}  // namespace
}  // namespace accessgate
