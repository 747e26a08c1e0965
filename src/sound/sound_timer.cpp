// The timer modes: installing the fast rate at a clock-tick edge, restoring the
// normal rate, and the waits of the program's start and end.
#include "console/waiter.h"
#include "sound/sound.h"

namespace accessgate {

const char* to_string(SoundTimerMode mode) {
    switch (mode) {
        case SoundTimerMode::normal_rate:
            return "normal_rate";
        case SoundTimerMode::fast_idle:
            return "fast_idle";
        case SoundTimerMode::playing:
            return "playing";
    }
    return "unknown";
}

Periods Sound::wait_for_tick_edge() {
    const Periods edge = (waiter_.clock_ticks() + 1) * kClockTickPeriods;
    waiter_.wait_until(edge);
    // The latest edge: the same one unless the host woke very late.
    return clock_ticks_at(waiter_.now()) * kClockTickPeriods;
}

void Sound::install_fast_timer(Periods edge) {
    // Right after a clock-tick edge, so every 32nd fast tick falls on a clock tick.
    host_.speaker(SpeakerChange{edge, true, kSilenceDivisor, 0});
    host_.start_fast_timer(edge + kFastTickPeriods, *this);
    expected_tick_ = edge + kFastTickPeriods;
    sub_tick_ = kFastTicksPerClockTick;
    idle_counter_ = 2;
    mode_ = SoundTimerMode::fast_idle;
    timer_state_known_ = true;
}

void Sound::restore_normal_timer_waiting() {
    {
        const std::lock_guard lock(mutex_);
        if (mode_ == SoundTimerMode::normal_rate && timer_state_known_) {
            return;
        }
    }
    const Periods edge = wait_for_tick_edge();
    const std::lock_guard lock(mutex_);
    // In fast_idle the clock side may have restored the rate itself at that edge.
    if (mode_ == SoundTimerMode::normal_rate && timer_state_known_) {
        return;
    }
    stop_fast_rate(edge);
}

void Sound::restore_normal_timer_now(Periods at) {
    if (mode_ != SoundTimerMode::normal_rate) {
        stop_fast_rate(at);
    }
}

void Sound::stop_fast_rate(Periods at) {
    host_.speaker(SpeakerChange{at, false, 0, 0});
    host_.stop_fast_timer();
    expected_tick_ = kNever;
    mode_ = SoundTimerMode::normal_rate;
    timer_state_known_ = true;
}

void Sound::clear_player() {
    queue_.clear();
    countdown_ = 1;  // the first tone starts at the next fast tick
    high_left_ = 0;
    pending_rest_ = 0;
}

void Sound::finish_sound() {
    wait_while_playing();
    restore_normal_timer_waiting();
}

void Sound::reset_sound() {
    {
        const std::lock_guard lock(mutex_);
        timer_state_known_ = false;
    }
    restore_normal_timer_waiting();
    const std::lock_guard lock(mutex_);
    queue_.clear();
    countdown_ = 0;
    high_left_ = 0;
    pending_rest_ = 0;
    sub_tick_ = 0;
    idle_counter_ = 0;
}

}  // namespace accessgate
