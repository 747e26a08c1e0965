#pragma once
// The access gate: one state machine whose every state is one screen, carried out
// by one operation that returns the next state.
#include "gate/gate_services.h"
#include "gate/gate_state.h"

namespace accessgate {

class Machine;

// Timing on a modern machine, in whole periods of the 1,193,182 Hz input clock so
// that every build times the same.
namespace gate_timing {
// One loop of a pause: 1/20 second, so that the countdown words, 20 loops apart,
// come one second apart as the warning announces.
inline constexpr std::int64_t kPauseLoopPeriods = 59'659;
// Between two flood lines: 1 ms, so that the flood is seen scrolling rather than
// landing in one frame.
inline constexpr std::int64_t kFloodLinePeriods = 1'193;
// Each pass of the fake crash screen: 2 ms, so that the garbage arrives as a stream.
inline constexpr std::int64_t kCrashPassPeriods = 2'386;
}  // namespace gate_timing

class Gate {
  public:
    explicit Gate(Machine& machine) : machine_(machine), services_(machine) {}

    // Runs the state machine from Start until End.
    void gate_start();

    // The states; each returns the next one.
    GateScreen start_login();
    GateScreen login_prompt();
    GateScreen wrong_entry_notice();
    GateScreen show_access_granted();
    GateScreen run_lockout();
    GateScreen run_fake_crash();

    // Shared by the screens.
    void draw_frame();
    void pause_loops(int n);

    const GateState& state() const { return state_; }

  private:
    GateScreen wrong_entry();
    void lockout_tone(const Text& note, const Text& length);

    Machine& machine_;
    GateServices services_;
    GateState state_;
};

}  // namespace accessgate
