#include "numbers/number_text.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace accessgate {

namespace {

// Significant digits of a number text, and so the digit places of its fixed form.
constexpr int kDigits = 7;

// |x| in decimal: up to kDigits significant digits without trailing zeros, and the
// decimal exponent of the first one.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

// glibc's decimal conversion follows the current rounding mode; number texts always round to
// nearest, so the mode is set for the call and put back after it.
class NearestRounding {
  public:
    NearestRounding() : saved_(std::fegetround()) { std::fesetround(FE_TONEAREST); }
    ~NearestRounding() { std::fesetround(saved_); }
    NearestRounding(const NearestRounding&) = delete;
    NearestRounding& operator=(const NearestRounding&) = delete;

  private:
    int saved_;
};

Decimal to_decimal(Extended magnitude) {
    const NearestRounding nearest;
    // "%.6Le" rounds correctly to 7 significant digits (ties to even) and carries into the
    // exponent, so 9999999.5 comes back as 1.000000e+07.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*Le", kDigits - 1, magnitude);
    const std::string_view text(buffer);
    const std::size_t e = text.find('e');
    Decimal decimal;
    for (const char c : text.substr(0, e)) {
        if (c != '.') {
            decimal.digits.push_back(c);
        }
    }
    while (decimal.digits.size() > 1 && decimal.digits.back() == '0') {
        decimal.digits.pop_back();
    }
    decimal.exponent = std::atoi(buffer + e + 1);
    return decimal;
}

// Digit places the fixed form needs: the whole digits, or the zeros after the point and
// the significant digits.
int fixed_places(const Decimal& d) {
    const int significant = static_cast<int>(d.digits.size());
    if (d.exponent >= 0) {
        return std::max(d.exponent + 1, significant);
    }
    return -d.exponent - 1 + significant;
}

std::string fixed_form(const Decimal& d) {
    const int significant = static_cast<int>(d.digits.size());
    if (d.exponent < 0) {
        return "." + std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + d.digits;
    }
    const int whole = d.exponent + 1;
    if (significant <= whole) {
        return d.digits + std::string(static_cast<std::size_t>(whole - significant), '0');
    }
    const auto split = static_cast<std::size_t>(whole);
    return d.digits.substr(0, split) + "." + d.digits.substr(split);
}

std::string exponent_form(const Decimal& d) {
    std::string out = d.digits.substr(0, 1);
    if (d.digits.size() > 1) {
        out += "." + d.digits.substr(1);
    }
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "E%c%02d", d.exponent < 0 ? '-' : '+',
                  std::abs(d.exponent));
    return out + exponent;
}

std::string magnitude_text(Extended magnitude) {
    if (std::isnan(magnitude)) {
        return "NAN";
    }
    if (std::isinf(magnitude)) {
        return "INF";
    }
    const Decimal d = to_decimal(magnitude);
    return fixed_places(d) <= kDigits ? fixed_form(d) : exponent_form(d);
}

}  // namespace

Text number_text(Extended x) {
    const char sign = std::signbit(x) ? '-' : ' ';
    return Text(sign + magnitude_text(std::fabs(x)));
}

std::string plain_number_text(std::int64_t n) {
    // The magnitude in unsigned arithmetic, so the most negative value has one too.
    const std::uint64_t magnitude =
        n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    return (n < 0 ? "-" : " ") + std::to_string(magnitude);
}

}  // namespace accessgate
