/*
 * Scans the string once from left to right without running it, so the operators in both branches
 * of a conditional count. A string use or a bad %p ends the scan at once; the totals decide the
 * rest.
 */
#include "terminal/cap_parameters.h"

#include <cstddef>

namespace accessgate {

namespace {

bool is_printf_lead(char c) {
    return c == ':' || c == '-' || c == '+' || c == '#' || c == ' ' || c == '.' ||
           (c >= '0' && c <= '9');
}

bool is_conversion(char c) {
    return c == 'd' || c == 'o' || c == 'x' || c == 'X' || c == 'c' || c == 's';
}

}  // namespace

bool takes_numbers_only(std::string_view cap, int count) {
    bool named = false;  // some %p names a parameter
    int conversions = 0;
    std::size_t i = 0;
    // Past the end this gives NUL, which is no conversion and fails the %p digit test, so a
    // cut-off string is never overread.
    const auto next = [&]() -> char { return i < cap.size() ? cap[i++] : '\0'; };
    while (i < cap.size()) {
        if (next() != '%') {
            continue;
        }
        char op = next();
        switch (op) {
            case 'p': {
                const char digit = next();
                if (digit < '1' || digit > '9' || digit - '0' > count) {
                    return false;
                }
                named = true;
                break;
            }
            case 'P':
            case 'g':
                next();  // the variable's name
                break;
            // Skipped whole, as a quoted % would otherwise be taken for the start of an operator.
            case '\'':
                next();  // the character, then its closing quote
                next();
                break;
            case '{':
                while (i < cap.size() && cap[i] != '}') {
                    ++i;
                }
                next();
                break;
            case 'l':
                return false;  // the length of a string parameter
            default:
                // printf's form, %[[:]flags][width[.precision]]conversion.
                while (is_printf_lead(op)) {
                    op = next();
                }
                if (op == 's') {
                    return false;
                }
                if (is_conversion(op)) {
                    ++conversions;
                }
                break;  // %% and the operators
        }
    }
    // With count 2, "%d;%d" passes and a third %d fails; "%p1%d%p1%d%p1%d" passes, since named
    // parameters may be used repeatedly.
    return named || conversions <= count;
}

}  // namespace accessgate
