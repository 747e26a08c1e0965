#pragma once
// What every real host shares: machine time on the monotonic clock, the timer thread
// that runs the clock side and wakes the host's wait after each fast tick, the speaker's
// outputs, the wall clock, and the order in which it all comes down (the clock side
// first, so that no speaker change comes after an output closed).
//
// A host adds its speaker outputs, then calls start() as the last step of its opening.
#include <functional>
#include <memory>
#include <vector>

#include "core/host.h"
#include "host_kit/fast_timer_thread.h"
#include "host_kit/speaker_output.h"
#include "os/exit_status.h"
#include "os/host_clock.h"

namespace accessgate {

class HostKit {
  public:
    // Machine time on `handed`, which must outlive the kit, or on the kit's own clock.
    explicit HostKit(HostClock* handed = nullptr)
        : clock_(handed != nullptr ? *handed : own_clock_) {}
    ~HostKit();  // shut_down()
    HostKit(const HostKit&) = delete;
    HostKit& operator=(const HostKit&) = delete;

    const HostClock& clock() const { return clock_; }
    Periods now() const { return clock_.now(); }
    WallTime wall_clock() const { return local_wall_time(); }

    // Adds the rendered audio on the default device, opened on a thread of its own so
    // that the first frame does not wait for it; when no device opens, the speaker's
    // changes go to `fallback` (may be null) instead. volume 0..100.
    void open_audio(int volume, std::unique_ptr<SpeakerOutput> fallback = nullptr);
    // Before start(): the timer thread reads the outputs unguarded.
    void add_speaker_output(std::unique_ptr<SpeakerOutput> output);
    // Starts the timer thread, which calls `wake` after each fast tick, and machine time
    // again just before a clock-tick edge: nothing may hold a machine time from before.
    void start(std::function<void()> wake);

    void start_fast_timer(Periods first_tick, ClockSide& side);
    void stop_fast_timer();
    // Every output in turn; on the timer thread.
    void speaker(const SpeakerChange& change);

    // No clock-side tick runs from now on: the machine goes away next. Idempotent.
    void end_clock_side();
    // The clock side ended, then the outputs closed (the audio plays out what is queued,
    // a few tens of ms at most). Idempotent.
    void shut_down();

  private:
    HostClock own_clock_;
    HostClock& clock_;
    std::vector<std::unique_ptr<SpeakerOutput>> outputs_;
    bool outputs_closed_ = false;
    // Calls speaker(), which uses the outputs: it goes first.
    std::unique_ptr<FastTimerThread> timer_;
};

// The exit status of a program ended by signal `signo`, as a shell reports it.
constexpr int signal_exit_status(int signo) {
    return exit_status::kSignalBase + signo;
}

}  // namespace accessgate
