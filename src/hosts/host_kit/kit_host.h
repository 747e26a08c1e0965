#pragma once
// The part of the Host seam that every real host hands to its HostKit as it is: machine
// time, the wall clock, the fast timer and the speaker.
#include "core/host.h"
#include "host_kit/host_kit.h"

namespace accessgate {

class KitHost : public Host {
  public:
    Periods now() const final { return kit_.now(); }
    WallTime wall_clock() const final { return kit_.wall_clock(); }
    void start_fast_timer(Periods first_tick, ClockSide& side) final {
        kit_.start_fast_timer(first_tick, side);
    }
    void stop_fast_timer() final { kit_.stop_fast_timer(); }
    void speaker(const SpeakerChange& change) final { kit_.speaker(change); }

  protected:
    // `kit` is the host's own member, placed among its members where their tear-down
    // order asks; it is only bound here, and used once the host is constructed.
    explicit KitHost(HostKit& kit) : kit_(kit) {}

  private:
    HostKit& kit_;
};

}  // namespace accessgate
