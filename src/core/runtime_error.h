#pragma once
// Run-time errors of the system. Every service raises one on a bad argument or an
// exhausted resource; nothing in the system handles them, the frame reports them.
#include <cstdint>
#include <stdexcept>

namespace accessgate {

namespace error_code {
inline constexpr int kOutOfRange = 5;       // argument out of range, bad music string
inline constexpr int kOverflow = 6;         // counter or real result too large
inline constexpr int kOutOfMemory = 7;      // no storage for a text or the tone queue
inline constexpr int kDivisionByZero = 11;  // real or whole-number division by zero
inline constexpr int kTextTableFull = 14;   // no free entry in the table of texts
inline constexpr int kTextTooLong = 15;     // a text longer than 32750 bytes
inline constexpr int kFirstInternal = 241;  // codes from here on carry no location
}  // namespace error_code

class RuntimeError : public std::runtime_error {
  public:
    explicit RuntimeError(int code);
    int code() const { return code_; }

  private:
    int code_;
};

// Raises run-time error `code`. Does not return.
[[noreturn]] void raise_error(int code);

}  // namespace accessgate
