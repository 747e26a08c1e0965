#pragma once
// Measuring recorded or rendered tones: WAV samples in, and for a tone its pitch and how
// far it is from an ideal square wave. Shared by the synthesis tests and the
// sound-server test's measuring tool, so both judge a tone the same way.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace accessgate::tone_fit {

inline constexpr int kRate = 48'000;

// The samples of a 48 kHz mono 16-bit PCM WAV file, or why it is not one.
struct WavSamples {
    std::vector<double> samples;
    std::string problem;  // empty when read
};
WavSamples read_wav(const std::filesystem::path& path);

struct Fit {
    double residue_db;        // what the fit leaves, against the fundamental
    double fundamental_peak;  // amplitude of the fitted fundamental
};

// Least-squares fit of a constant plus the fundamental `freq_hz` and its odd harmonics
// below the Nyquist frequency.
Fit fit_odd_harmonics(const std::vector<double>& x, double freq_hz);

// The frequency from the upward zero crossings, refined to the best fit.
double measure_frequency(const std::vector<double>& x);

std::vector<double> slice(const std::vector<double>& x, double from, double to);

// A stretch of sound: its first and last sample above a tenth of `peak`, where gaps
// shorter than `max_gap` samples do not end it.
struct Tone {
    std::size_t first;
    std::size_t last;
    double length_ms() const { return static_cast<double>(last - first) * 1000.0 / kRate; }
};
std::vector<Tone> find_tones(const std::vector<double>& x, double peak, std::size_t max_gap);

// Pitch and residue of a tone, measured between 10 ms (or a fifth of it, for a short
// one) after its start and as much before its end.
struct ToneMeasure {
    double freq_hz;
    double residue_db;
};
ToneMeasure measure_tone(const std::vector<double>& x, const Tone& tone);

}  // namespace accessgate::tone_fit
