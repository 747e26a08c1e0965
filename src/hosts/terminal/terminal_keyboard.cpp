#include "terminal/terminal_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "os/interrupted.h"
#include "terminal/terminal_found.h"

namespace accessgate {

namespace {

constexpr std::int64_t kMsPerSecond = 1000;

// More than any pause the decoder waits out.
constexpr std::int64_t kLongestPauseToldMs = 1'000'000;

// A byte's share of a key's time, and the allowance of a burst.
constexpr Periods kByteSpacing = kKeySpacing / kReadBytesPerKey;
constexpr Periods kReadBurst = kReadBurstBytes * kByteSpacing;

// Whole milliseconds in `periods`, rounded down.
std::int64_t whole_ms(Periods periods) {
    return periods * kMsPerSecond / kInputClockHz;
}

// The periods of `ms` milliseconds, rounded up.
Periods periods_of_ms(std::int64_t ms) {
    return (ms * kInputClockHz + kMsPerSecond - 1) / kMsPerSecond;
}

}  // namespace

TerminalKeyboard::TerminalKeyboard(int fd, const std::vector<KeySequence>& sequences,
                                   const HostClock& clock)
    : fd_(fd), clock_(clock), decoder_(sequences), keys_(kTypeAheadKeys, kKeySpacing) {}

std::optional<Periods> TerminalKeyboard::next_key_at() const {
    if (!keys_.empty()) {
        return keys_.next_arrival();
    }
    if (decoder_.has_key()) {
        return clock_.now();  // decoded while the type-ahead was full: due at once
    }
    return std::nullopt;
}

std::optional<KeyPress> TerminalKeyboard::take(Periods at) {
    collect_keys(clock_.now());  // what the decoder held while the type-ahead was full
    for (;;) {
        if (!keys_.empty()) {
            return keys_.take(at);
        }
        if (ended_) {
            return std::nullopt;
        }
        tell_decoder_the_time();
        if (keys_.empty() && (!reading() || read_byte(empty_at_) == Read::empty)) {
            return std::nullopt;
        }
    }
}

void TerminalKeyboard::read_all(Periods arrived) {
    while (!ended_ && reading() && read_byte(arrived) == Read::byte) {
    }
}

std::optional<Periods> TerminalKeyboard::reading_resumes_at() const {
    if (clock_.now() >= resumes_at_) {
        return std::nullopt;
    }
    return resumes_at_;
}

void TerminalKeyboard::end() {
    ended_ = true;
    decoder_.timeout(kEscapeTimeoutMs);
    collect_keys(clock_.now());
}

std::optional<Periods> TerminalKeyboard::sequence_deadline() const {
    const std::optional<int> pending = decoder_.pending_ms();
    if (!pending) {
        return std::nullopt;
    }
    return last_byte_at_ + periods_of_ms(pause_told_ms_ + *pending);
}

TerminalKeyboard::Read TerminalKeyboard::read_byte(Periods arrived) {
    for (;;) {
        pollfd in{fd_, POLLIN, 0};
        const int ready = retry_interrupted([&] { return poll(&in, 1, 0); });
        if (ready <= 0) {
            seen_empty();
            return Read::empty;
        }
        if ((in.revents & POLLIN) == 0) {
            end();  // hung up or broken
            return Read::ended;
        }
        std::uint8_t byte = 0;
        const ssize_t n = retry_interrupted([&] { return ::read(fd_, &byte, 1); });
        if (n == 1) {
            if (typed_before_take_ > 0) {
                --typed_before_take_;
                byte = as_typed(byte, found_);
            }
            spend_allowance();
            decoder_.feed(byte);
            last_byte_at_ = clock_.now();
            pause_told_ms_ = 0;
            collect_keys(arrived);
            return Read::byte;
        }
        if (n < 0 && errno == EAGAIN) {
            continue;
        }
        end();
        return Read::ended;
    }
}

void TerminalKeyboard::tell_decoder_the_time() {
    const std::int64_t paused_ms = whole_ms(clock_.now() - last_byte_at_);
    const std::int64_t untold_ms = std::min(paused_ms, kLongestPauseToldMs) - pause_told_ms_;
    if (untold_ms > 0) {
        decoder_.timeout(static_cast<int>(untold_ms));
        pause_told_ms_ += untold_ms;
        // A sequence whose time is up is a key from now on.
        collect_keys(clock_.now());
    }
}

void TerminalKeyboard::collect_keys(Periods arrived) {
    // A full queue leaves the rest in the decoder, in order.
    while (!keys_.full()) {
        const std::optional<KeyPress> key = decoder_.take();
        if (!key) {
            return;
        }
        keys_.push(*key, arrived);
    }
}

void TerminalKeyboard::spend_allowance() {
    const Periods now = clock_.now();
    allowance_spent_to_ = std::max(allowance_spent_to_, now) + kByteSpacing;
    if (allowance_spent_to_ - now >= kReadBurst) {
        // Spent: reading waits until a key's worth of bytes is allowed again, so that a
        // flood wakes the program once in a key's time, not once in a byte's.
        resumes_at_ = allowance_spent_to_ - kReadBurst + kKeySpacing;
    }
}

}  // namespace accessgate
