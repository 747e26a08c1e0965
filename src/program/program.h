#pragma once
// The run-time frame around the gate: the program start, the run-time error report
// and the end of the program.
#include <cstdint>

#include "core/host.h"
#include "os/exit_status.h"

namespace accessgate {

class Machine;

// Runs the program on an opened machine: program start, the gate, then the end or
// the error report. Returns the exit status.
int run_program(Machine& machine);

// The error report, written where the screen stands: a line end, then "Error" and
// the code, and " at pgm-ctr:" with the location when one is known.
void report_error(Machine& machine, int code, std::uint32_t location);

}  // namespace accessgate
