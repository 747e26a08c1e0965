#pragma once
// The text form of numbers.
//
// number_text writes the sign place (a blank when the sign bit is clear, "-" when it is
// set, so negative zero gives "-0"), then |x| rounded to 7 significant digits, with no
// leading zeros and no trailing zeros after a decimal point:
//   - In fixed form whenever that needs at most 7 digit places, the zero before the point
//     never written: " 3", " 0", " 1000000", "-1.5", " 1234.567", " .5", " .0001234".
//   - Otherwise in exponent form: one digit, the further digits after a point if any, "E",
//     the exponent's sign and at least two exponent digits: " 1.234568E+08", " 1E+07",
//     " 1.2345E-04", " 1E-08".
//   - Infinities give " INF" and "-INF", NaN gives " NAN" or "-NAN" after its sign bit.
#include <cstdint>
#include <string>

#include "core/text.h"
#include "numbers/real_number.h"

namespace accessgate {

// The number text of x; raises run-time error 7 when no storage is left for it.
Text number_text(Extended x);

// The error report's plain form of a whole number: the sign place and all its digits,
// never an exponent (" 5", " 1234", "-7").
std::string plain_number_text(std::int64_t n);

}  // namespace accessgate
