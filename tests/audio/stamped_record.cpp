// Records a PulseAudio source (48 kHz mono, 16 bits) until SIGINT or SIGTERM and prints
// when each tone began there, on CLOCK_MONOTONIC, one line each:
//   onset SECONDS
// A sample's time is that of the read that returned it, less the stream's latency (how
// long the data waited before it was read) and the samples read after it. A tone begins
// at a sample above `threshold` after at least 100 ms below it.
//
//   stamped_record SOURCE [THRESHOLD]
#include <pulse/error.h>
#include <pulse/simple.h>
#include <signal.h>
#include <time.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kRate = 48'000;
constexpr int kChunkFrames = 240;                  // 5 ms a read
constexpr std::int64_t kQuietFrames = kRate / 10;  // 100 ms
volatile sig_atomic_t stop = 0;

double monotonic_seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: stamped_record SOURCE [THRESHOLD]\n");
        return 2;
    }
    const int threshold = argc > 2 ? std::atoi(argv[2]) : 1000;
    struct sigaction on_signal {};
    on_signal.sa_handler = [](int) { stop = 1; };
    sigaction(SIGINT, &on_signal, nullptr);
    sigaction(SIGTERM, &on_signal, nullptr);

    const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 1};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.fragsize = kChunkFrames * 2;
    int error = 0;
    pa_simple* const stream = pa_simple_new(nullptr, "stamped_record", PA_STREAM_RECORD, argv[1],
                                            "onsets", &spec, nullptr, &attr, &error);
    if (stream == nullptr) {
        std::fprintf(stderr, "stamped_record: %s\n", pa_strerror(error));
        return 1;
    }
    std::printf("recording\n");
    std::fflush(stdout);
    std::array<std::int16_t, kChunkFrames> chunk{};
    std::int64_t quiet = kQuietFrames;
    while (!stop) {
        if (pa_simple_read(stream, chunk.data(), sizeof chunk, &error) < 0) {
            break;  // interrupted by the signal, or the server went away
        }
        const double read_at = monotonic_seconds();
        const pa_usec_t latency = pa_simple_get_latency(stream, &error);
        for (int i = 0; i < kChunkFrames; ++i) {
            if (std::abs(chunk[static_cast<std::size_t>(i)]) < threshold) {
                ++quiet;
                continue;
            }
            if (quiet >= kQuietFrames) {
                const double at = read_at - static_cast<double>(latency) / 1e6 -
                                  static_cast<double>(kChunkFrames - i) / kRate;
                std::printf("onset %.6f\n", at);
                std::fflush(stdout);
            }
            quiet = 0;
        }
    }
    pa_simple_free(stream);
    return 0;
}
