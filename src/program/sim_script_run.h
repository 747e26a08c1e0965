#pragma once
// The simulator's run of a script: the program on a simulated host, driven by the
// script's commands.
#include <istream>
#include <optional>
#include <ostream>
#include <string>

namespace accessgate {

struct SimOptions {
    std::optional<std::string> frames_file;  // --frames FILE
    std::optional<std::string> wav_file;     // --wav FILE
};

// Runs a script; prints what the script asks for and the program's end ("exit N", or
// "still running" when the script ends first) to `out`, and the runner's errors and
// the program's start-up message to `err`. Returns the runner's own exit status: 0
// when the script ran to its end, 2 for a script error, 3 for an idle that timed out,
// 4 when a --frames or --wav file could not be written.
int run_sim_script(std::istream& in, std::ostream& out, std::ostream& err,
                   const SimOptions& options);

}  // namespace accessgate
