#include "audio/square_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace accessgate {

namespace {

// The wave's peak at volume 100. A band-limited square overshoots by up to 4 / pi
// (a high tone keeps only its fundamental) and a little more at its start, which
// still fits in 16 bits.
constexpr double kFullScale = 24'000.0;
// Corner of the DC-blocking high-pass, far below any tone.
constexpr double kHighPassHz = 5.0;
// Positions closer than this are one instant: a tone's computed end and the stamp of
// the change at its end differ only by rounding.
constexpr double kSameInstantSamples = 1e-6;
const double kHighPassPole = 1.0 - 2.0 * std::numbers::pi * kHighPassHz / SquareSynth::kSampleRate;

bool audible(const SpeakerChange& change) {
    // At or above half the sample rate a tone cannot be rendered: silence.
    return change.on && change.divisor > kSilenceDivisor &&
           kInputClockHz < static_cast<Periods>(change.divisor) * (SquareSynth::kSampleRate / 2);
}

}  // namespace

SquareSynth::SquareSynth(int volume)
    : amplitude_(kFullScale * std::clamp(volume, 0, 100) / 100.0),
      deltas_(static_cast<std::size_t>(kChunk + kTail), 0.0) {
    // Here, not at the first tone: a live device's callback must not wait for it.
    BandLimitedStep::prepare();
}

double SquareSynth::sample_position(Periods t) {
    const __int128 scaled = static_cast<__int128>(t) * kSampleRate;
    const auto whole = static_cast<std::int64_t>(scaled / kInputClockHz);
    const auto rest = static_cast<double>(scaled % kInputClockHz);
    return static_cast<double>(whole) + rest / static_cast<double>(kInputClockHz);
}

double SquareSynth::relative_position(Periods t) const {
    const __int128 scaled = static_cast<__int128>(t) * kSampleRate -
                            static_cast<__int128>(next_sample_) * kInputClockHz;
    return static_cast<double>(scaled) / static_cast<double>(kInputClockHz);
}

bool SquareSynth::push(const SpeakerChange& change) {
    if (pending_count_ == kMaxPending) {
        return false;
    }
    pending_[(pending_head_ + pending_count_) % kMaxPending] = change;
    ++pending_count_;
    return true;
}

void SquareSynth::pop_front() {
    pending_head_ = (pending_head_ + 1) % kMaxPending;
    --pending_count_;
}

bool SquareSynth::settled() const {
    return quiet() && pending_count_ == 0;
}

bool SquareSynth::quiet() const {
    return !audible_ && next_sample_ >= steps_end_;
}

std::optional<double> SquareSynth::first_pending_position() const {
    if (pending_count_ == 0) {
        return std::nullopt;
    }
    return sample_position(front().at);
}

void SquareSynth::render(std::span<std::int16_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const int length = static_cast<int>(std::min<std::size_t>(kChunk, out.size() - done));
        render_chunk(out.data() + done, length);
        done += static_cast<std::size_t>(length);
    }
}

double SquareSynth::change_position(const SpeakerChange& change) const {
    return relative_position(change.at) + late_samples_;
}

void SquareSynth::render_chunk(std::int16_t* out, int length) {
    const auto end = static_cast<double>(length);
    const auto chunk_start = static_cast<double>(next_sample_);
    double t = 0.0;
    for (;;) {
        const double at = pending_count_ > 0 ? change_position(front()) : end;
        // The sounding tone's own end, unless a change at the same instant or before it
        // comes first (the next tone of a legato phrase keeps the wave's phase).
        if (tone_end_ && *tone_end_ - chunk_start + kSameInstantSamples < std::min(at, end)) {
            const double when = std::max(*tone_end_ - chunk_start, t);
            generate_edges(t, when);
            fall_silent(when);
            t = when;
            continue;
        }
        if (pending_count_ == 0 || at >= end) {
            break;
        }
        const double when = std::max(at, t);
        if (when > at && audible(front())) {
            late_samples_ += when - at;  // a late tone keeps its length and what follows it
        }
        generate_edges(t, when);
        apply(front(), when);
        pop_front();
        t = when;
    }
    generate_edges(t, end);

    for (int i = 0; i < length; ++i) {
        integral_ += deltas_[static_cast<std::size_t>(i)];
        // One-pole DC blocker: y[n] = x[n] - x[n-1] + p * y[n-1].
        highpass_out_ = integral_ - highpass_in_ + kHighPassPole * highpass_out_;
        highpass_in_ = integral_;
        const double sample = std::round(highpass_out_ * amplitude_);
        out[i] = static_cast<std::int16_t>(std::clamp(sample, -32768.0, 32767.0));
    }
    std::copy(deltas_.begin() + length, deltas_.begin() + length + kTail, deltas_.begin());
    std::fill(deltas_.begin() + kTail, deltas_.end(), 0.0);
    next_sample_ += length;
}

void SquareSynth::generate_edges(double from, double to) {
    if (!audible_) {
        return;
    }
    double t = from;
    for (;;) {
        const double target = phase_ < 0.5 ? 0.5 : 1.0;
        const double until_edge = (target - phase_) / cycles_per_sample_;
        if (t + until_edge > to) {
            phase_ += cycles_per_sample_ * (to - t);
            return;
        }
        t += until_edge;
        phase_ = target == 1.0 ? 0.0 : target;
        const double level = phase_ < 0.5 ? 1.0 : -1.0;
        add_step(t, level - level_);
        level_ = level;
    }
}

void SquareSynth::fall_silent(double at) {
    if (audible_) {
        add_step(at, -level_);
        level_ = 0.0;
    }
    audible_ = false;
    tone_end_.reset();
}

void SquareSynth::apply(const SpeakerChange& change, double at) {
    if (!audible(change)) {
        fall_silent(at);
        return;
    }
    cycles_per_sample_ =
        static_cast<double>(kInputClockHz) / (static_cast<double>(change.divisor) * kSampleRate);
    if (!audible_) {
        // A quarter period into the high half: the gated wave then has no DC
        // offset to settle, so the start makes no thump through the high-pass.
        phase_ = 0.25;
        add_step(at, 1.0 - level_);
        level_ = 1.0;
    }
    audible_ = true;
    // A queued tone's sound part ends after its length; a bare pitch change's end is
    // not known until the change that ends it.
    tone_end_.reset();
    if (change.tone_fast_ticks > 0) {
        tone_end_ = static_cast<double>(next_sample_) + at +
                    static_cast<double>(change.tone_fast_ticks) * kFastTickPeriods * kSampleRate /
                        static_cast<double>(kInputClockHz);
    }
}

void SquareSynth::add_step(double at, double height) {
    if (height == 0.0) {
        return;
    }
    const double centre = at + kStepDelaySamples;
    const auto first = static_cast<int>(std::floor(centre)) - BandLimitedStep::kHalfWidth + 1;
    const int last = first + kTail - 2;
    double below = BandLimitedStep::at(first - 1 - centre);
    for (int n = first; n <= last; ++n) {
        const double value = BandLimitedStep::at(n - centre);
        deltas_[static_cast<std::size_t>(n)] += height * (value - below);
        below = value;
    }
    // A step placed late in a chunk reaches into the next ones.
    steps_end_ = std::max(steps_end_, next_sample_ + last + 1);
}

void SquareSynth::jump_to(std::int64_t sample) {
    while (pending_count_ > 0 &&
           SquareSynth::sample_position(front().at) < static_cast<double>(sample)) {
        apply(front(), 0.0);
        pop_front();
    }
    tone_end_.reset();
    late_samples_ = 0.0;
    std::fill(deltas_.begin(), deltas_.end(), 0.0);
    integral_ = level_;
    highpass_in_ = integral_;
    steps_end_ = sample;
    next_sample_ = sample;
}

}  // namespace accessgate
