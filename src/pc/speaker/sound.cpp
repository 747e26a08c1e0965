#include "speaker/sound.h"

#include "core/runtime_error.h"
#include "text_screen/waiter.h"

namespace accessgate {

namespace {
constexpr std::uint16_t kBeepDivisor = 1492;   // about 799.7 Hz
constexpr std::uint32_t kBeepFastTicks = 144;  // about 247.2 ms
constexpr int kBeepWaitClockTicks = 8;         // about 439 ms, the tone included
}  // namespace

Sound::Sound(Host& host, Waiter& waiter)
    : Sound(host, waiter, ToneQueue::storage_from_free_store) {}

Sound::Sound(Host& host, Waiter& waiter, ToneQueue::StorageSource storage)
    : host_(host), waiter_(waiter), queue_(std::move(storage)) {}

bool Sound::queue_tone(std::uint16_t divisor, std::uint32_t sound_fast_ticks,
                       std::uint16_t rest_fast_ticks) {
    const ToneEntry entry{divisor, static_cast<std::uint16_t>(sound_fast_ticks & 0xFFFF),
                          static_cast<std::uint16_t>(sound_fast_ticks >> 16), rest_fast_ticks};
    std::unique_lock lock(mutex_);
    if (!queue_.obtain_storage()) {
        return false;
    }
    for (;;) {
        if (mode_ == SoundTimerMode::normal_rate) {
            // The clock side is off in normal_rate, so the mode cannot change meanwhile.
            lock.unlock();
            const Periods edge = wait_for_tick_edge();
            lock.lock();
            install_fast_timer(edge);
        }
        if (mode_ != SoundTimerMode::playing) {
            clear_player();
        }
        if (!queue_.full()) {
            queue_.push(entry);
            foreground_done_at_.reset();
            mode_ = SoundTimerMode::playing;
            return true;
        }
        lock.unlock();
        waiter_.wait_until(
            [this] {
                const std::lock_guard guard(mutex_);
                return !queue_.full() || mode_ != SoundTimerMode::playing;
            },
            kNever, WakeOn{.tick = true});
        lock.lock();
    }
}

void Sound::beep() {
    if (!queue_tone(kBeepDivisor, kBeepFastTicks, 0)) {
        raise_error(error_code::kOutOfMemory);
    }
    waiter_.wait_clock_ticks(kBeepWaitClockTicks);
}

bool Sound::foreground_done() const {
    const std::lock_guard lock(mutex_);
    return foreground_done_locked();
}

bool Sound::foreground_done_locked() const {
    return queue_.empty() && high_left_ == 0 && countdown_ <= 10;
}

std::optional<Periods> Sound::foreground_done_at() const {
    const std::lock_guard lock(mutex_);
    return foreground_done_locked() ? foreground_done_at_ : std::nullopt;
}

void Sound::wait_while_playing() {
    waiter_.wait_until([this] { return mode() != SoundTimerMode::playing; }, kNever,
                       WakeOn{.tick = true});
}

SoundTimerMode Sound::mode() const {
    const std::lock_guard lock(mutex_);
    return mode_;
}

int Sound::queued_count() const {
    const std::lock_guard lock(mutex_);
    return queue_.count();
}

// The clock side: the handler that runs on every fast tick while the fast rate is
// installed, and the player's step from one part of a tone to the next.

void Sound::fast_tick(Periods at) {
    const std::lock_guard lock(mutex_);
    // A real timer thread may deliver a tick it took just before being stopped.
    if (mode_ == SoundTimerMode::normal_rate || at < expected_tick_) {
        return;
    }
    if (at > expected_tick_) {
        account_lost_ticks((at - expected_tick_) / kFastTickPeriods, at);
        if (mode_ == SoundTimerMode::normal_rate) {
            return;
        }
    }
    expected_tick_ = at + kFastTickPeriods;
    sound_tick(at);
    if (!foreground_done_locked()) {
        foreground_done_at_.reset();
    } else if (!foreground_done_at_) {
        foreground_done_at_ = at;
    }
}

void Sound::sound_tick(Periods at) {
    // Every 32nd fast tick falls on a clock tick. The clock tick count itself is
    // machine time, so passing a tick on needs nothing more than the sub-tick's reload.
    if (mode_ == SoundTimerMode::playing) {
        --countdown_;  // 16 bits: from 0 it wraps to 65,535, which the high word relies on
        if (countdown_ == 0) {
            next_step(at);
        }
        if (--sub_tick_ == 0) {
            sub_tick_ = kFastTicksPerClockTick;
        }
        return;
    }
    if (--sub_tick_ != 0) {
        return;
    }
    if (idle_counter_ > 1) {
        --idle_counter_;
        sub_tick_ = kFastTicksPerClockTick;
        return;
    }
    restore_normal_timer_now(at);
}

void Sound::next_step(Periods at) {
    if (high_left_ != 0) {
        // The countdown stays at 0 and wraps: another 65,536 fast ticks.
        --high_left_;
        return;
    }
    if (pending_rest_ != 0) {
        countdown_ = pending_rest_;
        pending_rest_ = 0;
        set_pitch(at, kSilenceDivisor);
        return;
    }
    if (!queue_.empty()) {
        const ToneEntry entry = queue_.pop();
        countdown_ = entry.sound_low;
        high_left_ = entry.sound_high;
        pending_rest_ = entry.rest;
        const std::uint32_t length = entry.sound_low + (std::uint32_t{entry.sound_high} << 16);
        set_pitch(at, entry.divisor > kSilenceDivisor ? entry.divisor : kSilenceDivisor, length);
        return;
    }
    mode_ = SoundTimerMode::fast_idle;
    idle_counter_ = 2;  // the normal rate returns at the second clock tick from here
    set_pitch(at, kSilenceDivisor);
}

// The host fell so far behind that it dropped `lost` fast ticks (a stopped process).
// The player resumes where it stood, so a tone is delayed rather than cut; the
// sub-tick keeps its phase with the clock ticks, and in fast_idle the clock ticks
// that went by count against the idle counter.
void Sound::account_lost_ticks(std::int64_t lost, Periods at) {
    const std::int64_t passed =
        lost >= sub_tick_ ? (lost - sub_tick_) / kFastTicksPerClockTick + 1 : 0;
    sub_tick_ -= static_cast<int>(lost % kFastTicksPerClockTick);
    if (sub_tick_ <= 0) {
        sub_tick_ += kFastTicksPerClockTick;
    }
    if (mode_ != SoundTimerMode::fast_idle || passed == 0) {
        return;
    }
    if (passed >= idle_counter_) {
        restore_normal_timer_now(at);
        return;
    }
    idle_counter_ -= static_cast<int>(passed);
}

void Sound::set_pitch(Periods at, std::uint16_t divisor, std::uint32_t tone_fast_ticks) {
    host_.speaker(SpeakerChange{at, true, divisor, tone_fast_ticks});
}

// The timer modes: installing the fast rate at a clock-tick edge, restoring the
// normal rate, and the waits of the program's start and end.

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
