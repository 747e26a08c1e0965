#pragma once
// The speaker timeline rendered offline, for the simulated machine's WAV output.
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <span>
#include <vector>

#include "core/host.h"
#include "core/machine_time.h"

namespace accessgate {

// The samples (48 kHz mono) of the timeline from machine time 0 to `end_time`, and
// the last step's tail. The changes must be in time order. volume 0..100.
std::vector<std::int16_t> render_speaker_log(std::span<const SpeakerChange> speaker_log,
                                             Periods end_time, int volume);

// The same samples as a 48 kHz mono 16-bit WAV file; the same input always gives
// the same file. Throws std::runtime_error naming the file when it cannot be written.
void write_wav(const std::filesystem::path& path, std::span<const SpeakerChange> speaker_log,
               Periods end_time, int volume);
// The same into a stream opened in binary mode; the caller checks the stream.
void write_wav(std::ostream& out, std::span<const SpeakerChange> speaker_log, Periods end_time,
               int volume);

}  // namespace accessgate
