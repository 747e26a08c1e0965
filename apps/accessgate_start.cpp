// accessgate: the command. It makes the process safe and takes the terminal, then runs
// the gate itself (libexec/accessgate/accessgate) in its place. The gate links SDL2 and
// some fifty libraries behind it, whose loading takes 10 to 30 ms before any code of the
// gate runs; in that time the terminal would still turn Ctrl-C, Ctrl-\ and Ctrl-Z into
// signals and echo typed keys in the clear. This program links the C library alone,
// statically, so within a fraction of a millisecond of the exec the keyboard's signals
// are ignored (an ignored signal stays ignored across the exec, until the gate has
// them in hand), every other signal that would end the process is blocked (a blocked
// signal stays blocked across the exec, and waits until the gate can restore the
// terminal), no core file can be written, and the terminal is raw. The settings it
// found go to the gate in one environment variable, so that the gate gives the
// terminal back as the user had it. The options and every message but one are the
// gate's.
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#include <optional>

#include "os/core_dumps.h"
#include "os/ending_signals.h"
#include "os/exit_status.h"
#include "os/signal_actions.h"
#include "terminal/terminal_found.h"

namespace {

// Where the gate is, from this program's folder: installed (bin/ and libexec/), and in
// a build tree (the gate in a folder beside this program); and the installed path for
// when this program's own path can't be read (no /proc).
constexpr const char* kGateInstalled = ACCESSGATE_GATE_INSTALLED;
constexpr const char* kGateBuilt = "libexec/accessgate/accessgate";
constexpr const char* kGateInstalledPath = ACCESSGATE_GATE_INSTALLED_PATH;
// The keyboard's signals (Ctrl-C, Ctrl-\, Ctrl-Z) and the background terminal stops.
void ignore_keyboard_signals() {
    accessgate::set_signal_action({SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU}, SIG_IGN);
}

// The terminal on standard input raw, and its record for the gate in the environment;
// a record inherited from elsewhere never reaches the gate.
std::optional<accessgate::TerminalFound> take_terminal() {
    using namespace accessgate;
    unsetenv(kTerminalFoundVariable);
    std::optional<TerminalFound> found = take_terminal_found(STDIN_FILENO);
    char text[kTerminalFoundTextSize];
    if (found && encode_terminal_found(*found, text, sizeof text)) {
        setenv(kTerminalFoundVariable, text, 1);
    }
    return found;
}

// Runs the gate in this process; returns the reason when it can't.
int exec_gate(char** argv) {
    char folder[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", folder, sizeof folder - 1);
    int error = errno;
    if (length > 0) {
        folder[length] = '\0';
        char* const slash = strrchr(folder, '/');
        if (slash != nullptr) {
            slash[1] = '\0';
        }
        for (const char* relative : {kGateInstalled, kGateBuilt}) {
            char gate[PATH_MAX];
            if (snprintf(gate, sizeof gate, "%s%s", folder, relative) <
                static_cast<int>(sizeof gate)) {
                execv(gate, argv);
                error = errno;
            }
        }
    }
    if (length <= 0) {
        execv(kGateInstalledPath, argv);
        error = errno;
    }
    return error;
}

}  // namespace

int main(int /*argc*/, char** argv) {
    ignore_keyboard_signals();
    accessgate::block_ending_signals();
    accessgate::forbid_core_dumps();
    const std::optional<accessgate::TerminalFound> found = take_terminal();
    const int error = exec_gate(argv);
    if (found) {
        tcsetattr(STDIN_FILENO, TCSANOW, &found->settings);
    }
    // The terminal is back: a signal held meanwhile may act now.
    sigset_t none;
    sigemptyset(&none);
    accessgate::unblock_ending_signals(none);
    fprintf(stderr, "accessgate: cannot start the gate: %s\n", strerror(error));
    return accessgate::exit_status::kStartupFailure;
}
