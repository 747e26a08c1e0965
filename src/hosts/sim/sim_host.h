#pragma once
// The simulated machine's host: virtual time that moves only while the program
// sleeps, the fast timer as events on that time, scripted keys, a wall clock that
// moves with virtual time, a log of speaker changes and of presented frames.
// Deterministic: the same script gives the same run.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/stamped_key_queue.h"
#include "text_screen/text_screen.h"

namespace accessgate {

class SimHost;

// Drives a simulated run from outside (the script runner): consulted at every
// sleep, before virtual time moves.
class SimDriver {
  public:
    virtual ~SimDriver() = default;
    // Called at every sleep with the program's deadline and wake reasons; may type
    // keys, print, or end the run by throwing.
    virtual void before_sleep(SimHost& host, Periods deadline, WakeOn wake) = 0;
    // Virtual time may not pass this point before before_sleep is called again.
    virtual Periods horizon() const = 0;
};

// A wait that nothing can ever end (a key wait with no keys and no driver).
class SimDeadlock : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

struct SimFrame {
    Periods at;
    std::vector<Cell> cells;
    int cursor_row;
    int cursor_column;
    bool cursor_visible;
};

class SimHost : public Host {
  public:
    SimHost() = default;

    Periods now() const override { return now_; }
    void sleep(Periods deadline, WakeOn wake) override;
    std::optional<KeyPress> take_key(Periods at) override;
    WallTime wall_clock() const override;
    void start_fast_timer(Periods first_tick, ClockSide& side) override;
    void stop_fast_timer() override;
    void speaker(const SpeakerChange& change) override { speaker_log_.push_back(change); }
    void present(const TextScreen& screen) override;
    void close_display(const TextScreen& screen) override;

    // Script side.
    void set_driver(SimDriver* driver) { driver_ = driver; }
    // The key arrives now, in virtual time.
    void type_key(KeyPress key) { keys_.push(key, now_); }
    std::size_t keys_waiting() const { return keys_.size(); }
    void set_wall_clock_start(const WallTime& start) { wall_start_ = start; }
    void record_frames(bool on) { record_frames_ = on; }

    bool fast_timer_running() const { return next_tick_ != kNever; }
    const std::vector<SpeakerChange>& speaker_log() const { return speaker_log_; }
    const std::vector<SimFrame>& frames() const { return frames_; }
    std::size_t frames_presented() const { return frames_presented_; }
    bool display_closed() const { return display_closed_; }

  private:
    Periods now_ = 0;
    Periods next_tick_ = kNever;
    ClockSide* clock_side_ = nullptr;
    StampedKeyQueue keys_;
    WallTime wall_start_{};
    std::vector<SpeakerChange> speaker_log_;
    bool record_frames_ = false;
    std::vector<SimFrame> frames_;
    std::size_t frames_presented_ = 0;
    bool display_closed_ = false;
    SimDriver* driver_ = nullptr;
};

// `start` moved on by `elapsed` periods (whole hundredths, the rest dropped).
WallTime advance_wall_time(const WallTime& start, Periods elapsed);

}  // namespace accessgate
