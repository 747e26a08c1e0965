#pragma once
// The speaker as the terminal's bell: each tone's start rings it once. The timer thread
// only raises a flag and an event that wakes the host's sleep; the host rings with its
// next write to the terminal, or at once when it sleeps.
#include <atomic>

#include "host_kit/speaker_output.h"
#include "os/event_fd.h"

namespace accessgate {

class ToneBell : public SpeakerOutput {
  public:
    void speaker(const SpeakerChange& change) override {
        if (change.on && change.tone_fast_ticks > 0) {
            pending_ = true;
            rung_.raise();
        }
    }

    bool pending() const { return pending_; }
    // Readable once a ring is due; clear_event() after waking on it.
    int fd() const { return rung_.fd(); }
    void clear_event() const { rung_.clear(); }
    // True once for each ring due.
    bool take_ring() { return pending_.exchange(false); }

  private:
    std::atomic<bool> pending_{false};
    EventFd rung_{"the bell's event"};
};

}  // namespace accessgate
