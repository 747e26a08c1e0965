#include "text_screen/waiter.h"

#include <algorithm>

#include "text_screen/text_screen.h"

namespace accessgate {

namespace {
// How far passes may fall behind the host's clock before the backlog is dropped (after
// a stop, say): the next pass then goes on from the host's time.
constexpr Periods kMaxPassLag = 4 * kFramePeriods;
}  // namespace

Waiter::Waiter(Host& host, const TextScreen& screen)
    : host_(host), screen_(screen), last_frame_version_(screen.version()) {}

void Waiter::wait_clock_ticks(int n) {
    if (n <= 0) {
        return;
    }
    // The count changes only at clock-tick edges, so n changes end at the n-th edge.
    wait_until((clock_ticks() + n) * kClockTickPeriods);
}

void Waiter::wait_pass(Periods periods) {
    const Periods host_now = host_.now();
    const bool behind = pass_time_ && host_now - *pass_time_ <= kMaxPassLag;
    const Periods deadline = (behind ? *pass_time_ : host_now) + periods;
    pass_time_ = deadline;
    if (deadline <= host_now) {
        return;  // fell due during the last sleep: runs now, after the ones before it
    }
    present_paced(host_now, deadline);
    // Short passes wake the host once a frame: it sleeps on to the first pass at this
    // pace that is at least a frame away, and the passes due by then run back to back.
    // A long pass (a pause) sleeps to its deadline, as any other wait.
    const bool short_pass = periods > 0 && periods < kFramePeriods;
    Periods latest = deadline;
    if (short_pass && host_now + kFramePeriods > deadline) {
        latest += (host_now + kFramePeriods - deadline + periods - 1) / periods * periods;
    }
    while (host_.now() < deadline) {
        if (frame_deferred_) {
            host_.sleep(std::min(deadline, held_until_), WakeOn{});
            present_after_hold();
        } else if (short_pass) {
            host_.sleep_late(deadline, latest);
        } else {
            host_.sleep(deadline, WakeOn{});
        }
    }
}

Periods Waiter::machine_now() const {
    const Periods host_now = host_.now();
    return pass_time_ && host_now - *pass_time_ <= kMaxPassLag ? *pass_time_ : host_now;
}

void Waiter::continue_from(Periods at) {
    // Never before the machine time a deadline set, nor past the host's.
    if (!pass_time_ || at >= *pass_time_) {
        pass_time_ = std::min(at, host_.now());
    }
}

void Waiter::wait_until(const std::function<bool()>& done, Periods deadline, WakeOn wake) {
    if (done && done()) {
        return;  // no wait: the machine's time goes on as it was
    }
    pass_time_.reset();
    present_paced(host_.now(), deadline);
    while (host_.now() < deadline) {
        host_.sleep(frame_deferred_ ? std::min(deadline, held_until_) : deadline, wake);
        present_after_hold();
        if (done && done()) {
            return;
        }
    }
    pass_time_ = deadline;
}

void Waiter::present_paced(Periods t, Periods deadline) {
    frame_deferred_ = false;
    const bool frame_due = t - last_frame_at_ >= kFramePeriods;
    const bool long_wait = deadline == kNever || deadline - t > kFramePeriods;
    if (!frame_due && !long_wait) {
        return;
    }
    if (t < held_until_) {
        // A long wait right after a held frame: the next frame follows the hold, inside
        // the wait, and the wait's own deadline stays where it was.
        frame_deferred_ = screen_.version() != last_frame_version_;
        return;
    }
    if (present_now()) {
        last_frame_at_ = t;
    }
}

void Waiter::present_after_hold() {
    const Periods t = host_.now();
    if (frame_deferred_ && t >= held_until_) {
        frame_deferred_ = false;
        if (present_now()) {
            last_frame_at_ = t;
        }
    }
}

bool Waiter::present_now() {
    if (screen_.version() == last_frame_version_) {
        return false;
    }
    last_frame_version_ = screen_.version();
    host_.present(screen_);
    return true;
}

void Waiter::show_before_clear() {
    if (!present_now()) {
        return;
    }
    // Held for a frame from when it reached the display (writing it out takes real
    // time on a real host), while machine time goes on: no frame follows it before then.
    const Periods t = host_.now();
    last_frame_at_ = t;
    held_until_ = t + kFramePeriods;
}

}  // namespace accessgate
