#pragma once
// Renders the speaker timeline (SpeakerChange stamps in machine time) to 16-bit
// mono samples at 48 kHz. The speaker sounds a square wave of 1,193,182 / divisor
// Hz, built from band-limited steps placed at the exact fractional sample time of
// each edge. Pitch changes keep the wave's phase; a divisor of 36 or less, or a
// pitch at or above the Nyquist frequency, is silence. A gentle DC-blocking
// high-pass follows. Pure: the output depends only on the changes given.
//
// A queued tone's change carries its length, so its sound part ends on time even
// when the rendering has run ahead of the change that ends it (a device that takes
// its samples in bursts). A tone that starts after its stamp because the rendering
// was already past it keeps its length, and everything after it in that stretch of
// sound keeps its place relative to it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "audio/band_limited_step.h"
#include "core/host.h"
#include "core/machine_time.h"

namespace accessgate {

class SquareSynth {
  public:
    static constexpr int kSampleRate = 48'000;
    static constexpr int kDefaultVolume = 30;
    // Each step is centred this many samples after its edge, so nothing of it comes
    // before the edge: the output lags the timeline by this much (about 0.67 ms).
    static constexpr int kStepDelaySamples = BandLimitedStep::kHalfWidth;
    static constexpr std::size_t kMaxPending = 1024;

    // volume 0..100.
    explicit SquareSynth(int volume = kDefaultVolume);

    // The fractional sample index of machine time `t`.
    static double sample_position(Periods t);

    // Queues a change; they must come in time order. A change stamped before the
    // part already rendered takes effect at the next sample. False (the change is
    // dropped) when kMaxPending changes are waiting.
    bool push(const SpeakerChange& change);
    // Renders the next out.size() samples of the timeline.
    void render(std::span<std::int16_t> out);
    // Index of the next sample render gives.
    std::int64_t next_sample() const { return next_sample_; }
    // Silent, nothing pending and every step fully out: the timeline may jump.
    bool settled() const;
    // Silent with every step fully out, though changes may be pending: the timeline may
    // jump as long as it skips none of them.
    bool quiet() const;
    // The sample position of the first pending change, if any.
    std::optional<double> first_pending_position() const;
    // Forgets the changes not yet rendered; what sounds goes on until a change ends it.
    void drop_pending() { pending_count_ = 0; }
    // Moves the timeline to `sample` without output, applying the changes before it
    // at once (resynchronising with the machine clock; a click only if not settled).
    void jump_to(std::int64_t sample);

  private:
    // Up to this many samples are rendered at a time.
    static constexpr int kChunk = 1024;
    static constexpr int kTail = 2 * BandLimitedStep::kHalfWidth + 2;

    void render_chunk(std::int16_t* out, int length);
    // Square wave edges between relative sample times `from` and `to`.
    void generate_edges(double from, double to);
    void apply(const SpeakerChange& change, double at);
    // Silence at relative sample time `at`, as a change to the silence divisor gives.
    void fall_silent(double at);
    // A change's relative sample time in this stretch of sound.
    double change_position(const SpeakerChange& change) const;
    void add_step(double at, double height);
    double relative_position(Periods t) const;
    const SpeakerChange& front() const { return pending_[pending_head_]; }
    void pop_front();

    double amplitude_;
    std::array<SpeakerChange, kMaxPending> pending_{};
    std::size_t pending_head_ = 0;
    std::size_t pending_count_ = 0;

    std::int64_t next_sample_ = 0;
    bool audible_ = false;
    double phase_ = 0.0;            // cycles, 0 to 1; the wave is high in the first half
    double cycles_per_sample_ = 0;  // of the wave now sounding
    double level_ = 0.0;            // -1, 0 or +1: where the steps so far settle
    // Step increments by sample, from next_sample_ on.
    std::vector<double> deltas_;
    // The sample from which every step placed so far is fully out.
    std::int64_t steps_end_ = 0;
    // Where the sounding tone's sound part ends (sample position), when its length is known.
    std::optional<double> tone_end_;
    // How many samples late the changes of this stretch of sound are rendered: a change
    // that came after the rendering had passed its stamp moves the ones after it too.
    double late_samples_ = 0.0;
    double integral_ = 0.0;
    double highpass_in_ = 0.0;
    double highpass_out_ = 0.0;
};

}  // namespace accessgate
