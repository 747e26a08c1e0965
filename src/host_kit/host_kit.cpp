/*
 * Ties the timer thread, the clock and the speaker outputs together for a real host. Outputs are
 * added first, then start() creates the thread that start_fast_timer and stop_fast_timer drive, so
 * both need start() to have run.
 */
#include "host_kit/host_kit.h"

#include <utility>

#include "host_kit/rendered_audio.h"

namespace accessgate {

HostKit::~HostKit() {
    shut_down();
}

bool HostKit::open_audio(int volume) {
    auto audio = RenderedAudio::open(clock_, volume);
    if (!audio) {
        return false;
    }
    add_speaker_output(std::move(audio));
    return true;
}

void HostKit::add_speaker_output(std::unique_ptr<SpeakerOutput> output) {
    outputs_.push_back(std::move(output));
}

void HostKit::start(std::function<void()> wake) {
    // The new thread sleeps until start_fast_timer gives it a side, so it holds no deadline when
    // the clock restarts below.
    timer_ = std::make_unique<FastTimerThread>(clock_, std::move(wake));
    clock_.start_before_tick_edge();
}

void HostKit::start_fast_timer(Periods first_tick, ClockSide& side) {
    timer_->start(first_tick, side);
}

void HostKit::stop_fast_timer() {
    timer_->stop();
}

void HostKit::speaker(const SpeakerChange& change) {
    for (const auto& output : outputs_) {
        output->speaker(change);
    }
}

void HostKit::end_clock_side() {
    // Null when the host never reached start().
    if (timer_) {
        timer_->shut_down();
    }
}

void HostKit::shut_down() {
    end_clock_side();
    // The exchange lets only the first call close the outputs.
    if (std::exchange(outputs_closed_, true)) {
        return;
    }
    for (const auto& output : outputs_) {
        output->close();
    }
}

}  // namespace accessgate
