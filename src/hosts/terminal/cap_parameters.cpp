#include "terminal/cap_parameters.h"

#include <cstddef>

namespace accessgate {

namespace {

// A %{...} constant of more digits would overflow the library's int.
constexpr int kMaxConstantDigits = 9;
// A printf width or precision: the gate's numbers need two digits at most, and three
// keep what any entry asks for while bounding what one expansion can write.
constexpr int kMaxFieldDigits = 3;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_number_conversion(char c) {
    return c == 'd' || c == 'o' || c == 'x' || c == 'X' || c == 'c';
}

// Stack operations that take and give numbers alone, and the conditional's parts.
bool is_plain_operation(char c) {
    switch (c) {
        case '+':
        case '-':
        case '*':
        case '/':
        case 'm':
        case '&':
        case '|':
        case '^':
        case '=':
        case '<':
        case '>':
        case 'A':
        case 'O':
        case '!':
        case '~':
        case 'i':
        case '?':
        case 't':
        case 'e':
        case ';':
            return true;
        default:
            return false;
    }
}

// A capability string, read an operation at a time as tiparm reads it.
class CapReader {
  public:
    CapReader(std::string_view cap, int count) : cap_(cap), count_(count) {}

    bool numbers_only() {
        if (cap_.find('\0') != std::string_view::npos) {
            return false;  // no C string holds one: the entry is not what it seems
        }
        while (at_ < cap_.size()) {
            if (take() == '%' && !read_operation()) {
                return false;
            }
        }
        return named_ || conversions_ <= count_;
    }

  private:
    char peek() const { return at_ < cap_.size() ? cap_[at_] : '\0'; }
    char take() { return at_ < cap_.size() ? cap_[at_++] : '\0'; }

    // What follows a '%'.
    bool read_operation() {
        const char op = peek();
        if (op == ':' || op == '#' || op == ' ' || op == '.' || is_digit(op)) {
            return read_printf_form();
        }
        take();
        if (is_number_conversion(op)) {
            ++conversions_;
            return true;
        }
        switch (op) {
            case '%':
                return true;
            case 'p':
                return read_parameter();
            case 'P':
            case 'g':
                return is_letter(take());  // a variable, a to z or A to Z
            case '\'':
                return read_quoted();
            case '{':
                return read_constant();
            default:
                // %s and %l take a string; anything unknown is refused too.
                return is_plain_operation(op);
        }
    }

    // %p1 to %p9: only the parameters the gate passes.
    bool read_parameter() {
        const char digit = take();
        if (digit < '1' || digit - '0' > count_) {
            return false;
        }
        named_ = true;
        return true;
    }

    // %'c': one character, then the closing quote, which the library passes over
    // whatever it is.
    bool read_quoted() { return take() != '\0' && take() == '\''; }

    // %{nn}: the library reads digits alone and passes over the one character after
    // them, whatever it is, so anything but a closing brace there would have the rest
    // read as operations the string did not seem to hold.
    bool read_constant() { return read_digits(1, kMaxConstantDigits) && take() == '}'; }

    // %[[:]flags][width[.precision]]conversion, in the one order the library's own
    // reading agrees with: a '-' flag only after ':' (else it is the subtraction), one
    // '.' at most, and a number's conversion at the end.
    bool read_printf_form() {
        if (peek() == ':') {
            take();
            while (peek() == '-' || peek() == '#' || peek() == ' ') {
                take();
            }
        } else {
            while (peek() == '#' || peek() == ' ') {
                take();
            }
        }
        if (!read_digits(0, kMaxFieldDigits)) {
            return false;
        }
        if (peek() == '.') {
            take();
            if (!read_digits(0, kMaxFieldDigits)) {
                return false;
            }
        }
        if (!is_number_conversion(take())) {
            return false;
        }
        ++conversions_;
        return true;
    }

    // Between `least` and `most` digits.
    bool read_digits(int least, int most) {
        int digits = 0;
        while (is_digit(peek())) {
            take();
            ++digits;
        }
        return digits >= least && digits <= most;
    }

    std::string_view cap_;
    int count_;
    std::size_t at_ = 0;
    bool named_ = false;  // some %p names a parameter
    int conversions_ = 0;
};

}  // namespace

bool takes_numbers_only(std::string_view cap, int count) {
    return CapReader(cap, count).numbers_only();
}

}  // namespace accessgate
