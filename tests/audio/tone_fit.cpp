/*
 * Turns a WAV file into samples, finds the loud stretches in them and measures each one's pitch
 * and its distance from a sum of odd harmonics. Measuring a tone trims its ends, estimates the
 * frequency from zero crossings, then refines it by repeating the least-squares fit at nearby
 * frequencies. The fit at the final frequency gives the residue. Nothing is kept between calls.
 */
#include "tone_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <numbers>

namespace accessgate::tone_fit {

namespace {

// Reads little-endian, last byte first: 80 BB 00 00 gives 0xBB80, which is 48000. The caller
// ensures that the bytes exist.
std::uint32_t le(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = v << 8 | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
    }
    return v;
}

// Solves the normal equations m x = v (symmetric positive definite) by Gaussian
// elimination.
std::vector<double> solve(std::vector<std::vector<double>> m, std::vector<double> v) {
    const std::size_t n = v.size();
    // No rows are swapped: with a positive definite matrix each pivot stays above zero.
    for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t i = k + 1; i < n; ++i) {
            const double f = m[i][k] / m[k][k];
            for (std::size_t j = k; j < n; ++j) {
                m[i][j] -= f * m[k][j];
            }
            v[i] -= f * v[k];
        }
    }
    std::vector<double> x(n);
    for (std::size_t k = n; k-- > 0;) {
        double s = v[k];
        for (std::size_t j = k + 1; j < n; ++j) {
            s -= m[k][j] * x[j];
        }
        x[k] = s / m[k][k];
    }
    return x;
}

}  // namespace

WavSamples read_wav(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The 44-byte minimum also covers the fixed offsets read below, the last of which ends at byte
    // 35.
    if (b.size() < 44 || b.substr(0, 4) != "RIFF" || b.substr(8, 8) != "WAVEfmt ") {
        return {{}, "not a WAV file"};
    }
    if (le(b, 20, 2) != 1 || le(b, 22, 2) != 1 || le(b, 24, 4) != kRate || le(b, 34, 2) != 16) {
        return {{}, "not 48 kHz mono 16-bit PCM"};
    }
    // The data chunk follows the format chunk and any others (parecord writes a list).
    std::size_t at = 20 + le(b, 16, 4);
    while (at + 8 <= b.size() && b.substr(at, 4) != "data") {
        at += 8 + le(b, at + 4, 4);
    }
    if (at + 8 > b.size()) {
        return {{}, "no data chunk"};
    }
    WavSamples wav;
    for (std::size_t i = at + 8; i + 1 < b.size(); i += 2) {
        // The cast restores the sign, so FF FF becomes -1; samples keep their 16-bit scale and are
        // not normalised to 1.
        wav.samples.push_back(static_cast<std::int16_t>(le(b, i, 2)));
    }
    return wav;
}

Fit fit_odd_harmonics(const std::vector<double>& x, double freq_hz) {
    std::vector<int> harmonics;
    // At 1000 Hz this takes 1, 3, ... 23, twelve harmonics, hence 25 unknowns: the constant and a
    // cosine and sine for each.
    for (int k = 1; k * freq_hz < kRate / 2.0; k += 2) {
        harmonics.push_back(k);
    }
    const std::size_t m = 1 + 2 * harmonics.size();
    std::vector<std::vector<double>> ata(m, std::vector<double>(m, 0.0));
    std::vector<double> atx(m, 0.0);
    std::vector<double> row(m);
    auto fill_row = [&](std::size_t n) {
        row[0] = 1.0;
        const double w = 2.0 * std::numbers::pi * freq_hz * static_cast<double>(n) / kRate;
        for (std::size_t h = 0; h < harmonics.size(); ++h) {
            row[1 + 2 * h] = std::cos(harmonics[h] * w);
            row[2 + 2 * h] = std::sin(harmonics[h] * w);
        }
    };
    for (std::size_t n = 0; n < x.size(); ++n) {
        fill_row(n);
        for (std::size_t i = 0; i < m; ++i) {
            atx[i] += row[i] * x[n];
            // The matrix is symmetric, so only its upper half is summed here and mirrored
            // afterwards.
            for (std::size_t j = i; j < m; ++j) {
                ata[i][j] += row[i] * row[j];
            }
        }
    }
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            ata[i][j] = ata[j][i];
        }
    }
    const std::vector<double> c = solve(ata, atx);
    double residue = 0.0;
    for (std::size_t n = 0; n < x.size(); ++n) {
        fill_row(n);
        double y = 0.0;
        for (std::size_t i = 0; i < m; ++i) {
            y += row[i] * c[i];
        }
        residue += (x[n] - y) * (x[n] - y);
    }
    // The cosine and sine weights together give the amplitude whatever the phase. A sine's mean
    // square is half its squared peak, so a residue of -20 dB means the fit leaves 1 % of the
    // fundamental's energy.
    const double peak = std::hypot(c[1], c[2]);
    const double fundamental = peak * peak / 2.0 * static_cast<double>(x.size());
    return {10.0 * std::log10(residue / fundamental), peak};
}

double measure_frequency(const std::vector<double>& x) {
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (std::size_t n = 1; n < x.size(); ++n) {
        if (x[n - 1] < 0.0 && x[n] >= 0.0) {
            // Interpolates linearly between the two samples: -1 followed by 3 crosses a quarter of
            // a sample after the first.
            const double t = static_cast<double>(n - 1) + x[n - 1] / (x[n - 1] - x[n]);
            first = first < 0.0 ? t : first;
            last = t;
            ++crossings;
        }
    }
    // N crossings span N - 1 periods: 11 crossings over 480 samples give 1000 Hz. At least two are
    // needed.
    const double rough = (crossings - 1) * kRate / (last - first);
    // Golden-section search of the residue around the rough value.
    double lo = rough - 0.2;
    double hi = rough + 0.2;
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    // Each step keeps 0.618 of the interval, so 24 steps narrow 0.4 Hz to about 4 millionths of a
    // hertz.
    for (int i = 0; i < 24; ++i) {
        const double a = hi - g * (hi - lo);
        const double b = lo + g * (hi - lo);
        if (fit_odd_harmonics(x, a).residue_db < fit_odd_harmonics(x, b).residue_db) {
            hi = b;
        } else {
            lo = a;
        }
    }
    return (lo + hi) / 2.0;
}

// Fractions of a sample are cut off and `to` itself is excluded; both must lie within x, in order.
std::vector<double> slice(const std::vector<double>& x, double from, double to) {
    return {x.begin() + static_cast<std::ptrdiff_t>(from),
            x.begin() + static_cast<std::ptrdiff_t>(to)};
}

std::vector<Tone> find_tones(const std::vector<double>& x, double peak, std::size_t max_gap) {
    std::vector<Tone> tones;
    const double threshold = peak / 10;
    for (std::size_t n = 0; n < x.size(); ++n) {
        // With `<=`, an all-zero recording, whose peak is 0, yields no tones.
        if (std::abs(x[n]) <= threshold) {
            continue;
        }
        // With max_gap 240 and the last loud sample at 1000, one at 1240 extends the tone and one
        // at 1241 starts another.
        if (!tones.empty() && n - tones.back().last <= max_gap) {
            tones.back().last = n;
        } else {
            tones.push_back({n, n});
        }
    }
    return tones;
}

ToneMeasure measure_tone(const std::vector<double>& x, const Tone& tone) {
    const double length = static_cast<double>(tone.last - tone.first);
    // 480 samples from 50 ms upwards, a fifth below that: a tone of 1000 samples loses 200 at each
    // end.
    const double margin = std::min(kRate / 100.0, length / 5);
    const std::vector<double> steady =
        slice(x, static_cast<double>(tone.first) + margin, static_cast<double>(tone.last) - margin);
    const double freq_hz = measure_frequency(steady);
    return {freq_hz, fit_odd_harmonics(steady, freq_hz).residue_db};
}

}  // namespace accessgate::tone_fit
