#include "host_kit/fast_timer_thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

namespace accessgate {

FastTimerThread::FastTimerThread(const HostClock& clock, std::function<void()> after_tick)
    : clock_(clock), after_tick_(std::move(after_tick)), thread_([this] { run(); }) {}

FastTimerThread::~FastTimerThread() {
    shut_down();
}

void FastTimerThread::shut_down() {
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
        side_ = nullptr;
        ++generation_;
    }
    changed_.notify_all();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
        thread_.join();
    }
}

void FastTimerThread::start(Periods first_tick, ClockSide& side) {
    {
        const std::lock_guard lock(mutex_);
        if (quit_) {
            return;
        }
        side_ = &side;
        next_tick_ = first_tick;
        ++generation_;
    }
    changed_.notify_all();
}

void FastTimerThread::stop() {
    const std::lock_guard lock(mutex_);
    side_ = nullptr;
    next_tick_ = kNever;
    ++generation_;
}

void FastTimerThread::run() {
    // The default slack of 50 us would make every tick that much late.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    // Where the process may (root, or an RLIMIT_RTPRIO above 0), the lowest real-time
    // priority keeps ticks on time on a busy machine; the work per tick is a few
    // microseconds. Otherwise the thread stays in the normal class.
    const sched_param lowest_real_time{.sched_priority = 1};
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &lowest_real_time);
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || side_ != nullptr; });
        if (quit_) {
            return;
        }
        const std::uint64_t generation = generation_;
        Periods at = next_tick_;
        lock.unlock();
        const timespec deadline = clock_.deadline(at);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        }
        lock.lock();
        if (generation != generation_) {
            continue;  // stopped or restarted while asleep
        }
        const Periods behind = clock_.now() - at;
        if (behind > kMaxCatchUpTicks * kFastTickPeriods) {
            at += behind / kFastTickPeriods * kFastTickPeriods;
        }
        next_tick_ = at + kFastTickPeriods;
        ClockSide* const side = side_;
        // Without the lock: fast_tick may call start or stop.
        lock.unlock();
        side->fast_tick(at);
        if (after_tick_) {
            after_tick_();
        }
        lock.lock();
    }
}

}  // namespace accessgate
