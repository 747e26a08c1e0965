#pragma once
// One place the speaker's changes go on a real host: rendered audio, the terminal's
// bell, the Linux console's own tone. The host kit hands every change to each of them.
#include "core/host.h"

namespace accessgate {

class SpeakerOutput {
  public:
    virtual ~SpeakerOutput() = default;
    // A speaker change stamped with its fast tick's machine time. Called on the timer
    // thread: it must not block for long.
    virtual void speaker(const SpeakerChange& change) = 0;
    // The program ends: play out or silence what is under way. Called once, after the
    // last speaker() call.
    virtual void close() {}
};

}  // namespace accessgate
