#include "host_kit/host_kit.h"

#include <utility>

#include "host_kit/output_opened_beside.h"
#include "host_kit/rendered_audio.h"

namespace accessgate {

HostKit::~HostKit() {
    shut_down();
}

void HostKit::open_audio(int volume, std::unique_ptr<SpeakerOutput> fallback) {
    const HostClock& clock = clock_;
    add_speaker_output(std::make_unique<OutputOpenedBeside>(
        [&clock, volume]() -> std::unique_ptr<SpeakerOutput> {
            return RenderedAudio::open(clock, volume);
        },
        std::move(fallback)));
}

void HostKit::add_speaker_output(std::unique_ptr<SpeakerOutput> output) {
    outputs_.push_back(std::move(output));
}

void HostKit::start(std::function<void()> wake) {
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
    if (timer_) {
        timer_->shut_down();
    }
}

void HostKit::shut_down() {
    end_clock_side();
    if (std::exchange(outputs_closed_, true)) {
        return;
    }
    for (const auto& output : outputs_) {
        output->close();
    }
}

}  // namespace accessgate
