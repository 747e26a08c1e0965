#include "program/gate_main.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <utility>

#include "cli/program_messages.h"
#include "core/environment_switches.h"
#include "gate/machine.h"
#include "linux_console/console_lock.h"
#include "linux_console/spare_console.h"
#include "linux_console/virtual_console.h"
#include "os/core_dumps.h"
#include "os/ending_signals.h"
#include "os/host_error.h"
#include "os/signals.h"
#include "program/gate_command_line.h"
#include "program/host_choice.h"
#include "program/program.h"
#include "program/screen_lock_start.h"
#include "program/unlock_check.h"
#include "settings/settings.h"
#include "terminal/terminal_claim.h"
#include "terminal/terminal_host.h"
#include "window/window_host.h"

namespace accessgate {

namespace {

constexpr const char* kProgram = "accessgate";

// The reason on standard error; run as a service with standard error in a log and a
// Linux console as its output (the boot unit), on that console too, where someone who
// finds no gate there reads why.
int startup_failure(const std::string& message) {
    const std::string line = std::string(kProgram) + ": " + message + '\n';
    std::cerr << line << std::flush;
    if (isatty(STDERR_FILENO) == 0 && virtual_console_number(STDOUT_FILENO)) {
        std::cout << line << std::flush;
    }
    return exit_status::kStartupFailure;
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

// The status after an answer on standard output: a failure when it did not arrive.
int answered() {
    return output_written(std::cout, kProgram, std::cerr) ? 0 : exit_status::kStartupFailure;
}

// Acts on an option that ends the program before the gate starts; returns the status.
int answer_command_line(const GateCommandLine& line) {
    switch (line.action) {
        case GateCommandLine::Action::run_gate:
            break;
        case GateCommandLine::Action::show_usage:
            std::cout << gate_usage_text();
            return answered();
        case GateCommandLine::Action::show_version:
            std::cout << gate_version_text();
            return answered();
        case GateCommandLine::Action::refuse:
            report_usage_error(std::cerr, kProgram, line.refusal);
            return exit_status::kStartupFailure;
    }
    return exit_status::kStartupFailure;
}

// No core file, no stop, and every ending signal restores the terminal. Before any
// thread starts, so that every thread leaves the host's signals to the host.
void lock_the_process() {
    forbid_core_dumps();
    ignore_stop_signals();
    block_host_signals();
    install_emergency_restore();
}

// The terminal raw (unless the accessgate command took it already), then its type
// checked. Throws HostError.
void claim_terminal(std::optional<TerminalClaim>& claim) {
    if (!claim) {
        claim.emplace(TerminalClaim::take());
    }
    TerminalHost::check_terminal();
}

// Every console held, on the terminal the gate runs on, or, where someone is logged in,
// on a spare console shown in its place (the user's console given back as the user
// had it first): taken before anything is drawn. The console unit's gate keeps its own
// console, which has no user, and holds the consoles until the unit's end. Throws
// HostError.
std::unique_ptr<ConsoleLock> lock_all_consoles(bool console_unit,
                                               std::optional<TerminalClaim>& claim,
                                               std::unique_ptr<SpareConsole>& spare) {
    if (!console_unit && SpareConsole::wanted(STDIN_FILENO)) {
        claim.reset();
        spare = SpareConsole::take();
    }
    if (!claim) {
        claim.emplace(TerminalClaim::take());
    }
    return ConsoleLock::take(STDOUT_FILENO, console_unit ? ConsoleLock::HeldUntil::unit_end
                                                         : ConsoleLock::HeldUntil::gate_end);
}

// Throws HostError when the host chosen does not open.
std::unique_ptr<Host> open_host(const HostChoice& choice, std::optional<TerminalClaim>& claim) {
    if (choice.kind == HostKind::terminal) {
        if (!claim) {
            claim.emplace(TerminalClaim::take());
        }
        return TerminalHost::open(choice.terminal, *claim);
    }
    // A window: the terminal goes back as it was found.
    claim.reset();
    return WindowHost::open(choice.window);
}

}  // namespace

int gate_main(std::span<const std::string> args) {
    lock_the_process();
    // Started by the accessgate command, the terminal is raw already: it goes back as
    // the user had it on every way out, the options' answers included.
    std::optional<TerminalClaim> claim = TerminalClaim::adopt();
    // The command held the ending signals off until now: from here the fatal ones
    // restore the terminal, and the host's wait for its signalfd.
    unblock_ending_signals(host_signal_set());

    // The options first: none of them may start the gate or touch the terminal.
    const GateCommandLine line = parse_gate_command_line(args);
    if (line.action != GateCommandLine::Action::run_gate) {
        claim.reset();
        return answer_command_line(line);
    }

    // Run by the screen locker, the gate shows itself in the locker's window whatever
    // the settings say. A lock asked for refuses a Wayland session before anything else.
    const bool in_locker = line.locker_window != 0;
    const std::optional<DisplaySettings::Host> asked =
        in_locker ? DisplaySettings::Host::window : line.host;
    if (asked == DisplaySettings::Host::lock_screen) {
        if (const std::string refusal = lock_screen_refusal(); !refusal.empty()) {
            claim.reset();
            return startup_failure(refusal);
        }
    }

    // The terminal raw before anything slow, then its type, then the settings: nothing
    // is drawn before all pass, and a failure gives the terminal back before its message.
    const bool attached = terminal_attached();
    switch (first_step(asked, attached, display_named())) {
        case FirstStep::claim_terminal:
            try {
                claim_terminal(claim);
            } catch (const HostError& error) {
                claim.reset();
                return startup_failure(error.what());
            }
            break;
        case FirstStep::release_terminal:
            claim.reset();
            break;
        case FirstStep::read_settings:
            break;
        case FirstStep::refuse:
            claim.reset();
            return startup_failure(std::string(kNoTerminal) +
                                   " (and no display is named for a window)");
    }
    Settings settings;
    try {
        settings = load_settings(find_settings_file());
    } catch (const SettingsError& error) {
        claim.reset();
        return startup_failure(error.what());
    }

    // The account to unlock with must exist before anything is drawn.
    UnlockCheck unlock = make_unlock_check(settings);
    if (!unlock.check) {
        claim.reset();
        return startup_failure(unlock.problem);
    }

    HostChoice choice = choose_host(asked, settings, attached);
    const bool lock_all = line.all_consoles || settings.console.lock_all;
    if (lock_all && choice.kind != HostKind::terminal) {
        claim.reset();
        return startup_failure(
            "--all-consoles locks the Linux console the gate runs on, "
            "not a window or the X session");
    }
    if (choice.kind == HostKind::lock_screen) {
        claim.reset();
        return startup_failure(start_lock_screen(choice.window));
    }
    if (in_locker) {
        choice.window.locker_window = line.locker_window;
        choice.window.locker_keys_fd = STDIN_FILENO;
    }
    // Given back in this order at the end: the host, the lock, the terminal, and last
    // the spare console, which shows the user's console again.
    std::unique_ptr<SpareConsole> spare;
    std::unique_ptr<ConsoleLock> lock;
    std::unique_ptr<Host> host;
    const auto give_back = [&] {
        host.reset();
        lock.reset();
        claim.reset();
        spare.reset();
    };
    try {
        if (lock_all) {
            lock = lock_all_consoles(line.console_unit, claim, spare);
        }
        host = open_host(choice, claim);
    } catch (const HostError& error) {
        give_back();
        return startup_failure(host_failure(choice, error.what()));
    }

    int status = 0;
    {
        Machine machine(*host, GateSettings{std::move(unlock.check), settings.exit_key});
        machine.switches = read_environment_switches(std::getenv);
        status = run_program(machine);
    }
    give_back();
    return status;
}

}  // namespace accessgate
