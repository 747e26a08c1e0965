// accessgate: the access gate in the user's terminal. It reads no command line; its
// settings come from the settings file.
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

#include "runtime/environment_switches.h"
#include "runtime/host_error.h"
#include "runtime/machine.h"
#include "runtime/program.h"
#include "runtime/settings.h"
#include "runtime/terminal_host.h"
#include "runtime/tty_signals.h"

namespace {

int startup_failure(const std::string& message) {
    std::cerr << "accessgate: " << message << '\n';
    return accessgate::exit_status::kStartupFailure;
}

}  // namespace

int main() {
    using namespace accessgate;
    // Before any thread starts, so that every thread leaves these signals to the host.
    block_host_signals();

    // The terminal first, then the settings: nothing is drawn before both pass.
    try {
        TerminalHost::check_terminal();
    } catch (const HostError& error) {
        return startup_failure(error.what());
    }
    Settings settings;
    try {
        settings = load_settings(find_settings_file());
    } catch (const SettingsError& error) {
        return startup_failure(error.what());
    }

    std::unique_ptr<TerminalHost> host;
    try {
        host = TerminalHost::open(TerminalHostOptions{settings.sound});
    } catch (const HostError& error) {
        return startup_failure(error.what());
    }

    Machine machine(*host,
                    GateSettings{PasswordVerifier(settings.password_hash), settings.exit_key});
    machine.switches = read_environment_switches(std::getenv);
    return run_program(machine);
}
