#pragma once
// The VGA's two blinks, both counted in frames of its 720 x 400 text mode: a 28.322 MHz
// dot clock over 900 x 449 dots a frame, 70.086 frames a second. The cursor is on for 8
// frames and off for 8 (4.38 blinks a second); blinking characters show for 16 frames
// and vanish for 16 (2.19 a second). Both run from the same frame count, so every
// change of the character blink falls on a change of the cursor blink.
#include <cstdint>

#include "core/machine_time.h"

namespace accessgate {

inline constexpr std::int64_t kVgaDotClockHz = 28'322'000;
inline constexpr std::int64_t kVgaDotsPerFrame = 900 * 449;
inline constexpr std::int64_t kCursorBlinkFrames = 8;      // frames per cursor phase
inline constexpr std::int64_t kCharacterBlinkFrames = 16;  // frames per character phase

struct BlinkPhase {
    bool cursor_on = true;
    bool characters_on = true;  // blinking characters show their glyphs
    friend bool operator==(BlinkPhase, BlinkPhase) = default;
};

// The frame the VGA draws at machine time `t` (frame 0 at time 0).
constexpr std::int64_t vga_frame_at(Periods t) {
    return static_cast<std::int64_t>(static_cast<__int128>(t) * kVgaDotClockHz /
                                     (static_cast<__int128>(kInputClockHz) * kVgaDotsPerFrame));
}

constexpr BlinkPhase blink_phase_at(Periods t) {
    const std::int64_t frame = vga_frame_at(t);
    return {(frame / kCursorBlinkFrames) % 2 == 0, (frame / kCharacterBlinkFrames) % 2 == 0};
}

// The first machine time after `t` at which the cursor's phase (and so possibly the
// characters') changes.
constexpr Periods next_blink_change(Periods t) {
    const std::int64_t next_phase_frame =
        (vga_frame_at(t) / kCursorBlinkFrames + 1) * kCursorBlinkFrames;
    // Smallest time whose frame is next_phase_frame: ceil(frame * dots * clock / dot clock).
    const __int128 numerator =
        static_cast<__int128>(next_phase_frame) * kVgaDotsPerFrame * kInputClockHz;
    return static_cast<Periods>((numerator + kVgaDotClockHz - 1) / kVgaDotClockHz);
}

}  // namespace accessgate
