#pragma once
// A band-limited unit step: the integral of a Kaiser-windowed sinc whose stopband
// begins below half of 48 kHz, so a square wave built from these steps carries
// almost nothing that could fold back below the Nyquist frequency.
#include <cstddef>

namespace accessgate {

class BandLimitedStep {
  public:
    // The step rises over +-kHalfWidth samples around its centre.
    static constexpr int kHalfWidth = 32;

    // The step's value at `x` samples from its centre: 0 below -kHalfWidth, 1 above
    // +kHalfWidth.
    static double at(double x);
    // Builds the step's table if it is not built yet. That takes about 30 ms, which
    // the first at() would otherwise spend: inside an audio device's callback, that
    // stalls the device and makes the first tone late.
    static void prepare();
};

}  // namespace accessgate
