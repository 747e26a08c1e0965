// accessgate: the access gate in the user's terminal, or in a window or on the whole
// screen showing the PC's own text screen. Its settings come from the settings file;
// the command line holds options that never start the gate, and the window's choice.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/program_messages.h"
#include "gate/machine.h"
#include "machine/environment_switches.h"
#include "os/core_dumps.h"
#include "os/host_error.h"
#include "os/signals.h"
#include "password/password_verifier.h"
#include "program/gate_command_line.h"
#include "program/host_choice.h"
#include "program/program.h"
#include "settings/settings.h"
#include "terminal/terminal_claim.h"
#include "terminal/terminal_host.h"
#include "window/window_host.h"

namespace {

constexpr const char* kProgram = "accessgate";

int startup_failure(const std::string& message) {
    std::cerr << kProgram << ": " << message << '\n';
    return accessgate::exit_status::kStartupFailure;
}

accessgate::ColourChoice colour_choice(accessgate::DisplaySettings::Colours colours) {
    using Colours = accessgate::DisplaySettings::Colours;
    using accessgate::ColourChoice;
    switch (colours) {
        case Colours::automatic:
            break;
        case Colours::direct:
            return ColourChoice::direct;
        case Colours::indexed256:
            return ColourChoice::indexed256;
        case Colours::ansi16:
            return ColourChoice::ansi16;
        case Colours::ansi8:
            return ColourChoice::ansi8;
    }
    return ColourChoice::automatic;
}

// The [sound] and [display] tables as the terminal host takes them.
accessgate::TerminalHostOptions terminal_host_options(const accessgate::Settings& settings) {
    using accessgate::SoundSettings;
    const SoundSettings& sound = settings.sound;
    using Speaker = accessgate::TerminalHostOptions::Speaker;
    accessgate::TerminalHostOptions options;
    switch (sound.output) {
        case SoundSettings::Output::automatic:
            options.speaker = Speaker::automatic;
            break;
        case SoundSettings::Output::audio:
            options.speaker = Speaker::audio;
            break;
        case SoundSettings::Output::bell:
            options.speaker = Speaker::bell;
            break;
        case SoundSettings::Output::off:
            options.speaker = Speaker::off;
            break;
    }
    options.volume = sound.volume;
    options.colours = colour_choice(settings.display.colours);
    return options;
}

// The [display] and [sound] tables as the window host takes them. A window has no
// bell: "bell" is as quiet as "off" there.
accessgate::WindowHostOptions window_host_options(const accessgate::Settings& settings,
                                                  accessgate::HostKind kind) {
    using accessgate::DisplaySettings;
    using accessgate::SoundSettings;
    accessgate::WindowHostOptions options;
    options.fullscreen = kind == accessgate::HostKind::fullscreen;
    options.aspect = settings.display.aspect == DisplaySettings::Aspect::crt_4_3
                         ? accessgate::Aspect::crt_4_3
                         : accessgate::Aspect::square_dots;
    if (!settings.display.font.empty()) {
        options.font = settings.display.font;
    }
    options.sound = settings.sound.output == SoundSettings::Output::automatic ||
                    settings.sound.output == SoundSettings::Output::audio;
    options.volume = settings.sound.volume;
    return options;
}

bool terminal_attached() {
    return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

// Whether a window could be shown: a display is named.
bool display_named() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

constexpr const char* kNoTerminal = "standard input and output must be a terminal";

// The status after an answer on standard output: a failure when it did not arrive.
int answered() {
    return accessgate::output_written(std::cout, kProgram, std::cerr)
               ? 0
               : accessgate::exit_status::kStartupFailure;
}

// Acts on an option that ends the program before the gate starts; returns the status.
int answer_command_line(const accessgate::GateCommandLine& line) {
    using accessgate::GateCommandLine;
    switch (line.action) {
        case GateCommandLine::Action::run_gate:
            break;
        case GateCommandLine::Action::show_usage:
            std::cout << accessgate::gate_usage_text();
            return answered();
        case GateCommandLine::Action::show_version:
            std::cout << accessgate::gate_version_text();
            return answered();
        case GateCommandLine::Action::refuse:
            accessgate::report_usage_error(std::cerr, kProgram, line.refusal);
            return accessgate::exit_status::kStartupFailure;
    }
    return accessgate::exit_status::kStartupFailure;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace accessgate;
    // Locked from the first instant of the gate: no core file, no stop, and every ending
    // signal restores the terminal. Before any thread starts, so that every thread
    // leaves the host's signals to the host.
    forbid_core_dumps();
    ignore_stop_signals();
    block_host_signals();
    install_emergency_restore();
    // Started by the accessgate command, the terminal is raw already: it goes back as
    // the user had it on every way out, the options' answers included.
    std::optional<TerminalClaim> claim = TerminalClaim::adopt();

    // The options first: none of them may start the gate or touch the terminal.
    const std::vector<std::string> args(argv + 1, argv + argc);
    const GateCommandLine line = parse_gate_command_line(args);
    if (line.action != GateCommandLine::Action::run_gate) {
        claim.reset();
        return answer_command_line(line);
    }

    // The terminal raw before anything slow, then its type, then the settings: nothing
    // is drawn before all pass, and a failure gives the terminal back before its message.
    // A window asked for on the command line leaves the terminal alone.
    const bool attached = terminal_attached();
    if (!line.host && attached) {
        try {
            if (!claim) {
                claim.emplace(TerminalClaim::take());
            }
            TerminalHost::check_terminal();
        } catch (const HostError& error) {
            claim.reset();
            return startup_failure(error.what());
        }
    } else if (!line.host && !display_named()) {
        // Neither a terminal nor a display: no settings can make the gate visible.
        claim.reset();
        return startup_failure(std::string(kNoTerminal) +
                               " (and no display is named for a window)");
    } else if (line.host && resolve_host(*line.host, attached) != HostKind::terminal) {
        claim.reset();
    }
    Settings settings;
    try {
        settings = load_settings(find_settings_file());
    } catch (const SettingsError& error) {
        claim.reset();
        return startup_failure(error.what());
    }
    const DisplaySettings::Host chosen = line.host.value_or(settings.display.host);
    const HostKind kind = resolve_host(chosen, attached);

    std::unique_ptr<Host> host;
    try {
        if (kind == HostKind::terminal) {
            if (!claim) {
                claim.emplace(TerminalClaim::take());
            }
            host = TerminalHost::open(terminal_host_options(settings), *claim);
        } else {
            // The settings chose a window: the terminal goes back as it was found.
            claim.reset();
            host = WindowHost::open(window_host_options(settings, kind));
        }
    } catch (const HostError& error) {
        claim.reset();
        if (chosen == DisplaySettings::Host::automatic && kind != HostKind::terminal) {
            return startup_failure(std::string(kNoTerminal) + ", and " + error.what());
        }
        return startup_failure(error.what());
    }

    Machine machine(*host, GateSettings{std::make_unique<PasswordVerifier>(settings.password_hash),
                                        settings.exit_key});
    machine.switches = read_environment_switches(std::getenv);
    return run_program(machine);
}
