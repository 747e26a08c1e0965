// The fast timer thread on the real clock: lateness of each fast tick against its
// deadline, drift of the clock ticks it passes on against CLOCK_MONOTONIC, and the
// CPU it takes.
//
//   timer_thread_bench [--lateness-seconds=10] [--drift-seconds=60] [--idle-seconds=5]
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host_kit/fast_timer_thread.h"
#include "os/host_clock.h"

namespace accessgate {
namespace {

struct Options {
    double lateness_seconds = 10;
    double drift_seconds = 60;
    double idle_seconds = 5;
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&](const char* name) -> const char* {
            const std::string prefix = std::string(name) + "=";
            return arg.rfind(prefix, 0) == 0 ? argv[i] + prefix.size() : nullptr;
        };
        if (const char* v = value("--lateness-seconds")) {
            o.lateness_seconds = std::atof(v);
        } else if (const char* v = value("--drift-seconds")) {
            o.drift_seconds = std::atof(v);
        } else if (const char* v = value("--idle-seconds")) {
            o.idle_seconds = std::atof(v);
        } else {
            std::fprintf(
                stderr, "usage: %s [--lateness-seconds=S] [--drift-seconds=S] [--idle-seconds=S]\n",
                argv[0]);
            std::exit(2);
        }
    }
    return o;
}

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Records how late each tick came, and counts ticks and gaps.
class Recorder : public ClockSide {
  public:
    Recorder(const HostClock& clock, std::size_t capacity) : clock_(clock) {
        lateness_ns_.reserve(capacity);
    }
    void fast_tick(Periods at) override {
        const std::int64_t late = HostClock::monotonic_now_ns() - clock_.monotonic_ns(at);
        if (lateness_ns_.size() < lateness_ns_.capacity()) {
            lateness_ns_.push_back(late);
        }
        if (last_at_ != kNever && at != last_at_ + kFastTickPeriods) {
            ++gaps_;
        }
        last_at_ = at;
        ticks_.fetch_add(1, std::memory_order_relaxed);
    }
    const HostClock& clock_;
    std::vector<std::int64_t> lateness_ns_;
    Periods last_at_ = kNever;
    int gaps_ = 0;
    std::atomic<std::int64_t> ticks_{0};
};

void sleep_seconds(double s) {
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

int run(const Options& o) {
    const HostClock clock;
    std::atomic<std::int64_t> after_ticks{0};
    FastTimerThread timer(clock, [&] { after_ticks.fetch_add(1, std::memory_order_relaxed); });

    // Idle at the normal rate: the thread exists but is stopped.
    const double idle_cpu_start = cpu_seconds();
    sleep_seconds(o.idle_seconds);
    const double idle_cpu = cpu_seconds() - idle_cpu_start;

    const double run_seconds = std::max(o.lateness_seconds, o.drift_seconds);
    const auto lateness_ticks = static_cast<std::size_t>(o.lateness_seconds * 582.608);
    Recorder recorder(clock, lateness_ticks);
    // Installed right after a clock-tick edge, as the sound does.
    const Periods edge = (clock_ticks_at(clock.now()) + 1) * kClockTickPeriods;
    const double run_cpu_start = cpu_seconds();
    timer.start(edge + kFastTickPeriods, recorder);
    sleep_seconds(run_seconds);
    const Periods stop_time = clock.now();
    timer.stop();
    const double run_cpu = cpu_seconds() - run_cpu_start;
    sleep_seconds(0.01);  // a tick taken before the stop may still come

    std::vector<std::int64_t> late = recorder.lateness_ns_;
    std::sort(late.begin(), late.end());
    const auto at = [&](double q) {
        return late.empty() ? 0.0 : late[static_cast<std::size_t>(q * (late.size() - 1))] / 1e3;
    };
    std::printf(
        "fast tick lateness over %.1f s (%zu ticks): median %.1f us, p99 %.1f us, "
        "worst %.1f us\n",
        o.lateness_seconds, late.size(), at(0.5), at(0.99), at(1.0));

    // Every 32nd fast tick is a clock tick passed on; compare with the clock tick
    // count read from CLOCK_MONOTONIC at the same moment.
    const std::int64_t ticks = recorder.ticks_.load();
    const std::int64_t passed_on = ticks / kFastTicksPerClockTick;
    const std::int64_t counted = clock_ticks_at(stop_time) - clock_ticks_at(edge);
    const Periods grid_end = edge + ticks * kFastTickPeriods;  // nominal time of the last tick
    const double grid_lag_us =
        static_cast<double>(stop_time - grid_end) * 1e6 / static_cast<double>(kInputClockHz);
    std::printf(
        "after %.1f s: %lld fast ticks, %lld clock ticks passed on, clock tick count "
        "moved %lld; last tick %.1f us before the stop (under one fast tick = %.1f us "
        "means no drift); %d gaps in the grid\n",
        run_seconds, static_cast<long long>(ticks), static_cast<long long>(passed_on),
        static_cast<long long>(counted), grid_lag_us,
        kFastTickPeriods * 1e6 / static_cast<double>(kInputClockHz), recorder.gaps_);
    std::printf(
        "CPU: idle at the normal rate %.3f %% of one core over %.1f s; "
        "at the fast rate %.3f %%\n",
        100.0 * idle_cpu / o.idle_seconds, o.idle_seconds, 100.0 * run_cpu / run_seconds);
    std::printf("after_tick ran %lld times\n", static_cast<long long>(after_ticks.load()));
    return 0;
}

}  // namespace
}  // namespace accessgate

int main(int argc, char** argv) {
    return accessgate::run(accessgate::parse(argc, argv));
}
