#pragma once
// The terminal's keyboard: the bytes of its input read one at a time, decoded into PC
// keys and queued with the machine time by which each had arrived. Its one clock is
// machine time: an unfinished escape sequence's pause is counted from its last byte's
// arrival, in the machine time the host's clock tells.
#include <termios.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "machine/key_press.h"
#include "machine/machine_time.h"
#include "machine/stamped_key_queue.h"
#include "os/host_clock.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal_keys.h"

namespace accessgate {

class TerminalKeyboard {
  public:
    // Reads `fd` (non-blocking reads after a poll), decoding `sequences` over the
    // common ones. `clock` must outlive the keyboard.
    TerminalKeyboard(int fd, const std::vector<KeySequence>& sequences, const HostClock& clock);

    // The first `count` bytes of the input were typed before the terminal was taken,
    // under the user's own settings `found`: they are read as typed.
    void typed_before_take(std::size_t count, const termios& found) {
        typed_before_take_ = count;
        found_ = found;
    }

    int fd() const { return fd_; }
    // A decoded key waits, due or not.
    bool has_key() const { return !keys_.empty() || decoder_.has_key(); }
    // The input hung up or broke: no byte comes any more.
    bool ended() const { return ended_; }
    // Ended, and every key it gave was taken: the terminal is gone.
    bool exhausted() const { return ended_ && keys_.empty(); }

    // Nothing can be due for a pass at `at` without a look: no key is queued, and the
    // input was last seen empty after `at`, so whatever waits now came later.
    bool nothing_due_by(Periods at) const { return keys_.empty() && at < empty_at_ && !ended_; }
    // The oldest key that had arrived by `at`. With none queued, a byte at a time is
    // read until one is (keys not taken stay in the terminal's own buffer, for this
    // program later or for whatever runs after it); what is read arrived after the
    // input was last seen empty.
    std::optional<KeyPress> take(Periods at);
    // Reads every byte that waits, its keys stamped `arrived`.
    void read_all(Periods arrived);
    // What came meanwhile arrived after the input was last seen empty.
    void read_all_since_seen_empty() { read_all(empty_at_); }
    // The host watched the input until now, and nothing came.
    void seen_empty() { empty_at_ = clock_.now(); }
    // The input hung up: what its last bytes began is decoded as it stands.
    void end();
    // When an unfinished escape sequence becomes a key, if no byte comes first.
    std::optional<Periods> sequence_deadline() const;

  private:
    enum class Read { byte, empty, ended };

    Read read_byte(Periods arrived);
    void tell_decoder_the_time();
    void collect_keys(Periods arrived);

    int fd_;
    const HostClock& clock_;
    KeyDecoder decoder_;
    StampedKeyQueue keys_;
    Periods empty_at_ = 0;
    // The decoder's pause: since the last byte's arrival, this many milliseconds told.
    Periods last_byte_at_ = 0;
    std::int64_t pause_told_ms_ = 0;
    bool ended_ = false;
    std::size_t typed_before_take_ = 0;  // bytes still to be read as typed under found_
    termios found_{};
};

}  // namespace accessgate
