#pragma once
// Turns the bytes a terminal sends for keystrokes into PC keys. Bytes come in one at
// a time; time is told by explicit timeout calls, so the decoder reads no clock. A
// lone Escape is told from the start of an escape sequence by a pause of
// kEscapeTimeoutMs. Every complete escape sequence is one key: a known one its PC
// extended key, any other the extended key 0/0, never an Escape and its bytes.
// Printable UTF-8 becomes its code page 437 code; characters without one are dropped.
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/key_press.h"
#include "terminal/terminal_keys.h"

namespace accessgate {

inline constexpr int kEscapeTimeoutMs = 25;

class KeyDecoder {
  public:
    // The common sequences, then `terminal_keys` (terminfo's) over them.
    explicit KeyDecoder(const std::vector<KeySequence>& terminal_keys = {});
    // Keys may be a password's: none is left in memory.
    ~KeyDecoder();
    KeyDecoder(const KeyDecoder&) = delete;
    KeyDecoder& operator=(const KeyDecoder&) = delete;

    void feed(std::uint8_t byte);
    // `elapsed_ms` more milliseconds passed without a byte.
    void timeout(int elapsed_ms);

    // The next decoded key, oldest first.
    std::optional<KeyPress> take();
    bool has_key() const { return !ready_.empty(); }
    // While a sequence is unfinished: the milliseconds until it is given up and
    // decoded as it stands.
    std::optional<int> pending_ms() const;

  private:
    void plain(std::uint8_t byte);
    void continue_escape(std::uint8_t byte);
    void continue_utf8(std::uint8_t byte);
    void finish_sequence();
    void flush_partial();
    void clear_partial();
    void emit(KeyPress key) { ready_.push_back(key); }

    std::map<std::string, KeyPress> sequences_;
    std::string partial_;  // an unfinished escape sequence or UTF-8 character
    int waited_ms_ = 0;
    std::deque<KeyPress> ready_;
};

}  // namespace accessgate
