#pragma once
// The real host's clock side: a thread that calls ClockSide::fast_tick at
// first_tick + n * 2048 periods on absolute CLOCK_MONOTONIC deadlines while started,
// and sleeps (wakes nobody) while stopped.
//
// Falling behind: up to kMaxCatchUpTicks late ticks (one clock tick's worth) are
// delivered back to back, so a scheduling hiccup costs no tone time. A thread
// further behind than that (the process was stopped, the machine suspended) drops
// the backlog and goes on with the latest tick on the grid that is due; the side
// sees the gap in the `at` it is given. The deadlines stay on the absolute grid.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "core/host.h"
#include "os/host_clock.h"

namespace accessgate {

class FastTimerThread {
  public:
    static constexpr std::int64_t kMaxCatchUpTicks = kFastTicksPerClockTick;

    // `after_tick` runs on the timer thread after each fast_tick (the terminal host
    // uses it to wake the statement side through an eventfd).
    FastTimerThread(const HostClock& clock, std::function<void()> after_tick);
    ~FastTimerThread();  // stops and joins
    FastTimerThread(const FastTimerThread&) = delete;
    FastTimerThread& operator=(const FastTimerThread&) = delete;

    // Both may be called from any thread, including from inside fast_tick; neither
    // waits for the timer thread. `side` must outlive this object: a tick taken just
    // before a stop may still be delivered after it.
    void start(Periods first_tick, ClockSide& side);
    void stop();
    // Stops for good and joins the thread: once it returns, no fast_tick is running or
    // will run, so the clock side may be destroyed. Idempotent; start and stop become
    // harmless afterwards.
    void shut_down();

  private:
    void run();

    const HostClock& clock_;
    std::function<void()> after_tick_;
    std::mutex mutex_;
    std::condition_variable changed_;
    ClockSide* side_ = nullptr;  // nullptr while stopped
    Periods next_tick_ = kNever;
    std::uint64_t generation_ = 0;  // counts starts and stops, so a sleeper sees them
    bool quit_ = false;
    std::thread thread_;  // last: starts after everything above is ready
};

}  // namespace accessgate
