/*
 * Keeps the screen locked while a child gate runs, until the gate's ending unlocks it or a signal
 * ends the lock. Each turn waits for X events, a signal or a timeout, hands keys to the gate,
 * retries lost grabs, handles signals and starts a new gate once its delay has passed. Setting
 * `status_` ends the loop and gives the result. The caller's LockerSignals must exist before the
 * first gate starts, because the gate's end is noticed through its descriptor.
 */
#include "screen_lock/locker.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>

#include "os/exit_status.h"
#include "os/signal_actions.h"
#include "screen_lock/gate_child.h"
#include "screen_lock_rules/gate_ending.h"

namespace accessgate {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGQUIT};
// How long a gate asked to end may take before it is killed.
constexpr std::chrono::milliseconds kGateEndGrace{1000};
// How often a grab that is not held is tried again.
constexpr int kGrabRetryMs = 2;

sigset_t locker_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGCHLD);
    for (const int signo : kEndingSignals) {
        sigaddset(&set, signo);
    }
    return set;
}

// Borrows the display, the lock and the signals, which must outlive it, and owns the gate.
// `next_start_` matters only while `gate_` is empty, and `status_` is set only once `gate_` is
// empty.
class Locker {
  public:
    Locker(Display* display, ScreenLock& lock, std::string gate_path, const SignalFd& signals)
        : display_(display), lock_(lock), gate_path_(std::move(gate_path)), signals_(signals) {}

    int run() {
        start_gate();
        while (!status_) {
            wait_for_something();
            take_x_events();
            if (!lock_.grabs_held()) {
                lock_.keep_grabs();
                XFlush(display_);
            }
            take_signals();
            // The signals just taken may have set `status_`; a gate started then would be left
            // running after the loop.
            if (!status_ && !gate_ && Clock::now() >= next_start_) {
                start_gate();
            }
        }
        return *status_;
    }

  private:
    void start_gate() {
        try {
            gate_ = std::make_unique<GateChild>(gate_path_, lock_.picture_window());
        } catch (const std::system_error& error) {
            std::fprintf(stderr, "accessgate: %s; trying again\n", error.what());
            // A failed start counts as a run of 0 ms when the delay is chosen.
            next_start_ = Clock::now() + restart_delay(std::chrono::milliseconds{0});
        }
    }

    void wait_for_something() {
        // Events already in Xlib's queue no longer make the socket readable, so poll could sleep
        // while they wait.
        if (XPending(display_) > 0) {
            return;
        }
        int timeout_ms = -1;
        if (!gate_) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(next_start_ - Clock::now());
            // The cast drops fractions, so 1 ms is added: 4.7 ms left becomes 4, then 5, and poll
            // does not wake just short of the start time. A time already past gives 0.
            timeout_ms = static_cast<int>(std::max<std::int64_t>(0, left.count() + 1));
        }
        if (!lock_.grabs_held()) {
            // Another client took a grab in the gap: tried again within moments.
            timeout_ms = timeout_ms < 0 ? kGrabRetryMs : std::min(timeout_ms, kGrabRetryMs);
        }
        pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {signals_.fd(), POLLIN, 0}};
        // The result is not needed: after a timeout or an interruption the loop checks every
        // source anyway.
        poll(fds, 2, timeout_ms);
    }

    void take_x_events() {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            // Every event goes through the lock even with no gate running, since that keeps the
            // cover up; only the key is then dropped.
            if (const std::optional<LockedKey> key = lock_.handle(event); key && gate_) {
                gate_->pass(*key);
            }
        }
        XFlush(display_);
    }

    void take_signals() {
        while (const std::optional<int> signo = signals_.take()) {
            if (*signo == SIGCHLD) {
                reap_gate();
            } else {
                // Signals still queued behind this one stay unread; the first request decides the
                // exit status.
                end_on_request(*signo);
                return;
            }
        }
    }

    void reap_gate() {
        if (!gate_) {
            return;
        }
        int wait_status = 0;
        // SIGCHLD also comes when a child merely stops. waitpid then returns 0 and the gate is
        // kept.
        if (waitpid(gate_->pid(), &wait_status, WNOHANG) != gate_->pid()) {
            return;
        }
        const auto ran_for =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - gate_->started());
        // The start time had to be read before this, as it goes with the object; this also closes
        // the keys' pipe.
        gate_.reset();
        if (after_gate(wait_status) == AfterGate::unlock) {
            status_ = 0;
            return;
        }
        const auto delay = restart_delay(ran_for);
        std::fprintf(stderr, "accessgate: the gate ended with %s; the screen stays locked\n",
                     describe_gate_end(wait_status).c_str());
        lock_.clear_picture();
        next_start_ = Clock::now() + delay;
    }

    // A signal that ends the lock: the gate is asked to end first, so that the window
    // it draws into outlives it.
    void end_on_request(int signo) {
        if (gate_) {
            kill(gate_->pid(), SIGTERM);
            const auto deadline = Clock::now() + kGateEndGrace;
            // Checks about every 10 ms for up to a second, roughly 100 times, then kills. The last
            // wait blocks, so the gate is gone before the caller can remove the window.
            while (waitpid(gate_->pid(), nullptr, WNOHANG) == 0) {
                if (Clock::now() >= deadline) {
                    kill(gate_->pid(), SIGKILL);
                    waitpid(gate_->pid(), nullptr, 0);
                    break;
                }
                const timespec pause{0, 10'000'000};
                nanosleep(&pause, nullptr);
            }
            gate_.reset();
        }
        // SIGTERM, for example, gives 128 + 15 = 143.
        status_ = exit_status::kSignalBase + signo;
    }

    Display* display_;
    ScreenLock& lock_;
    std::string gate_path_;
    const SignalFd& signals_;
    std::unique_ptr<GateChild> gate_;
    Clock::time_point next_start_;
    std::optional<int> status_;
};

}  // namespace

// Both members need the same set: a signal the descriptor covers but the mask does not would still
// take its default action. Blocking comes first and is undone last, after pending requests are
// discarded.
LockerSignals::LockerSignals() : blocked_(locker_signals()), fd_(locker_signals()) {
    set_signal_action({SIGHUP, SIGPIPE}, SIG_IGN);
}

int run_locked(Display* display, ScreenLock& lock, const std::string& gate,
               const LockerSignals& signals) {
    Locker locker(display, lock, gate, signals.fd());
    return locker.run();
}

}  // namespace accessgate
