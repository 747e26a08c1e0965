#pragma once
// The speaker as the terminal's bell: each tone's start rings it once. The timer thread
// only raises a flag; the host rings with its next write to the terminal.
#include <atomic>

#include "host_kit/speaker_output.h"

namespace accessgate {

class ToneBell : public SpeakerOutput {
  public:
    void speaker(const SpeakerChange& change) override {
        if (change.on && change.tone_fast_ticks > 0) {
            pending_ = true;
        }
    }

    bool pending() const { return pending_; }
    // True once for each ring due.
    bool take_ring() { return pending_.exchange(false); }

  private:
    std::atomic<bool> pending_{false};
};

}  // namespace accessgate
