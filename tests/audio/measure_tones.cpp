// Prints the tones of a 48 kHz mono WAV recording, one line each:
//   tone START_MS LENGTH_MS FREQUENCY_HZ RESIDUE_DB
// and then the loudest sample outside the tones, in dB of full scale:
//   outside PEAK_DBFS
// with the length from the first to the last sample above a tenth of the recording's
// peak, and the residue of the fit of the tone's odd harmonics. Exit status 1 when the
// file can't be read.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tone_fit.h"

int main(int argc, char** argv) {
    using namespace accessgate::tone_fit;
    if (argc != 2) {
        std::fprintf(stderr, "usage: measure_tones FILE.wav\n");
        return 2;
    }
    const WavSamples wav = read_wav(argv[1]);
    if (!wav.problem.empty()) {
        std::fprintf(stderr, "measure_tones: %s: %s\n", argv[1], wav.problem.c_str());
        return 1;
    }
    double peak = 0;
    for (const double s : wav.samples) {
        peak = std::max(peak, std::abs(s));
    }
    // Gaps of up to 5 ms belong to the tone: the lowest tones stay near zero only briefly
    // around each edge, a rest is longer.
    constexpr std::size_t kMaxGap = kRate / 200;
    // Outside the tones and their steps' ringing (5 ms either side) the recording is
    // silent but for what a click left.
    constexpr std::size_t kRinging = kRate / 200;
    std::vector<bool> in_tone(wav.samples.size(), false);
    for (const Tone& tone : find_tones(wav.samples, peak, kMaxGap)) {
        const ToneMeasure m = measure_tone(wav.samples, tone);
        std::printf("tone %.3f %.3f %.3f %.2f\n", static_cast<double>(tone.first) * 1000.0 / kRate,
                    tone.length_ms(), m.freq_hz, m.residue_db);
        const std::size_t from = tone.first > kRinging ? tone.first - kRinging : 0;
        const std::size_t to = std::min(tone.last + kRinging + 1, in_tone.size());
        std::fill(in_tone.begin() + static_cast<std::ptrdiff_t>(from),
                  in_tone.begin() + static_cast<std::ptrdiff_t>(to), true);
    }
    double outside = 0;
    for (std::size_t n = 0; n < wav.samples.size(); ++n) {
        if (!in_tone[n]) {
            outside = std::max(outside, std::abs(wav.samples[n]));
        }
    }
    // In dB of full scale; -999 for digital silence.
    std::printf("outside %.1f\n", outside > 0 ? 20 * std::log10(outside / 32768.0) : -999.0);
    return 0;
}
