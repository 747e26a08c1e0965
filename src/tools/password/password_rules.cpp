/*
 * Decides whether a password can be entered at a prompt that splits its input into fields, and
 * words the reason when it can't. One search for the first obstacle feeds both the choice of
 * typing and the messages, so the two agree. The full check tests length first, then single codes,
 * then typing.
 */
#include "password/password_rules.h"

#include <cstdint>

namespace accessgate {
namespace {

constexpr char kDoubleQuote = '"';
constexpr char kComma = ',';

// The blanks the field parser skips before a field.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

bool holds(std::string_view s, char c) {
    return s.find(c) != std::string_view::npos;
}

// What keeps a password from being typed as it is.
enum class Obstacle { none, leading_blank, leading_quote, comma };

// The first match wins, so " a,b" is reported for its blank and not for its comma. A double quote
// further in is no obstacle: a"b can be typed as it is.
Obstacle as_is_obstacle(std::string_view cp437) {
    if (!cp437.empty() && is_blank(cp437.front())) {
        return Obstacle::leading_blank;
    }
    if (!cp437.empty() && cp437.front() == kDoubleQuote) {
        return Obstacle::leading_quote;
    }
    return holds(cp437, kComma) ? Obstacle::comma : Obstacle::none;
}

std::string describe(Obstacle obstacle) {
    switch (obstacle) {
        case Obstacle::leading_blank:
            return "it starts with a blank";
        case Obstacle::leading_quote:
            return "it starts with a double quote";
        case Obstacle::comma:
            return "it holds a comma";
        case Obstacle::none:
            break;
    }
    return {};
}

// The name of an editing key's code, or null for any other code.
const char* editing_key_name(std::uint8_t code) {
    switch (code) {
        case 8:
            return "Backspace";
        case 13:
            return "Enter";
        case 27:
            return "Escape";
        default:
            return nullptr;
    }
}

}  // namespace

PasswordTyping password_typing(std::string_view cp437) {
    // Quotes are weighed only once an obstacle is found: a,b goes inside quotes, while a,"b is
    // impossible because its own quote would end the field early. A leading quote therefore always
    // ends as impossible.
    if (as_is_obstacle(cp437) == Obstacle::none) {
        return PasswordTyping::as_it_is;
    }
    // Inside quotes the field runs to the next double quote, blanks and commas included.
    return holds(cp437, kDoubleQuote) ? PasswordTyping::impossible : PasswordTyping::inside_quotes;
}

// Also gives a reason for a password that quotes can't rescue; empty means no quotes are needed.
std::string why_quotes_needed(std::string_view cp437) {
    return describe(as_is_obstacle(cp437));
}

std::string password_problem(std::string_view cp437) {
    // Code page 437 has one byte per character, so the size is the character count.
    if (cp437.size() != kPasswordLength) {
        return "it has " + std::to_string(cp437.size()) +
               " characters; the password must have exactly " + std::to_string(kPasswordLength);
    }
    for (const char c : cp437) {
        const auto code = static_cast<std::uint8_t>(c);
        if (code == 0) {
            return "it holds code 0, which the login prompt never delivers in a password";
        }
        if (const char* key = editing_key_name(code)) {
            return "it holds code " + std::to_string(code) + " (" + key +
                   "), which the login prompt takes as an editing key";
        }
    }
    if (password_typing(cp437) == PasswordTyping::impossible) {
        const Obstacle obstacle = as_is_obstacle(cp437);
        // A leading quote already names the double quote, so only a blank or a comma needs the
        // addition.
        const std::string quote_too =
            obstacle == Obstacle::leading_quote ? "" : " and holds a double quote";
        return describe(obstacle) + quote_too +
               ", so the login prompt can deliver it neither as typed nor inside double quotes";
    }
    return {};
}

}  // namespace accessgate
