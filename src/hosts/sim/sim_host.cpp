#include "sim/sim_host.h"

#include <algorithm>
#include <chrono>

namespace accessgate {

void SimHost::sleep(Periods deadline, WakeOn wake) {
    if (driver_ != nullptr) {
        driver_->before_sleep(*this, deadline, wake);
    }
    if (wake.key && !keys_.empty()) {
        return;
    }
    Periods target = std::min(deadline, next_tick_);
    if (driver_ != nullptr) {
        target = std::min(target, driver_->horizon());
    }
    if (target == kNever) {
        throw SimDeadlock("the simulated program waits for something that never comes");
    }
    now_ = std::max(now_, target);
    if (next_tick_ <= now_) {
        const Periods at = next_tick_;
        next_tick_ += kFastTickPeriods;
        clock_side_->fast_tick(at);
    }
}

std::optional<KeyPress> SimHost::take_key(Periods at) {
    return keys_.take(at);
}

WallTime SimHost::wall_clock() const {
    return advance_wall_time(wall_start_, now_);
}

void SimHost::start_fast_timer(Periods first_tick, ClockSide& side) {
    clock_side_ = &side;
    next_tick_ = first_tick;
}

void SimHost::stop_fast_timer() {
    next_tick_ = kNever;
}

void SimHost::present(const TextScreen& screen) {
    ++frames_presented_;
    if (!record_frames_) {
        return;
    }
    SimFrame frame{now_, {}, screen.cursor_row(), screen.cursor_column(), screen.cursor_visible()};
    frame.cells.reserve(kScreenRows * kScreenColumns);
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            frame.cells.push_back(screen.cell(row, column));
        }
    }
    frames_.push_back(std::move(frame));
}

void SimHost::close_display(const TextScreen& screen) {
    present(screen);
    display_closed_ = true;
}

WallTime advance_wall_time(const WallTime& start, Periods elapsed) {
    using namespace std::chrono;
    const auto start_day = sys_days{year{start.year} / month{static_cast<unsigned>(start.month)} /
                                    day{static_cast<unsigned>(start.day)}};
    const std::int64_t start_hundredths =
        ((start.hour * 60LL + start.minute) * 60 + start.second) * 100 + start.hundredths;
    // 128-bit product: hours of virtual time in periods times 100 stays exact.
    const auto elapsed_hundredths =
        static_cast<std::int64_t>(static_cast<__int128>(elapsed) * 100 / kInputClockHz);
    const std::int64_t total = start_hundredths + elapsed_hundredths;
    constexpr std::int64_t kHundredthsPerDay = 24LL * 60 * 60 * 100;
    const year_month_day ymd{start_day + days{total / kHundredthsPerDay}};
    std::int64_t in_day = total % kHundredthsPerDay;
    WallTime t;
    t.year = static_cast<int>(ymd.year());
    t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    t.hundredths = static_cast<int>(in_day % 100);
    in_day /= 100;
    t.second = static_cast<int>(in_day % 60);
    in_day /= 60;
    t.minute = static_cast<int>(in_day % 60);
    t.hour = static_cast<int>(in_day / 60);
    return t;
}

}  // namespace accessgate
