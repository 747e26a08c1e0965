// The clock side: the handler that runs on every fast tick while the fast rate
// is installed, and the player's step from one part of a tone to the next.
#include "sound/sound.h"

namespace accessgate {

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

}  // namespace accessgate
