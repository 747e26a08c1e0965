#pragma once
// The keys the screen locker passes to the gate it runs: one record of four bytes per
// X key event on the gate's standard input. The locker holds the keyboard grab, so
// these records are the only keys the gate gets. A record is written in one write of
// fewer than PIPE_BUF bytes, so records never interleave or split in the pipe.
#include <array>
#include <cstdint>
#include <optional>

namespace accessgate {

struct LockedKey {
    // The modifier and lock state held when the key went down, as the locker reads it
    // from the X server's own modifier map.
    enum Modifier : std::uint8_t {
        shift = 1,
        ctrl = 2,
        alt = 4,
        caps_lock = 8,
        num_lock = 16,
    };
    bool pressed = false;        // pressed or repeating; false when let go
    std::uint8_t keycode = 0;    // the X server's keycode: the kernel's key code + 8
    std::uint8_t modifiers = 0;  // Modifier bits
};

constexpr std::size_t kLockedKeyBytes = 4;
// The first byte of every record, so that a reader out of step sees it.
constexpr std::uint8_t kLockedKeyMark = 0xA7;

using LockedKeyRecord = std::array<std::uint8_t, kLockedKeyBytes>;

constexpr LockedKeyRecord encode_locked_key(LockedKey key) {
    return {kLockedKeyMark, static_cast<std::uint8_t>(key.pressed ? 1 : 0), key.keycode,
            key.modifiers};
}

constexpr std::optional<LockedKey> decode_locked_key(const LockedKeyRecord& record) {
    if (record[0] != kLockedKeyMark || record[1] > 1) {
        return std::nullopt;
    }
    return LockedKey{record[1] == 1, record[2], record[3]};
}

}  // namespace accessgate
