#pragma once
// The run-time frame around the gate: the program start, the run-time error report
// and the end of the program.
#include <cstdint>

#include "machine/host.h"

namespace accessgate {

class Machine;

// Exit statuses. The gate lets a caller go on only after the access-granted screen,
// so every other way out reports failure.
namespace exit_status {
inline constexpr int kGranted = 0;
inline constexpr int kRuntimeError = 1;
inline constexpr int kStartupFailure = 2;
// The terminal hung up or its input ended, or the window's display server is gone.
inline constexpr int kTerminalLost = kDisplayLostStatus;
}  // namespace exit_status

// Runs the program on an opened machine: program start, the gate, then the end or
// the error report. Returns the exit status.
int run_program(Machine& machine);

// The error report, written where the screen stands: a line end, then "Error" and
// the code, and " at pgm-ctr:" with the location when one is known.
void report_error(Machine& machine, int code, std::uint32_t location);

}  // namespace accessgate
