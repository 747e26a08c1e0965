#pragma once
// Real numbers as the gate computes with them: values being computed are extended reals,
// variables hold single-precision reals, rounding is to the nearest with ties to even.
//
// Invalid operation, division by zero and overflow do not stop the statement where they
// happen: the operation records the fault in the ErrorState (only the first one counts) and
// the gate raises it at its next check_real_error. Denormal, underflow and inexact results
// pass silently. Faults are found by looking at the operands and the result, so no
// floating-point trap is ever enabled.
#include <cstdint>
#include <limits>

#include "core/error_state.h"

namespace accessgate {

// The widest real of the host. On x86-64 this is the x87 80-bit format with a 64-bit
// significand. Elsewhere it is whatever long double is (binary64 or binary128); every
// result the gate relies on is exact with 38 significand bits or more.
using Extended = long double;
static_assert(std::numeric_limits<Extended>::radix == 2 &&
                  std::numeric_limits<Extended>::digits >= 53,
              "extended reals need a binary significand of at least 53 bits");

// A variable of the gate.
using Single = float;
static_assert(std::numeric_limits<Single>::is_iec559, "variables are IEEE single precision");

// Sets the normal arithmetic mode: rounding to nearest, and on the x87 the full 64-bit
// precision. Clears the sticky exception flags. Traps stay masked. Called at program start.
void set_arithmetic_mode();

// a + b, a - b, a * b: an overflow records 6, an invalid operation (such as infinity minus
// infinity or zero times infinity) records 5. A NaN operand passes through quietly.
Extended real_add(ErrorState& errors, Extended a, Extended b);
Extended real_subtract(ErrorState& errors, Extended a, Extended b);
Extended real_multiply(ErrorState& errors, Extended a, Extended b);
// a / b: a finite non-zero value by zero records 11; zero by zero and infinity by infinity
// are invalid divisions and record 11 as well; an overflow records 6.
Extended real_divide(ErrorState& errors, Extended a, Extended b);

// x rounded to a single-precision variable (nearest, ties to even). A finite value too
// large for single precision records 6, a NaN records 5; both still return the rounded
// bits (infinity, NaN) as the store would leave them.
Single store_single(ErrorState& errors, Extended x);

// Comparisons of the gate. Comparing a NaN is invalid: records 5 and gives false.
bool real_less_equal(ErrorState& errors, Extended a, Extended b);
bool real_equal(ErrorState& errors, Extended a, Extended b);

// One step of a whole-number loop counter. Raises run-time error 6 at once when the
// counter would leave -32768..32767; the counter is then left as it was.
void increment_counter(std::int16_t& counter);

}  // namespace accessgate
