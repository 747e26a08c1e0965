#pragma once
// The terminal as the accessgate command found it, handed to the gate across its exec.
// The command takes the terminal (raw) a fraction of a millisecond after its own exec,
// long before the gate's libraries have loaded, and the gate must still give it back as
// the user had it. So the command passes, in one environment variable, the settings it
// found, the terminal they belong to and how many bytes were waiting when it took it.
// The gate believes the variable only when it names this very terminal and the
// terminal's present settings are exactly the raw ones made from the settings it holds:
// at most, it puts back what the command took away from the user's own terminal.
#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <optional>

namespace accessgate {

inline constexpr const char* kTerminalFoundVariable = "ACCESSGATE_TERMINAL_FOUND";
// Room for the variable's value: 36 numbers of at most 16 hex digits and their colons.
inline constexpr std::size_t kTerminalFoundTextSize = 640;

struct TerminalFound {
    dev_t device = 0;    // the terminal's device number
    termios settings{};  // as found
    // Bytes waiting when it was taken: they went through the found settings' input
    // translation (an Enter turned into a line feed by ICRNL).
    std::size_t queued_bytes = 0;
};

// Takes terminal `fd`: raw from now on, and how it was found. nullopt, with nothing
// changed, when `fd` is no terminal or refuses.
std::optional<TerminalFound> take_terminal_found(int fd);

// `found` as the variable's text; false when `size` is too small.
bool encode_terminal_found(const TerminalFound& found, char* out, std::size_t size);
// nullopt unless `text` is exactly what encode_terminal_found writes.
std::optional<TerminalFound> decode_terminal_found(const char* text);

// Whether terminal `fd` is the one `found` names and stands exactly as taking it left it.
bool still_as_taken(int fd, const TerminalFound& found);

// A byte of the input as it was typed: one of the first `queued_bytes` went through the
// found settings, whose ICRNL made the Enter key's carriage return a line feed.
unsigned char as_typed(unsigned char byte, const termios& found);

}  // namespace accessgate
