#pragma once
// accessgate's command line: the informational options, which never start the gate
// or touch the terminal, so that reading them is safe before anything else of the
// program runs, and the choice of a window or the locked screen over the terminal.
#include <optional>
#include <span>
#include <string>

#include "settings/settings.h"

namespace accessgate {

struct GateCommandLine {
    enum class Action {
        run_gate,      // no arguments, or only a display option: start the gate
        show_usage,    // -h, --help
        show_version,  // --version
        refuse,        // anything else
    };
    Action action = Action::run_gate;
    std::string refusal;  // why it is refused, for "accessgate: REFUSAL" on standard error
    // --window, --fullscreen or --lock-screen: the host that shows the gate, over the
    // settings file's.
    std::optional<DisplaySettings::Host> host;
    // --lock-screen-window=ID, given by the screen locker to the gate it runs: the X
    // window to draw into, with the keys on standard input. 0 when not given.
    unsigned long locker_window = 0;
    // --all-consoles: no switch to another Linux console while the gate runs.
    bool all_consoles = false;
    // --console-unit, given by the console unit with --all-consoles: the consoles stay
    // held from one of the unit's gates to the next, given back at the unit's end.
    bool console_unit = false;
};

// Reads the arguments after the program name. Every argument is checked before any
// is acted on, so an unknown one is refused even beside --help.
GateCommandLine parse_gate_command_line(std::span<const std::string> args);

// The text of --help and of --version, each ending in a line end.
std::string gate_usage_text();
std::string gate_version_text();

}  // namespace accessgate
