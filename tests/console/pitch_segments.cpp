// Prints the tones of a recording of QEMU's PC speaker, one line each:
//   tone START_MS LENGTH_MS FREQUENCY_HZ
// QEMU records the speaker only while it sounds, so tones that follow each other after a
// silence lie side by side in the file: a tone ends where the pitch changes (a period
// more than 3 % from the tone's own). The recording is 48 kHz mono 16-bit PCM (sox
// converts QEMU's). Each boundary is placed within half a period of the change; the
// file's own start and end are exact. A stretch of several tones of one pitch is one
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
    const std::vector<double> crossings = upward_crossings(wav.samples);
    if (crossings.size() < 3) {
        return 0;
    }
    // Each tone: its first crossing and the period of its first two.
    std::vector<std::pair<std::size_t, double>> starts{{0, crossings[1] - crossings[0]}};
    for (std::size_t k = 1; k + 1 < crossings.size(); ++k) {
        const double period = crossings[k + 1] - crossings[k];
        const double own = starts.back().second;
        if (std::abs(period - own) > kPitchStep * own && k + 2 < crossings.size() &&
            std::abs(crossings[k + 2] - crossings[k + 1] - period) <= kPitchStep * period) {
            starts.push_back({k, period});
        }
    }
    for (std::size_t t = 0; t < starts.size(); ++t) {
        const std::size_t k = starts[t].first;
        // The change lies between the last crossing of one tone and the first of the next.
        const double from = t == 0 ? 0.0 : crossings[k] - starts[t].second / 2;
        const double to = t + 1 == starts.size()
                              ? static_cast<double>(wav.samples.size())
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
