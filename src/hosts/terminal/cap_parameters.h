#pragma once
// The parameters a terminfo capability takes. Its string is a small program that names
// its parameters (%p1 to %p9) and uses each as a number or as a string (%s, %l), and
// ncurses' tiparm reads as many arguments, of those types, as its own scan of the string
// finds. A string that takes a string where the gate passes a number would have tiparm
// read that number as an address, so a crafted entry could crash the gate; the ncurses
// of Debian 12 has no checked form of tiparm, so every parameterised string is checked
// first.
//
// The check reads the string as tiparm does, operation by operation, and accepts only
// the plain forms of each operation, whose extent the library and the check agree on:
// anything else (an unknown operation, a constant other than digits, a quote left open,
// a variable that is not a letter, a printf form that is not a number's) is refused,
// since what the library would make of it cannot be proved safe.
#include <string_view>

namespace accessgate {

// Whether `cap` takes nothing but numbers, and none beyond the first `count`: every
// operation in its plain form, no %s or %l, no %p above `count`, and without any %p
// (the termcap form, which takes the parameters in order) no more conversions than
// `count`.
bool takes_numbers_only(std::string_view cap, int count);

}  // namespace accessgate
