/*
 * Queues tones for the fast-tick handler and lets the program wait until they have played.
 * queue_tone switches the timer to the fast rate when needed, then pushes entries that the handler
 * pops under the same mutex. The mutex is released before every wait, because the handler needs it
 * to make progress.
 */
#include "sound/sound.h"

#include "console/waiter.h"

namespace accessgate {

Sound::Sound(Host& host, Waiter& waiter)
    : Sound(host, waiter, ToneQueue::storage_from_free_store) {}

Sound::Sound(Host& host, Waiter& waiter, ToneQueue::StorageSource storage)
    : host_(host), waiter_(waiter), queue_(std::move(storage)) {}

bool Sound::queue_tone(std::uint16_t divisor, std::uint32_t sound_fast_ticks,
                       std::uint16_t rest_fast_ticks) {
    // The length is split into 16-bit halves: 70,000 fast ticks become low 4,464 and high 1.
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
        // Resets the countdown to 1, so the handler takes the new entry at its next tick.
        if (mode_ != SoundTimerMode::playing) {
            clear_player();
        }
        if (!queue_.full()) {
            queue_.push(entry);
            mode_ = SoundTimerMode::playing;
            return true;
        }
        // After the wait the loop starts over, since the player may have run dry and even returned
        // to the normal rate, which needs a fresh install before the push.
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

bool Sound::foreground_done() const {
    const std::lock_guard lock(mutex_);
    return queue_.empty() && high_left_ == 0 && countdown_ <= 10;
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

}  // namespace accessgate
