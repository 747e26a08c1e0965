#include "audio/wav_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "audio/square_synth.h"

namespace accessgate {

namespace {

constexpr std::int64_t kBlockSamples = 4096;

void put_u16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put_u32(std::string& out, std::uint32_t v) {
    put_u16(out, v & 0xFFFF);
    put_u16(out, v >> 16);
}

std::string wav_header(std::size_t samples) {
    constexpr std::uint32_t kChannels = 1;
    constexpr std::uint32_t kBytesPerSample = 2;
    const auto data_bytes = static_cast<std::uint32_t>(samples * kBytesPerSample);
    std::string h;
    h += "RIFF";
    put_u32(h, 36 + data_bytes);
    h += "WAVEfmt ";
    put_u32(h, 16);  // size of the format chunk
    put_u16(h, 1);   // PCM
    put_u16(h, kChannels);
    put_u32(h, SquareSynth::kSampleRate);
    put_u32(h, SquareSynth::kSampleRate * kChannels * kBytesPerSample);
    put_u16(h, kChannels * kBytesPerSample);
    put_u16(h, 16);  // bits per sample
    h += "data";
    put_u32(h, data_bytes);
    return h;
}

}  // namespace

std::vector<std::int16_t> render_speaker_log(std::span<const SpeakerChange> speaker_log,
                                             Periods end_time, int volume) {
    SquareSynth synth(volume);
    const auto total =
        static_cast<std::int64_t>(std::ceil(SquareSynth::sample_position(end_time))) +
        SquareSynth::kStepDelaySamples + BandLimitedStep::kHalfWidth + 1;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(std::max<std::int64_t>(total, 0)));
    std::size_t next_change = 0;
    std::int64_t done = 0;
    while (done < total) {
        std::int64_t block_end = std::min(done + kBlockSamples, total);
        // Hand over the changes of this block, as many as the synth holds at once.
        while (next_change < speaker_log.size()) {
            const double at = SquareSynth::sample_position(speaker_log[next_change].at);
            if (at >= static_cast<double>(block_end)) {
                break;
            }
            if (!synth.push(speaker_log[next_change])) {
                block_end = std::max(done + 1, static_cast<std::int64_t>(at));
                break;
            }
            ++next_change;
        }
        synth.render(std::span(samples).subspan(static_cast<std::size_t>(done),
                                                static_cast<std::size_t>(block_end - done)));
        done = block_end;
    }
    return samples;
}

void write_wav(std::ostream& out, std::span<const SpeakerChange> speaker_log, Periods end_time,
               int volume) {
    const std::vector<std::int16_t> samples = render_speaker_log(speaker_log, end_time, volume);
    std::string bytes = wav_header(samples.size());
    bytes.reserve(bytes.size() + samples.size() * 2);
    for (const std::int16_t s : samples) {
        put_u16(bytes, static_cast<std::uint16_t>(s));
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void write_wav(const std::filesystem::path& path, std::span<const SpeakerChange> speaker_log,
               Periods end_time, int volume) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    write_wav(file, speaker_log, end_time, volume);
    file.close();
    if (!file) {
        throw std::runtime_error("cannot write the WAV file " + path.string() + ": " +
                                 std::strerror(errno));
    }
}

}  // namespace accessgate
