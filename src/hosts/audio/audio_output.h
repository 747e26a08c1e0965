#pragma once
// The terminal host's speaker: the speaker timeline rendered as a square wave on
// the default SDL2 audio device, a small fixed latency behind machine time.
#include <memory>

#include "audio/wav_writer.h"
#include "core/host.h"
#include "os/host_clock.h"

namespace accessgate {

class AudioOutput {
  public:
    virtual ~AudioOutput() = default;
    // Opens the default SDL2 audio device; nullptr when there is none (the program
    // then runs silently). volume 0..100.
    static std::unique_ptr<AudioOutput> open(const HostClock& clock, int volume);
    // A speaker change stamped with its fast tick's machine time; called from the
    // timer thread. Must not block for long.
    virtual void speaker(const SpeakerChange& change) = 0;
    // Plays out what is queued (at most a few tens of ms) and closes the device.
    virtual void close() = 0;
};

}  // namespace accessgate
