#pragma once
// The accessgate program from its arguments to its exit status: the locks of the
// process, the informational options, the host's choice and opening (or the screen
// locker started in its place), then the gate.
#include <span>
#include <string>

namespace accessgate {

// `args`: the arguments after the program name.
int gate_main(std::span<const std::string> args);

}  // namespace accessgate
