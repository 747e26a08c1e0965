#pragma once
// The seam between the machine and the world outside it. Everything the system
// needs of the PC (time, the clock interrupt, the keyboard, the display, the
// speaker, the date) goes through this interface. The real hosts (the terminal, which
// is also the Linux console's, and the window, which also draws the X screen lock's
// picture) share what every real host needs through the host kit; the simulated host
// has virtual time, scripted keys and a tone log.
#include <cstdint>
#include <optional>

#include "core/key_press.h"
#include "core/machine_time.h"

namespace accessgate {

class TextScreen;

// Date and time of day as the platform clock gives them.
struct WallTime {
    int year = 2000;
    int month = 1;  // 1-12
    int day = 1;    // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int hundredths = 0;
    friend bool operator==(const WallTime&, const WallTime&) = default;
};

// What may end a sleep before its deadline.
struct WakeOn {
    bool key = false;   // a key became available
    bool tick = false;  // the clock side ran a fast tick
};

// The clock side of the machine: what the host's periodic timer drives.
class ClockSide {
  public:
    virtual ~ClockSide() = default;
    // One fast tick, whose nominal time is `at`. The host calls it at
    // first_tick + n * kFastTickPeriods, never concurrently with itself.
    virtual void fast_tick(Periods at) = 0;
};

// The speaker's pitch divisor at and below which it sounds as silence (above 33 kHz).
inline constexpr std::uint16_t kSilenceDivisor = 36;

// One change of the speaker, stamped with the machine time of the fast tick at
// which it happened.
struct SpeakerChange {
    Periods at = 0;
    bool on = false;                    // the speaker's gate and data bits
    std::uint16_t divisor = 0;          // the pitch while on; see kSilenceDivisor
    std::uint32_t tone_fast_ticks = 0;  // the sound part's length when a queued tone begins
};

class Host {
  public:
    virtual ~Host() = default;

    // Machine time since the program started, in input-clock periods.
    virtual Periods now() const = 0;
    // Sleeps until `deadline` or until something named in `wake` happened; may return
    // early. The simulated host moves its virtual time here, and only here.
    virtual void sleep(Periods deadline, WakeOn wake) = 0;

    // Sleeps until some time from `deadline` to `latest`, ended early only by the host's
    // own events (a signal, a key arriving). For the passes of a loop that waits a short
    // time each: a host whose every wake-up costs something sleeps on to `latest`, and
    // the caller then runs the passes that fell due meanwhile, at their machine times; a
    // host that wakes for free (the simulated machine) wakes at the deadline.
    virtual void sleep_late(Periods deadline, Periods latest) {
        static_cast<void>(latest);
        sleep(deadline, WakeOn{});
    }

    // Takes the next key if it arrived by machine time `at` (at most now()); never
    // waits. A pass that runs late sees the keys typed before its time, and no later one.
    virtual std::optional<KeyPress> take_key(Periods at) = 0;

    virtual WallTime wall_clock() const = 0;

    // Starts calling `side.fast_tick` every fast tick from `first_tick` on, until
    // stop_fast_timer. May be called from inside fast_tick.
    virtual void start_fast_timer(Periods first_tick, ClockSide& side) = 0;
    virtual void stop_fast_timer() = 0;

    virtual void speaker(const SpeakerChange& change) = 0;

    // Shows the screen as it is now. The caller paces the frames.
    virtual void present(const TextScreen& screen) = 0;
    // The last frame, then the display handed back as the program leaves it.
    virtual void close_display(const TextScreen& screen) = 0;
};

// Thrown by a host to end the program from inside a wait (a signal, a hung-up
// terminal): the frame restores everything and exits with `status`.
struct ProgramExit {
    int status;
};

}  // namespace accessgate
