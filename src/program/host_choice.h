#pragma once
// Which host shows the gate and how it is set up: the command line's choice over the
// settings file's, "auto" resolved by whether a terminal is attached, and the [sound]
// and [display] tables as that host takes them.
#include <optional>
#include <string>

#include "settings/settings.h"
#include "terminal/terminal_host.h"
#include "window/window_host.h"

namespace accessgate {

// lock_screen: the X session locked by the screen locker, which runs the gate again in
// a window of its own.
enum class HostKind { terminal, window, fullscreen, lock_screen };

// What the gate does before it reads its settings, from what it knows then.
enum class FirstStep {
    claim_terminal,    // the terminal raw before anything slow: it shows the gate unless
                       // the settings choose a window
    release_terminal,  // a window asked for: a terminal the accessgate command took
                       // goes back as it was
    read_settings,     // no terminal, but a display to try; or the terminal asked for
    refuse,            // neither a terminal nor a display: no settings can show the gate
};
FirstStep first_step(std::optional<DisplaySettings::Host> asked, bool terminal_attached,
                     bool display_named);

struct HostChoice {
    DisplaySettings::Host chosen = DisplaySettings::Host::automatic;
    HostKind kind = HostKind::terminal;
    TerminalHostOptions terminal;  // for the terminal host
    WindowHostOptions window;      // for the window host, in a window or full screen
};

// `asked`: the command line's choice, over the settings'.
HostChoice choose_host(std::optional<DisplaySettings::Host> asked, const Settings& settings,
                       bool terminal_attached);

inline constexpr const char* kNoTerminal = "standard input and output must be a terminal";

// The start-up failure's message when the host chosen did not open with `error`. A
// window taken for want of a terminal says so first.
std::string host_failure(const HostChoice& choice, const std::string& error);

}  // namespace accessgate
