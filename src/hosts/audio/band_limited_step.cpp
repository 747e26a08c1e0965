#include "audio/band_limited_step.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace accessgate {

namespace {

// Cut-off of the sinc in cycles per sample: 20.6 kHz at 48 kHz. With the Kaiser
// window below, the transition band reaches to about 23 kHz and the stopband is
// about 100 dB down.
constexpr double kCutoff = 0.43;
constexpr double kKaiserBeta = 10.0;
// Table points per sample; the step is interpolated linearly between them.
constexpr int kPointsPerSample = 512;
// Integration sub-steps per table point.
constexpr int kSubSteps = 8;

// The modified Bessel function of the first kind, order 0.
double bessel_i0(double x) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 200; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-18) {
            break;
        }
    }
    return sum;
}

double windowed_sinc(double x) {
    const double r = x / BandLimitedStep::kHalfWidth;
    if (r <= -1.0 || r >= 1.0) {
        return 0.0;
    }
    const double window = bessel_i0(kKaiserBeta * std::sqrt(1.0 - r * r)) / bessel_i0(kKaiserBeta);
    const double y = 2.0 * kCutoff * x;
    const double sinc = y == 0.0 ? 1.0 : std::sin(std::numbers::pi * y) / (std::numbers::pi * y);
    return 2.0 * kCutoff * sinc * window;
}

// The running integral at every table point, normalised to end at exactly 1.
std::vector<double> build_step_table() {
    const int points = 2 * BandLimitedStep::kHalfWidth * kPointsPerSample;
    std::vector<double> table(static_cast<std::size_t>(points) + 1, 0.0);
    const double dx = 1.0 / (kPointsPerSample * kSubSteps);
    double sum = 0.0;
    double x = -BandLimitedStep::kHalfWidth;
    double previous = windowed_sinc(x);
    for (int i = 1; i <= points; ++i) {
        for (int s = 0; s < kSubSteps; ++s) {
            x += dx;
            const double value = windowed_sinc(x);
            sum += 0.5 * (previous + value) * dx;  // trapezoid
            previous = value;
        }
        table[static_cast<std::size_t>(i)] = sum;
    }
    for (double& v : table) {
        v /= sum;
    }
    return table;
}

const std::vector<double>& step_table() {
    static const std::vector<double> table = build_step_table();
    return table;
}

}  // namespace

void BandLimitedStep::prepare() {
    step_table();
}

double BandLimitedStep::at(double x) {
    const std::vector<double>& table = step_table();
    const double u = (x + kHalfWidth) * kPointsPerSample;
    if (u <= 0.0) {
        return 0.0;
    }
    const auto last = static_cast<double>(table.size() - 1);
    if (u >= last) {
        return 1.0;
    }
    const auto i = static_cast<std::size_t>(u);
    const double f = u - static_cast<double>(i);
    return table[i] + (table[i + 1] - table[i]) * f;
}

}  // namespace accessgate
