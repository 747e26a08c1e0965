#include "date_time/date_time_text.h"

#include <algorithm>
#include <string>

namespace accessgate {

namespace {

constexpr char kDateSeparator = '-';
constexpr char kTimeSeparator = ':';
// The years that the century part 19 or 20 can write.
constexpr int kFirstCenturyYear = 1900;
constexpr int kLastCenturyYear = 2099;
constexpr int kCenturyChange = 2000;

void append_two_digits(std::string& out, int value) {
    out.push_back(static_cast<char>('0' + value / 10));
    out.push_back(static_cast<char>('0' + value % 10));
}

void append_year(std::string& out, int year) {
    if (year < kFirstCenturyYear || year > kLastCenturyYear) {
        const int shown = std::clamp(year, 0, 9999);
        append_two_digits(out, shown / 100);
        append_two_digits(out, shown % 100);
        return;
    }
    const bool later = year >= kCenturyChange;
    append_two_digits(out, later ? 20 : 19);
    append_two_digits(out, year - (later ? 2000 : 1900));
}

}  // namespace

Text date_text(const WallTime& now) {
    std::string out;
    append_two_digits(out, now.month);
    out.push_back(kDateSeparator);
    append_two_digits(out, now.day);
    out.push_back(kDateSeparator);
    append_year(out, now.year);
    return Text(out);
}

Text time_text(const WallTime& now) {
    int hours = now.hour;
    int minutes = now.minute;
    int seconds = now.second;
    if (now.hundredths > 49) {
        if (++seconds > 59) {
            seconds = 0;
            if (++minutes > 59) {
                minutes = 0;
                if (++hours > 23) {
                    hours = 0;
                }
            }
        }
    }
    std::string out;
    append_two_digits(out, hours);
    out.push_back(kTimeSeparator);
    append_two_digits(out, minutes);
    out.push_back(kTimeSeparator);
    append_two_digits(out, seconds);
    return Text(out);
}

}  // namespace accessgate
