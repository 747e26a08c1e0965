#pragma once
// The terminal's keyboard: the bytes of its input read one at a time, decoded into PC
// keys and queued with the machine time by which each had arrived. Its one clock is
// machine time: an unfinished escape sequence's pause is counted from its last byte's
// arrival, in the machine time the host's clock tells. The type-ahead is bounded and
// paced: while it is full no byte is read, so what is typed beyond it waits in the
// terminal's own input queue and its sender waits; keys count as arrived no sooner than
// a keyboard could have typed them; and bytes are read no faster than a flood of keys
// brings them, whatever they decode to.
#include <termios.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "core/key_press.h"
#include "core/machine_time.h"
#include "core/stamped_key_queue.h"
#include "os/host_clock.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal_keys.h"

namespace accessgate {

// The type-ahead, as the PC's keyboard buffer held 15 keys. Beyond it the terminal's own
// input queue (4 KiB, about 20 KiB for a pty) holds what is typed, and then the sender
// is made to wait: nothing typed is lost, and a flood costs no memory.
inline constexpr std::size_t kTypeAheadKeys = 15;
// Keys come no faster than one a millisecond, about as fast as a PC keyboard's serial
// link delivered them: a pasted password takes a few milliseconds, and a flood of
// input costs a thousand keys a second, not a whole processor.
inline constexpr Periods kKeySpacing = kInputClockHz / 1000;
// Bytes are read no faster than this many in a key's time: as many as the longer
// sequences a terminal sends for one key, so that typing is never slowed, while bytes
// that make no key (0xFF, characters without a glyph, broken sequences), which are
// dropped as they are read, cost what a flood of keys costs and leave the program time
// for its screens and its signals.
inline constexpr int kReadBytesPerKey = 8;
// At most a full type-ahead's worth of bytes is read at once.
inline constexpr int kReadBurstBytes = static_cast<int>(kTypeAheadKeys) * kReadBytesPerKey;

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
    // When the next decoded key is due, the oldest first; nullopt when none waits.
    std::optional<Periods> next_key_at() const;
    // The type-ahead is full: the input is left in the terminal until a key is taken.
    bool full() const { return keys_.full(); }
    // The keyboard reads now: the type-ahead has room, and the bytes read lately leave
    // room in the read allowance.
    bool reading() const { return !keys_.full() && clock_.now() >= resumes_at_; }
    // While the read allowance is spent: when the keyboard reads again.
    std::optional<Periods> reading_resumes_at() const;
    // The input hung up or broke: no byte comes any more.
    bool ended() const { return ended_; }
    // Ended, and every key it gave was taken: the terminal is gone.
    bool exhausted() const { return ended_ && keys_.empty(); }

    // Nothing can be due for a pass at `at` without a look: no key is queued, and the
    // input was last seen empty after `at`, so whatever waits now came later.
    bool nothing_due_by(Periods at) const { return keys_.empty() && at < empty_at_ && !ended_; }
    // The oldest key that had arrived by `at`. With none queued, a byte at a time is
    // read until one is, or the read allowance is spent (keys not taken stay in the
    // terminal's own buffer, for this program later or for whatever runs after it);
    // what is read arrived after the input was last seen empty.
    std::optional<KeyPress> take(Periods at);
    // Reads every byte that waits, as long as the keyboard is reading, its keys stamped
    // `arrived`.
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
    void spend_allowance();

    int fd_;
    const HostClock& clock_;
    KeyDecoder decoder_;
    StampedKeyQueue keys_;
    Periods empty_at_ = 0;
    // The decoder's pause: since the last byte's arrival, this many milliseconds told.
    Periods last_byte_at_ = 0;
    std::int64_t pause_told_ms_ = 0;
    // The read allowance, spent up to this time at a byte's share of a key's time for
    // each byte read; once a burst's worth ahead of the clock, reading waits until
    // `resumes_at_`.
    Periods allowance_spent_to_ = 0;
    Periods resumes_at_ = 0;
    bool ended_ = false;
    std::size_t typed_before_take_ = 0;  // bytes still to be read as typed under found_
    termios found_{};
};

}  // namespace accessgate
