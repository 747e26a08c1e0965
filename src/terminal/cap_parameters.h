#pragma once
// The parameters a terminfo capability takes. Its string is a small program that names
// its parameters (%p1 to %p9) and uses each as a number or as a string (%s, %l), and
// ncurses' tiparm reads as many arguments, of those types, as the string uses. A string
// that takes a string where the gate passes a number would have tiparm read that
// number as an address, so a crafted entry could crash the gate; the ncurses of Debian
// 12 has no checked form of tiparm, so every parameterised string is checked first.
#include <string_view>

namespace accessgate {

// Whether `cap` takes nothing but numbers, and none beyond the first `count`: no %s or
// %l, no %p above `count`, and without any %p (the termcap form, which takes the
// parameters in order) no more conversions than `count`.
bool takes_numbers_only(std::string_view cap, int count);

}  // namespace accessgate
