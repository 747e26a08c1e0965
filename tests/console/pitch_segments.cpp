// Prints the tones of a recording of QEMU's PC speaker, one line each:
//   tone START_MS LENGTH_MS FREQUENCY_HZ
// QEMU records the speaker only while it sounds, so tones that follow each other after a
// silence lie side by side in the file: a tone ends where the pitch changes (a period
// more than 3 % from the tone's own). The recording is 48 kHz mono 16-bit PCM (sox
// converts QEMU's). Each boundary is placed within half a period of the change; the
// sound's own start and end in the file are exact. A stretch of several tones of one pitch is one
// line. Exit status 1 when the file can't be read.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tone_fit.h"

namespace {

using namespace accessgate::tone_fit;

// Upward zero crossings, to a fraction of a sample.
std::vector<double> upward_crossings(const std::vector<double>& x) {
    std::vector<double> crossings;
    for (std::size_t n = 1; n < x.size(); ++n) {
        if (x[n - 1] < 0.0 && x[n] >= 0.0) {
            crossings.push_back(static_cast<double>(n - 1) + x[n - 1] / (x[n - 1] - x[n]));
        }
    }
    return crossings;
}

constexpr double kPitchStep = 0.03;            // a change of pitch: a period 3 % off the tone's
constexpr double kPitchWindow = kRate / 20.0;  // samples in 50 ms
constexpr std::size_t kSteadyPeriods = 4;      // periods that make a new tone

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pitch_segments FILE.wav\n");
        return 2;
    }
    const WavSamples wav = read_wav(argv[1]);
    if (!wav.problem.empty()) {
        std::fprintf(stderr, "pitch_segments: %s: %s\n", argv[1], wav.problem.c_str());
        return 1;
    }
    // Where the sound begins and ends: QEMU's file may start and end with a few samples
    // of its silence.
    double peak = 0;
    for (const double x : wav.samples) {
        peak = std::max(peak, std::abs(x));
    }
    const auto loud = [&](double x) { return std::abs(x) > peak / 10; };
    const auto first_loud = std::find_if(wav.samples.begin(), wav.samples.end(), loud);
    const auto last_loud = std::find_if(wav.samples.rbegin(), wav.samples.rend(), loud);
    const double sound_from = static_cast<double>(first_loud - wav.samples.begin());
    const double sound_to = static_cast<double>(wav.samples.rend() - last_loud);
    const std::vector<double> crossings = upward_crossings(wav.samples);
    if (crossings.size() < 3) {
        return 0;
    }
    // Each tone: its first crossing and the period of its first two.
    std::vector<std::pair<std::size_t, double>> starts{{0, crossings[1] - crossings[0]}};
    // A new tone: a period off the current tone's, and the next kSteadyPeriods like it
    // (the waves around a change can be ragged).
    const auto steady_from = [&](std::size_t k, double period) {
        for (std::size_t j = k; j < k + kSteadyPeriods; ++j) {
            if (j + 1 >= crossings.size() ||
                std::abs(crossings[j + 1] - crossings[j] - period) > kPitchStep * period) {
                return false;
            }
        }
        return true;
    };
    for (std::size_t k = 1; k + 1 < crossings.size(); ++k) {
        const double period = crossings[k + 1] - crossings[k];
        const double own = starts.back().second;
        if (std::abs(period - own) > kPitchStep * own) {
            // The tone the ragged waves lead to, if any.
            for (std::size_t j = k; j < k + kSteadyPeriods && j + 1 < crossings.size(); ++j) {
                const double next = crossings[j + 1] - crossings[j];
                if (std::abs(next - own) > kPitchStep * own && steady_from(j, next)) {
                    starts.push_back({j, next});
                    k = j;
                    break;
                }
            }
        }
    }
    for (std::size_t t = 0; t < starts.size(); ++t) {
        const std::size_t k = starts[t].first;
        // The change lies between the last crossing of one tone and the first of the next.
        const double from = t == 0 ? sound_from : crossings[k] - starts[t].second / 2;
        const double to = t + 1 == starts.size()
                              ? sound_to
                              : crossings[starts[t + 1].first] - starts[t + 1].second / 2;
        const std::vector<double> steady = slice(
            wav.samples, crossings[k],
            crossings[t + 1 == starts.size() ? crossings.size() - 1 : starts[t + 1].first - 1]);
        const double freq_hz = measure_frequency(steady);
        std::printf("tone %.3f %.3f %.3f\n", from * 1000.0 / kRate, (to - from) * 1000.0 / kRate,
                    freq_hz);
    }
    return 0;
}
