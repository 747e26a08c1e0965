/*
 * Shows a changed screen at a limited rate, then lets the host sleep until a condition holds or a
 * deadline passes; the version of the last frame tells whether there is anything new to show.
 */
#include "console/waiter.h"

#include "console/text_screen.h"

namespace accessgate {

Waiter::Waiter(Host& host, const TextScreen& screen)
    : host_(host), screen_(screen), last_frame_version_(screen.version()) {}

void Waiter::wait_until(const std::function<bool()>& done, Periods deadline, WakeOn wake) {
    if (done && done()) {
        return;
    }
    present_paced(deadline);
    while (host_.now() < deadline) {
        // The sleep may end early, so condition and deadline are both tested again.
        host_.sleep(deadline, wake);
        if (done && done()) {
            return;
        }
    }
}

void Waiter::present_paced(Periods deadline) {
    const Periods t = host_.now();
    const bool frame_due = t - last_frame_at_ >= kFramePeriods;
    // A wait longer than a frame presents even soon after the last one, since the loop that
    // follows presents nothing.
    const bool long_wait = deadline == kNever || deadline - t > kFramePeriods;
    if ((frame_due || long_wait) && present_now()) {
        last_frame_at_ = t;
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
    const Periods t = host_.now();
    if (!present_now()) {
        return;
    }
    last_frame_at_ = t;
    wait_until(t + kFramePeriods);
}

}  // namespace accessgate
