// The square wave synthesis of the speaker timeline, measured on its samples.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "audio/square_synth.h"
#include "audio/wav_writer.h"
#include "sound_test_rig.h"
#include "tone_fit.h"

namespace accessgate {
namespace {

using namespace testing_sound;
using tone_fit::Fit;
using tone_fit::fit_odd_harmonics;
using tone_fit::measure_frequency;
using tone_fit::slice;

constexpr int kRate = SquareSynth::kSampleRate;
constexpr int kDelay = SquareSynth::kStepDelaySamples;
// The wave's peak at the default volume 30.
constexpr double kAmplitude = 24'000.0 * 0.3;

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t le(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = v << 8 | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
    }
    return v;
}

// The samples of a 48 kHz mono 16-bit WAV file; fails the test on anything else.
std::vector<double> read_wav_samples(const std::filesystem::path& path) {
    const std::string b = read_file(path);
    EXPECT_GE(b.size(), 44u);
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le(b, 4, 4), b.size() - 8);
    EXPECT_EQ(le(b, 20, 2), 1u);      // PCM
    EXPECT_EQ(le(b, 22, 2), 1u);      // mono
    EXPECT_EQ(le(b, 24, 4), 48000u);  // sample rate
    EXPECT_EQ(le(b, 34, 2), 16u);     // bits
    EXPECT_EQ(b.substr(36, 4), "data");
    EXPECT_EQ(le(b, 40, 4), b.size() - 44);
    std::vector<double> samples;
    for (std::size_t i = 44; i + 1 < b.size(); i += 2) {
        samples.push_back(static_cast<std::int16_t>(le(b, i, 2)));
    }
    return samples;
}

std::vector<double> as_doubles(const std::vector<std::int16_t>& s) {
    return {s.begin(), s.end()};
}

TEST(SynthWavTest, BeepMeasures) {
    SoundRig rig;
    rig.sound.beep();
    // The process id in the names: other checkouts' test runs share the folder.
    const std::string pid = std::to_string(getpid());
    const auto path =
        std::filesystem::path(testing::TempDir()) / ("accessgate_beep-" + pid + ".wav");
    write_wav(path, rig.log(), rig.host.now(), SquareSynth::kDefaultVolume);
    const std::vector<double> x = read_wav_samples(path);
    ASSERT_FALSE(x.empty());

    const double start = SquareSynth::sample_position(kClock + kTick);
    const double end = SquareSynth::sample_position(kClock + 145 * kTick);
    // Nothing at all before the tone's fast tick.
    for (std::size_t n = 0; n <= static_cast<std::size_t>(start); ++n) {
        ASSERT_EQ(x[n], 0.0) << "sample " << n;
    }
    std::size_t first = 0;
    std::size_t last = 0;
    for (std::size_t n = 0; n < x.size(); ++n) {
        if (std::abs(x[n]) > kAmplitude / 10) {
            first = first == 0 ? n : first;
            last = n;
        }
    }
    // Sample-accurate: the first step rises at its fast tick plus the fixed delay.
    EXPECT_NEAR(static_cast<double>(first), start + kDelay, 1.5);
    const double duration_ms = static_cast<double>(last - first) * 1000.0 / kRate;
    EXPECT_NEAR(duration_ms, 247.2, 1.7164);

    const double margin = kRate / 100.0;  // 10 ms of each end left out of the fit
    const std::vector<double> steady = slice(x, start + kDelay + margin, end + kDelay - margin);
    const double freq_hz = measure_frequency(steady);
    EXPECT_NEAR(freq_hz, 799.7, 0.5);
    const Fit fit = fit_odd_harmonics(steady, freq_hz);
    EXPECT_LE(fit.residue_db, -70.0) << "at " << freq_hz << " Hz";
    RecordProperty("frequency_hz", std::to_string(freq_hz));
    RecordProperty("residue_db", std::to_string(fit.residue_db));
    RecordProperty("duration_ms", std::to_string(duration_ms));
    // A square wave's fundamental is 4 / pi of its peak.
    EXPECT_NEAR(fit.fundamental_peak, kAmplitude * 4 / std::numbers::pi, kAmplitude * 0.01);

    const auto again =
        std::filesystem::path(testing::TempDir()) / ("accessgate_beep_again-" + pid + ".wav");
    write_wav(again, rig.log(), rig.host.now(), SquareSynth::kDefaultVolume);
    EXPECT_EQ(read_file(path), read_file(again));
    std::filesystem::remove(path);
    std::filesystem::remove(again);
}

TEST(SynthWavTest, UnwritablePathIsAClearError) {
    const std::vector<SpeakerChange> log;
    EXPECT_THROW(write_wav("/nonexistent-directory/x.wav", log, 1000, 30), std::runtime_error);
}

TEST(SynthRenderTest, SilentDivisorsAndFastIdleRenderAsSilence) {
    SoundRig rig;
    // 36 and below are silence; 40 is about 29.8 kHz, above what 48 kHz can carry.
    ASSERT_TRUE(rig.sound.queue_tone(0, 50, 0));
    ASSERT_TRUE(rig.sound.queue_tone(36, 50, 10));
    ASSERT_TRUE(rig.sound.queue_tone(40, 50, 0));
    ASSERT_TRUE(rig.sound.queue_tone(49, 50, 0));
    rig.sound.finish_sound();
    const std::vector<std::int16_t> s = render_speaker_log(rig.log(), rig.host.now(), 100);
    ASSERT_GT(s.size(), 10'000u);
    for (std::size_t n = 0; n < s.size(); ++n) {
        ASSERT_EQ(s[n], 0) << "sample " << n;
    }
}

TEST(SynthRenderTest, RestsAndFastIdleAreQuiet) {
    SoundRig rig;
    ASSERT_TRUE(rig.sound.queue_tone(1000, 30, 60));
    ASSERT_TRUE(rig.sound.queue_tone(1500, 30, 0));
    rig.sound.finish_sound();
    const std::vector<double> x = as_doubles(render_speaker_log(rig.log(), rig.host.now(), 30));
    const double rest_from = SquareSynth::sample_position(kClock + 31 * kTick) + 2 * kDelay + 2;
    const double rest_to = SquareSynth::sample_position(kClock + 91 * kTick);
    const double idle_from = SquareSynth::sample_position(kClock + 121 * kTick) + 2 * kDelay + 2;
    for (const auto& [from, to] :
         {std::pair{rest_from, rest_to}, std::pair{idle_from, double(x.size())}}) {
        for (auto n = static_cast<std::size_t>(from); n < static_cast<std::size_t>(to); ++n) {
            // At most the high-pass's slow settling: no wave.
            ASSERT_LE(std::abs(x[n]), kAmplitude * 0.02) << "sample " << n;
            ASSERT_LE(std::abs(x[n] - x[n - 1]), 2.0) << "sample " << n;
        }
    }
    // The tones themselves are there.
    const double tone = SquareSynth::sample_position(kClock + 95 * kTick);
    EXPECT_GT(std::abs(x[static_cast<std::size_t>(tone)]), kAmplitude * 0.9);
}

TEST(SynthRenderTest, PitchIsPhaseContinuousAcrossEntries) {
    // One long tone and the same tone as three back-to-back entries give the same wave.
    std::vector<std::vector<std::int16_t>> renders;
    for (const bool split : {false, true}) {
        SoundRig rig;
        if (split) {
            ASSERT_TRUE(rig.sound.queue_tone(1234, 33, 0));
            ASSERT_TRUE(rig.sound.queue_tone(1234, 20, 0));
            ASSERT_TRUE(rig.sound.queue_tone(1234, 7, 0));
        } else {
            ASSERT_TRUE(rig.sound.queue_tone(1234, 60, 0));
        }
        rig.sound.finish_sound();
        renders.push_back(render_speaker_log(rig.log(), rig.host.now(), 30));
    }
    EXPECT_EQ(renders[0], renders[1]);
}

TEST(SynthRenderTest, VolumeScalesThePeakWithoutClipping) {
    struct Case {
        int volume;
        std::uint16_t divisor;
        double peak_low;
        double peak_high;
    };
    // The overshoot of a band-limited square is largest for a high tone: 4 / pi.
    const double kFull = kAmplitude / 0.3;
    const Case cases[] = {{0, 1492, 0, 0},
                          {30, 1492, kAmplitude, kAmplitude * 1.2},  // Gibbs: 9 % of each edge
                          {30, 100, kAmplitude, kAmplitude * 1.35},  // about 11.9 kHz
                          {100, 100, kFull, 32'766},
                          {100, 200, kFull, 32'766},
                          {100, 1492, kFull, 32'766}};
    for (const Case& c : cases) {
        SoundRig rig;
        ASSERT_TRUE(rig.sound.queue_tone(c.divisor, 100, 0));
        rig.sound.finish_sound();
        double peak = 0;
        for (const std::int16_t s : render_speaker_log(rig.log(), rig.host.now(), c.volume)) {
            peak = std::max(peak, std::abs(static_cast<double>(s)));
        }
        EXPECT_GE(peak, c.peak_low) << "volume " << c.volume << ", divisor " << c.divisor;
        EXPECT_LE(peak, c.peak_high) << "volume " << c.volume << ", divisor " << c.divisor;
    }
}

}  // namespace
}  // namespace accessgate
