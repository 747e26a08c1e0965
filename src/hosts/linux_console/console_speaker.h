#pragma once
// The PC speaker through the Linux console: every speaker change of the clock side
// becomes a KIOCSOUND with the timer divisor (0 for off), on the timer thread at the
// fast tick's time.
//
// The kernel turns the divisor into whole hertz and its speaker driver turns that back
// into a divisor (1,193,182 / (1,193,182 / d), both rounded down): small divisors come
// through exactly, the beep's 1492 sounds as 1493 (799.2 Hz instead of 799.7 Hz).
//
// The silence divisor (36 or less, above 33 kHz) sounds as off: the PC's speaker cone
// cannot follow 33 kHz, so the PC was silent there, and the kernel's driver takes no
// tone above 32,767 Hz anyway.
#include <cstdint>
#include <memory>

#include "core/host.h"
#include "host_kit/speaker_output.h"

namespace accessgate {

class ConsoleSpeaker : public SpeakerOutput {
  public:
    // The speaker of the console on `tty_fd`, switched off; nullptr when that is not a
    // Linux virtual console or the kernel does not let this process sound it (only the
    // console's controlling process may, or one with CAP_SYS_TTY_CONFIG).
    static std::unique_ptr<ConsoleSpeaker> open(int tty_fd);
    ~ConsoleSpeaker() override;  // close()
    ConsoleSpeaker(const ConsoleSpeaker&) = delete;
    ConsoleSpeaker& operator=(const ConsoleSpeaker&) = delete;

    // On the timer thread.
    void speaker(const SpeakerChange& change) override;
    // Off, for good: after the last speaker() call. Idempotent.
    void close() override;

    // The divisor KIOCSOUND is given for a change: 0 for off and for silence.
    static std::uint16_t console_divisor(const SpeakerChange& change);

  private:
    explicit ConsoleSpeaker(int fd) : fd_(fd) {}
    void sound(std::uint16_t divisor);

    int fd_;
    std::uint16_t sounding_ = 0;
};

}  // namespace accessgate
