// The live audio: the device's blocks, however it asks for them, carry the samples of the
// WAV rendering, each tone whole and shifted by a constant, and soon after its fast tick.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/live_timeline.h"
#include "audio/square_synth.h"
#include "audio/wav_writer.h"
#include "sound_test_rig.h"
#include "tone_fit.h"

namespace accessgate {
namespace {

using namespace testing_sound;

constexpr int kVolume = 30;
constexpr std::int64_t kLatency = 752;  // one 512-frame buffer and 5 ms
constexpr Periods kMs = kInputClockHz / 1000;

// How a device asks for samples: every `period` periods a block of `frames`, the n-th
// request moved by (n % 3 - 1) * `jitter_step`, or `together` blocks at a time every
// `together` periods; the changes reach the timeline half a millisecond after their
// stamps. A device that is opened late asks for nothing before `first_request`, and
// then for `opening_blocks` blocks at once (a sound server filling its buffer).
struct Device {
    const char* what;
    int frames;
    Periods period;
    Periods jitter_step;
    Periods first_request = 0;
    int together = 1;
    int opening_blocks = 1;
};

Periods request_at(const Device& device, std::int64_t n) {
    const Periods regular =
        n / device.together * device.together * device.period + (n % 3 - 1) * device.jitter_step;
    // The opening's blocks all at its first request, the later ones that much behind.
    const Periods opened = device.first_request + (device.opening_blocks - 1) * device.period;
    return regular < opened && regular >= device.first_request ? device.first_request : regular;
}

struct Played {
    std::vector<double> samples;
    std::vector<Periods> handed_at;  // the machine time each sample went to the device
};

Played play(const std::vector<SpeakerChange>& log, Periods end, const Device& device) {
    LiveTimeline timeline(kVolume, kLatency);
    Played played;
    std::size_t next_change = 0;
    std::vector<std::int16_t> block(static_cast<std::size_t>(device.frames));
    for (std::int64_t n = 0; n * device.period < end; ++n) {
        const Periods at = request_at(device, n);
        while (next_change < log.size() && log[next_change].at + kMs / 2 <= at) {
            EXPECT_TRUE(timeline.push(log[next_change++]));
        }
        if (at < device.first_request) {
            continue;
        }
        timeline.fill(block, at);
        played.samples.insert(played.samples.end(), block.begin(), block.end());
        played.handed_at.insert(played.handed_at.end(), block.size(), at);
    }
    return played;
}

TEST(AudioLive, EveryToneIsTheWavRenderingShiftedAndPromptlyStarted) {
    SoundRig rig;
    rig.sound.beep();
    // The lockout's tones: a short A, then f four times a second apart.
    ASSERT_TRUE(rig.sound.queue_tone(1355, 21, 3));
    rig.sound.finish_sound();
    for (int i = 0; i < 4; ++i) {
        rig.run_until(rig.host.now() + kInputClockHz / 2);
        ASSERT_TRUE(rig.sound.queue_tone(1694, 34, 5));
        rig.sound.finish_sound();
    }
    rig.run_until(rig.host.now() + kInputClockHz / 2);
    const Periods end = rig.host.now();
    std::vector<double> wav;
    for (const std::int16_t s : render_speaker_log(rig.log(), end, kVolume)) {
        wav.push_back(s);
    }
    const std::size_t gap = tone_fit::kRate / 200;
    const std::vector<tone_fit::Tone> want = tone_fit::find_tones(wav, 7'200, gap);
    ASSERT_EQ(want.size(), 6u);

    const Periods buffer = 512 * kInputClockHz / SquareSynth::kSampleRate;
    const Device devices[] = {
        {"steady", 512, buffer, 0},
        {"jittered by 3 ms", 512, buffer, 3 * kMs},
        {"small blocks", 128, buffer / 4, kMs},
        {"clock 0.2 % fast", 512, buffer * 998 / 1000, 0},
        {"clock 0.2 % slow", 512, buffer * 1002 / 1000, 0},
        {"opened 20 ms after the first tick", 512, buffer, 0, rig.log().front().at + 20 * kMs},
        {"two blocks at a time", 512, buffer, 0, 0, 2},
        {"three blocks at once when opened 20 ms late", 512, buffer, 0,
         rig.log().front().at + 20 * kMs, 1, 3},
    };
    for (const Device& device : devices) {
        const Played played = play(rig.log(), end, device);
        const std::vector<tone_fit::Tone> got = tone_fit::find_tones(played.samples, 7'200, gap);
        ASSERT_EQ(got.size(), want.size()) << device.what;
        for (std::size_t t = 0; t < want.size(); ++t) {
            // The tone and the steps' ringing around it, sample for sample.
            const auto shift =
                static_cast<std::int64_t>(got[t].first) - static_cast<std::int64_t>(want[t].first);
            // A device opened late holds nothing from before its first request.
            const auto from = static_cast<std::size_t>(
                std::max(static_cast<std::int64_t>(want[t].first - gap), -shift));
            double worst = 0;
            for (std::size_t n = from; n <= want[t].last + gap; ++n) {
                const auto m = static_cast<std::size_t>(static_cast<std::int64_t>(n) + shift);
                ASSERT_LT(m, played.samples.size()) << device.what << ", tone " << t;
                worst = std::max(worst, std::abs(played.samples[m] - wav[n]));
            }
            EXPECT_LE(worst, 1.0) << device.what << ", tone " << t;
            // Handed to the device at most 30 ms after its fast tick (the first step rises
            // kStepDelaySamples after it).
            const Periods tick = rig.log().front().at +
                                 static_cast<Periods>((static_cast<double>(want[t].first) -
                                                       SquareSynth::kStepDelaySamples) *
                                                      kInputClockHz / SquareSynth::kSampleRate);
            const Periods onset = played.handed_at[got[t].first] - tick;
            EXPECT_LE(onset, 30 * kMs) << device.what << ", tone " << t << ": "
                                       << static_cast<double>(onset) / kMs << " ms";
        }
    }
}

}  // namespace
}  // namespace accessgate
