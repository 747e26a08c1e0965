#pragma once
// The date and time texts of the access-granted screen, from one reading of the clock.
// Every number is two digits, tens then units, with a leading 0 below 10.
#include "core/host.h"
#include "core/text.h"

namespace accessgate {

// "MM-DD-YYYY". The year is written as century part and year part, 19 or 20 by whether
// it is 2000 or later. Years outside 1900..2099, which that rule cannot write, are written
// as four digits, clamped to 0000..9999.
Text date_text(const WallTime& now);

// "HH:MM:SS". 50 hundredths or more round up to the next second, carrying through minutes
// and hours; after 23 the hours wrap to 0 and the date is not touched.
Text time_text(const WallTime& now);

}  // namespace accessgate
