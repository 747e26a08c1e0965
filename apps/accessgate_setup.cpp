// accessgate-setup: the settings tool of the gate (password, exit key, show, check).
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/program_messages.h"
#include "os/core_dumps.h"
#include "os/signals.h"
#include "setup/setup.h"

int main(int argc, char** argv) {
    using namespace accessgate;
    // The password passes through this process: no core file of it, and a fatal signal
    // while the echo is off turns the echo back on first.
    forbid_core_dumps();
    install_emergency_restore();
    SetupContext context{
        .out = std::cout,
        .err = std::cerr,
        .open_secrets = [] { return std::make_unique<TerminalSecretInput>(); },
    };
    const int status = run_setup(std::vector<std::string>(argv + 1, argv + argc), context);
    // What it printed must have arrived: a failed write is a failure.
    return output_written(std::cout, "accessgate-setup", std::cerr) || status != setup_status::kOk
               ? status
               : setup_status::kFailed;
}
