#pragma once
// The PC speaker driven by the clock interrupt: a queue of tones that the clock
// side plays at 32 times the normal clock rate, the beep, and the timer modes.
//
// Hardware facts modelled: the interval timer's input clock runs at 1,193,182 Hz;
// channel 0 reloaded with 2048 ticks 582.6 times a second (the fast rate), with
// 65,536 at the standard 18.2 Hz; channel 2 drives the speaker with a square wave
// of 1,193,182 / divisor Hz. Divisors of 36 or less are silence.
//
// The statement side and the clock side (fast_tick, on the host's timer) share
// one mutex over the stretches where the PC disables interrupts. The statement
// side never holds it while it waits; all its waits go through the Waiter.
#include <cstdint>
#include <mutex>
#include <optional>

#include "core/host.h"
#include "core/machine_time.h"
#include "speaker/tone_queue.h"

namespace accessgate {

class Waiter;

enum class SoundTimerMode { normal_rate, fast_idle, playing };

// "normal_rate", "fast_idle" or "playing".
const char* to_string(SoundTimerMode mode);

class Sound : public ClockSide {
  public:
    Sound(Host& host, Waiter& waiter);
    // With the queue storage taken from `storage` (lets a test make it fail).
    Sound(Host& host, Waiter& waiter, ToneQueue::StorageSource storage);

    // Appends a tone; waits only while the queue is full. Returns false (nothing
    // queued, nothing changed) when the queue storage cannot be obtained.
    bool queue_tone(std::uint16_t divisor, std::uint32_t sound_fast_ticks,
                    std::uint16_t rest_fast_ticks);
    // Divisor 1492 for 144 fast ticks, then 8 clock ticks of waiting. Error 7 when
    // the queue storage cannot be obtained.
    void beep();
    // No entry waiting, none of a long sound left, at most 10 fast ticks of the
    // current part to go.
    bool foreground_done() const;
    // The machine time of the fast tick since which foreground_done has held, if it does.
    std::optional<Periods> foreground_done_at() const;
    // Waits until the mode is no longer playing.
    void wait_while_playing();
    // wait_while_playing, then the normal rate restored (after a tick edge).
    void finish_sound();
    // The start-up reset: the normal rate restored in full, with waiting.
    void reset_sound();

    SoundTimerMode mode() const;
    // Entries waiting in the queue (not counting the one sounding).
    int queued_count() const;

    // The clock interrupt handler (ClockSide).
    void fast_tick(Periods at) override;

  private:
    bool foreground_done_locked() const;
    // Clock side; called with the mutex held.
    void sound_tick(Periods at);
    void next_step(Periods at);
    void account_lost_ticks(std::int64_t lost, Periods at);
    void set_pitch(Periods at, std::uint16_t divisor, std::uint32_t tone_fast_ticks = 0);

    // Timer modes.
    // Waits (without the mutex) until the clock tick count changes; returns the edge.
    Periods wait_for_tick_edge();
    // Called with the mutex held, right after the tick edge `edge`.
    void install_fast_timer(Periods edge);
    // The statement side's restore: waits for a tick edge (without the mutex) first.
    void restore_normal_timer_waiting();
    // The clock side's restore, right at the clock tick `at`; the mutex is held.
    void restore_normal_timer_now(Periods at);
    void stop_fast_rate(Periods at);
    void clear_player();

    Host& host_;
    Waiter& waiter_;
    mutable std::mutex mutex_;

    ToneQueue queue_;
    SoundTimerMode mode_ = SoundTimerMode::normal_rate;
    // False until the start-up reset: then the restore runs in full, whatever the mode.
    bool timer_state_known_ = false;

    // Player registers, owned by the clock side while tones play.
    std::uint16_t countdown_ = 0;     // fast ticks left of the part now sounding
    std::uint16_t high_left_ = 0;     // high word left of the current sound length
    std::uint16_t pending_rest_ = 0;  // rest of the current entry, not yet begun
    int sub_tick_ = 0;                // fast ticks to the next clock tick passed on
    int idle_counter_ = 0;            // clock ticks left in fast_idle

    // The nominal time of the fast tick the clock side expects next; earlier ones are
    // stale deliveries of a stopped timer.
    Periods expected_tick_ = kNever;
    // The fast tick since which foreground_done has held (clock side).
    std::optional<Periods> foreground_done_at_;
};

}  // namespace accessgate
