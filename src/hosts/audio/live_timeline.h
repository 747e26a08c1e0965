#pragma once
// The speaker timeline as an audio device plays it: the same samples the WAV rendering
// gives, handed out in the blocks the device asks for, a latency behind machine time.
//
// While a tone sounds the timeline runs on the device's own clock, sample after sample:
// no jump, no drop, no repeat. Only in silence (every step rung out) is it moved back
// onto the machine clock, which absorbs the device's drift and its bursty requests
// where nothing can be heard. A tone whose stamp comes too late for its place (the
// device was just opened, or the stamp arrived late) starts exactly at its stamp all
// the same: the silence before it is moved instead, so its own timing stays whole.
// Pure: time is handed in; the caller serialises the calls.
#include <cstdint>
#include <span>

#include "audio/square_synth.h"
#include "core/host.h"
#include "core/machine_time.h"

namespace accessgate {

class LiveTimeline {
  public:
    // `latency_samples`: how far the rendering stays behind machine time, to cover a late
    // stamp and the device's irregular requests.
    LiveTimeline(int volume, std::int64_t latency_samples)
        : synth_(volume), latency_samples_(latency_samples) {}

    // A speaker change, in time order. False when too many are waiting (it is dropped).
    bool push(const SpeakerChange& change) { return synth_.push(change); }
    // The next out.size() samples, asked for by the device at machine time `now`.
    void fill(std::span<std::int16_t> out, Periods now);
    // How many samples in a row the device has been given after everything rang out;
    // 0 while anything sounds or waits.
    std::int64_t silent_samples() const { return silent_samples_; }
    // Nothing sounds or waits any more.
    bool played_out() const { return synth_.settled(); }
    // Drops every change still waiting, unheard (the device could not be opened: their
    // time passes before any device could play them).
    void drop_pending() { synth_.drop_pending(); }

  private:
    SquareSynth synth_;
    std::int64_t latency_samples_;
    std::int64_t silent_samples_ = 0;
};

}  // namespace accessgate
